#pragma once

#include "api/records/printrecords.h"
#include "print/printmaps.h"
#include "print/printsnapshot.h"

#include <QByteArray>
#include <QString>
#include <optional>

// The three faces of the light design, as registered families.
struct ReefFolioFonts {
    QString display;  // Fraunces SemiBold
    QString body;     // Source Sans 3 Regular
    QString semibold; // Source Sans 3 Semibold

    // Registers the bundled files; fails with an ApiException when one is missing.
    static ReefFolioFonts load();
};

// "Reef Folio", the light page design: warm paper, ink-blue text, teal accents.
class ReefFolioSkin {
public:
    ReefFolioSkin(ReefFolioFonts fonts, std::optional<QByteArray> wordmark, std::optional<QByteArray> coverHero,
                  std::optional<QByteArray> pageWash);

    // The whole document. Runs on any thread; reads nothing but its arguments.
    QByteArray build(const PrintSnapshotView &snapshot, const PrintImageMap &maps, const PrintOverlayReef &overlay,
                     const PrintImageMap &photos) const;

private:
    ReefFolioFonts m_fonts;
    std::optional<QByteArray> m_wordmark;
    std::optional<QByteArray> m_coverHero;
    std::optional<QByteArray> m_pageWash;
};
