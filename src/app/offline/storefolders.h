#pragma once

#include <QString>
#include <optional>

// Where the outbox stores live: "Pelarvinde/offline" in the desktop's data folder
// (XDG_DATA_HOME when it is an absolute path, else "<home>/.local/share", with HOME or the
// system's temporary folder when HOME is not set). Stores found in the home folder's
// place while XDG_DATA_HOME names another are moved there on first use.
QString offlineRoot();
// The folder of one account's store, directly under the root: the key as one path
// segment, "default" for an empty key. None for a key that can name no folder of its
// own ("." and "..").
std::optional<QString> offlineAccountFolder(const QString &accountKey);
// The text as one file-name segment: letters, digits, ".", "_", "-" and "@" stay, every
// other byte of its UTF-8 form becomes %XX, so different texts stay different names.
QString safePathSegment(const QString &text);
// Whether a stored name is such a segment (and not "." or ".."), so that it can only
// name a file inside its folder.
bool isSafePathSegment(const QString &name);
