#pragma once

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class HttpPelarvindeApi;

// Megabytes in decimal units with one decimal: 2,460,000 bytes are "2.5".
QString formatMb(qint64 bytes);

// Asks before a dive is deleted, offering to delete the media only this dive uses. True:
// delete with those media; false: the dive alone; nothing: cancelled. `body` is the
// caller's text about the dive. The client must outlive the dialog.
[[nodiscard]] QCoro::Task<std::optional<bool>>
showDiveDeleteDialog(HttpPelarvindeApi *api, QString accessToken, QString body, QString diveId);

// Deletes the dive as chosen; with media, a snack bar tells what storage was freed when
// anything was. The service's failure reaches the caller.
[[nodiscard]] QCoro::Task<> deleteDiveWithChoice(HttpPelarvindeApi *api, QString accessToken, bool withMedia,
                                                 QString diveId);
