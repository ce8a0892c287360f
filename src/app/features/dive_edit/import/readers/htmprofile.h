#pragma once

#include "api/records/diveprofile.h"

#include <QByteArray>
#include <QString>
#include <optional>

// Dive profiles exported as an HTML page with one table row per sample, under headers
// such as "time [sec]" and "depth [m]". Read into a profile, or into a one-dive dump so
// that the import treats it like a download. Reading never fails on the content: rows
// and cells that cannot be read, or hold a time or depth beyond any real dive, are skipped.

// UTF-8, or Latin-1 when the bytes are not valid UTF-8.
QString decodePelarvindeHtm(const QByteArray &bytes);
bool looksLikePelarvindeHtmProfile(const QByteArray &bytes);
// None without a header row holding a depth and a time column and at least one
// readable sample row, or with more sample rows than a profile holds.
std::optional<DiveProfile> parsePelarvindeHtmProfile(const QByteArray &bytes);
// The profile as a filled dump (format, model "Pelarvinde", one dive with its samples
// and events); none when there is no profile.
std::optional<QByteArray> pelarvindeHtmToLibdcDump(const QByteArray &bytes);
