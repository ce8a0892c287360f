#include "media/mediaplugin.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <dlfcn.h>
#include <mutex>

const MediaPlugin *mediaPlugin() {
    static const MediaPlugin *plugin = nullptr;
    // Never unloaded: players and decoded pictures it made may outlive any owner.
    static QLibrary *library = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        // Beside the code that calls it: the application library, or a test program that
        // carries it.
        Dl_info info{};
        if (!dladdr(reinterpret_cast<const void *>(&mediaPlugin), &info) || !info.dli_fname) return;
        const QString path = QFileInfo(QString::fromLocal8Bit(info.dli_fname))
                                 .absoluteDir()
                                 .filePath(QStringLiteral("libAppMedia.so"));
        library = new QLibrary(path);
        library->setLoadHints(QLibrary::PreventUnloadHint);
        const auto entry = reinterpret_cast<PelarvindeMediaPluginEntry>(
            library->resolve(PELARVINDE_MEDIA_PLUGIN_ENTRY));
        if (!entry) {
            qWarning().noquote() << "photo codecs and video playback unavailable:" << library->errorString();
            return;
        }
        plugin = entry();
    });
    return plugin;
}
