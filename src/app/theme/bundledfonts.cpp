/*
 * Registers a fixed list of bundled font files with Qt's font database and gathers the family
 * names it reports for them.
 */
#include "bundledfonts.h"

#include "platform/assets.h"

#include <QDebug>
#include <QFontDatabase>

QStringList loadBundledFonts() {
    static const char *const files[] = {
        "print/night_ledger/IBMPlexSans-Regular.ttf", "print/night_ledger/IBMPlexSans-Bold.ttf",
        "print/night_ledger/IBMPlexMono-Regular.ttf", "print/reef_folio/Fraunces-SemiBold.ttf",
        "print/reef_folio/SourceSans3-Regular.ttf",   "print/reef_folio/SourceSans3-Semibold.ttf",
    };
    QStringList families;
    for (const char *file : files) {
        const QString path = platform::assetPath(QString::fromLatin1(file));
        const int id = QFontDatabase::addApplicationFont(path);
        // A font that fails to load is skipped, so the others still register.
        if (id < 0) {
            qDebug().noquote() << "bundled font not loaded:" << path;
            continue;
        }
        // Several files can belong to one family, which is listed once.
        for (const QString &family : QFontDatabase::applicationFontFamilies(id))
            if (!families.contains(family)) families << family;
    }
    return families;
}
