#pragma once

#include "features/buddies/cards/vcardcodec.h"

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

// The suggested file name of a card: its trimmed name ("buddy" without one) with the
// characters file systems refuse replaced by "_", and ".vcf".
QString buddyCardFileName(const BuddyCard &card);
// Writes the card as one file, whole or not at all; false when that failed.
bool writeBuddyCardFile(const QString &path, const BuddyCard &card);
// The named cards of a card file; empty when it cannot be read.
QList<BuddyCard> readBuddyCardFile(const QString &path);

// Asks where to save the card and writes it there. Completes with true once written;
// false when cancelled (silently) or when the write failed ("icardExportFail" shown).
[[nodiscard]] QCoro::Task<bool> exportBuddyCard(BuddyCard card);

// Asks where the card comes from (a file, on this platform), reads the chosen vCard file
// and gives its card: at once for one, by choice for several, none (with "icardNone")
// without any.
[[nodiscard]] QCoro::Task<std::optional<BuddyCard>> importBuddyCard();
