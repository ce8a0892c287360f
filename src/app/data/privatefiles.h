#pragma once

#include <QIODevice>

class QFile;
class QString;

// Folders and files that only their owner reads, whatever the umask: folders 0700, files
// 0600. For stores and caches that hold an account's data.

// Creates the folder and its missing parents; the folder itself and every level created
// end up 0700. Whether the folder exists afterwards.
bool makePrivateFolder(const QString &path);
// Opens the file; one created is never readable by others, not even for a moment, and
// the file ends up 0600 either way.
bool openPrivate(QFile &file, QIODevice::OpenMode mode);
