#pragma once

#include "api/records/printrecords.h"
#include "print/printmaps.h"
#include "print/printsnapshot.h"

#include <QByteArray>
#include <QString>
#include <optional>

// The three faces of the dark design, as registered families.
struct NightLedgerFonts {
    QString regular; // IBM Plex Sans Regular
    QString bold;    // IBM Plex Sans Bold
    QString mono;    // IBM Plex Mono Regular

    // Registers the bundled files; fails with an ApiException when one is missing.
    static NightLedgerFonts load();
};

// "Night Ledger", the dark page design: slate pages with phosphor accents, or light pages
// in the ink saver.
class NightLedgerSkin {
public:
    NightLedgerSkin(NightLedgerFonts fonts, std::optional<QByteArray> wordmark, std::optional<QByteArray> coverHero,
                    std::optional<QByteArray> pageWash);

    // The whole document. Runs on any thread; reads nothing but its arguments. Fails when
    // the cover picture, the wordmark or the page wash are bytes of no picture.
    QByteArray build(const PrintSnapshotView &snapshot, const PrintImageMap &maps, const PrintOverlayNight &overlay,
                     const PrintImageMap &photos) const;

private:
    NightLedgerFonts m_fonts;
    std::optional<QByteArray> m_wordmark;
    std::optional<QByteArray> m_coverHero;
    std::optional<QByteArray> m_pageWash;
};
