#pragma once

#include <QString>
#include <QUrl>

namespace platform {

// The application's bundled files, named by their path under "assets/" ("shell/atmosphere.jpg"
// or "assets/shell/atmosphere.jpg"). They lie in the folder "assets" beside the library.
QString assetPath(const QString &name);
QUrl assetUrl(const QString &name);
// The folder itself.
QString assetRoot();

} // namespace platform
