/*
 * Small pure functions over the snapshot that settle titles, page grouping, photo choice and gas
 * names. The photo functions look up a reference's media id in the image map and treat an empty
 * entry like a missing one. The pairing of compact pages rests on the heavy dive test, which looks
 * at one dive at a time.
 */
#include "print/printdesign.h"

#include "data/oxygenformat.h"
#include "print/printlayout.h"
#include "print/printtexts.h"

QString printDocumentTitle(const QString &coverTitle, const QString &designName, const PrintSnapshotView &snapshot) {
    QStringList parts{coverTitle.trimmed().isEmpty() ? designName : coverTitle.trimmed()};
    if (!snapshot.dives.isEmpty()) {
        const PrintDiveView &first = snapshot.dives.first();
        if (first.number) parts << printDiveNo(first.number);
        if (first.siteName && !first.siteName->isEmpty()) parts << *first.siteName;
    }
    return parts.join(QLatin1Char(' '));
}

bool printHeavyDive(const PrintDiveView &dive) {
    // One cylinder and two photos make three and count as heavy; one of each does not.
    return dive.logLevel == QLatin1String("professional") && dive.cylinders.size() + dive.photos.size() > 2;
}

QList<QList<int>> printCompactPairs(const QList<PrintDiveView> &dives) {
    QList<QList<int>> pages;
    int i = 0;
    while (i < dives.size()) {
        // A heavy neighbour also leaves the current dive alone, because order is kept and no later
        // dive is pulled forward. Light, heavy, light, light gives {0}, {1}, {2, 3}.
        const bool alone = i + 1 >= dives.size() || printHeavyDive(dives[i]) || printHeavyDive(dives[i + 1]);
        if (alone) {
            pages.append(QList<int>{i});
            i += 1;
        } else {
            pages.append(QList<int>{i, i + 1});
            i += 2;
        }
    }
    return pages;
}

std::optional<QByteArray> printFirstPhoto(const PrintSnapshotView &snapshot, const PrintImageMap &photos) {
    for (const PrintDiveView &dive : snapshot.dives)
        for (const PrintPhotoRefView &ref : dive.photos) {
            const auto it = photos.constFind(ref.mediaId);
            if (it != photos.constEnd() && !it->isEmpty()) return *it;
        }
    return std::nullopt;
}

QList<QByteArray> printPhotosOf(const QList<PrintPhotoRefView> &refs, const PrintImageMap &photos) {
    QList<QByteArray> out;
    for (const PrintPhotoRefView &ref : refs) {
        const auto it = photos.constFind(ref.mediaId);
        if (it != photos.constEnd() && !it->isEmpty()) out << *it;
    }
    return out;
}

QString printGasName(const PrintCylinderView &cylinder, const QString &airWord) {
    if (!cylinder.o2) return {};
    const double he = cylinder.he.value_or(0.0);
    const qint64 o2Percent = printRound(*cylinder.o2 * 100.0);
    // Helium is tested before the air word, so 0.21 oxygen with 0.35 helium is "Tx 21/35" and not
    // air. Fractions up to 0.005 count as no helium.
    if (he > 0.005)
        return QStringLiteral("Tx %1/%2").arg(o2Percent).arg(printRound(he * 100.0));
    // The rounded percentage is compared, so a stored 0.209 also reads as air.
    if (o2Percent == 21) return airWord;
    return QStringLiteral("EAN") + eanPercentLabel(*cylinder.o2);
}

QFont printFont(const QString &family, int weight, qreal size, qreal letterSpacing) {
    QFont f = printlayout::font(family, size, letterSpacing);
    // The weight is set on the finished font, so it replaces whatever weight the layout helper
    // gave it.
    f.setWeight(QFont::Weight(weight));
    return f;
}
