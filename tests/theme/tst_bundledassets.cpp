/*
 * Reads the bundled pictures and fonts through the same path lookup and font loader as the
 * application and checks what comes out. One table drives the picture checks, with a test row per
 * file named by its path, so a failure says which file is at fault. A smaller set of pictures is
 * also sampled for colour, and the font loader's result is searched for the families by name.
 */
#include "platform/assets.h"
#include "testregistry.h"
#include "theme/bundledfonts.h"

#include <QImageReader>

// The files the screens and the printed logbook read by name must be there beside the
// library, and must be what their names say: a picture that decodes at its shape, a font
// whose family the page designs ask for.
class BundledAssetsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void picturesDecodeAtTheirShape_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("aspect"); // width / height
        QTest::addColumn<QString>("format");
        const struct {
            const char *name;
            double aspect;
            const char *format;
        } rows[] = {
            {"assets/brand/official-icon.png", 1.0, "png"},
            {"assets/brand/official-wordmark.png", 4.0, "png"},
            {"assets/brand/official-wordmark-light.png", 4.0, "png"},
            {"assets/shell/atmosphere.jpg", 1.6, "jpeg"},
            {"assets/globe/earth-day.jpg", 2.0, "jpeg"},
            {"assets/spotlight/globe.jpg", 1.6, "jpeg"},
            {"assets/spotlight/log.jpg", 1.6, "jpeg"},
            {"assets/spotlight/privacy.jpg", 1.6, "jpeg"},
            {"assets/spotlight/horizon.jpg", 1.6, "jpeg"},
            {"assets/spotlight/life.jpg", 1.6, "jpeg"},
            {"assets/spotlight/carry.jpg", 1.6, "jpeg"},
            {"assets/print/reef_folio/cover-hero.jpg", 16.0 / 9.0, "jpeg"},
            {"assets/print/night_ledger/cover-hero.jpg", 16.0 / 9.0, "jpeg"},
            {"assets/print/reef_folio/page-wash.jpg", 210.0 / 297.0, "jpeg"},
            {"assets/print/night_ledger/page-wash.jpg", 210.0 / 297.0, "jpeg"},
        };
        for (const auto &row : rows)
            QTest::newRow(row.name) << QString::fromLatin1(row.name) << row.aspect
                                    << QString::fromLatin1(row.format);
    }
    void picturesDecodeAtTheirShape() {
        QFETCH(QString, name);
        QFETCH(double, aspect);
        QFETCH(QString, format);
        // The path has the "assets/" prefix here, unlike the ids of the backdrop provider.
        QImageReader reader(platform::assetPath(name));
        // The format comes from the data and not from the suffix, so a JPEG saved under a .png
        // name gives "jpeg" and fails.
        QCOMPARE(QString::fromLatin1(reader.format()), format);
        const QImage image = reader.read();
        QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
        QVERIFY(image.width() >= 512);
        // Whole pixels seldom hit a ratio exactly, hence the tolerance: 1240x1754 is 0.70696
        // against 210 / 297 = 0.70707 and passes, while 1920x1090 is 1.761 against 16 / 9 = 1.778
        // and fails.
        QVERIFY(qAbs(double(image.width()) / image.height() - aspect) < 0.01);
    }

    // A picture that is one flat colour means the drawing did not render.
    void drawnPicturesAreNotBlank() {
        for (const char *name :
             {"assets/shell/atmosphere.jpg", "assets/spotlight/horizon.jpg",
              "assets/print/reef_folio/cover-hero.jpg", "assets/brand/official-wordmark.png",
              "assets/brand/official-wordmark-light.png"}) {
            // The default scaling picks pixels from the source instead of mixing them, so it adds
            // no colours of its own, and at most 1024 pixels need counting. A file that cannot be
            // read gives a null image, whose loops run zero times, and the empty set fails the
            // check below.
            const QImage image = QImage(platform::assetPath(QString::fromLatin1(name))).scaled(32, 32);
            QSet<QRgb> colours;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    colours.insert(image.pixel(x, y));
            // Alpha is part of a QRgb, so different degrees of transparency count as different
            // colours too.
            QVERIFY2(colours.size() > 8, name);
        }
    }

    void fontsGiveTheFamiliesOfThePageDesigns() {
        // The names must match to the letter, as contains() compares whole strings; on failure the
        // message lists the families that were found.
        const QStringList families = loadBundledFonts();
        for (const char *family : {"IBM Plex Sans", "IBM Plex Mono", "Fraunces", "Source Sans 3"})
            QVERIFY2(families.contains(QString::fromLatin1(family)), qPrintable(families.join(", ")));
    }
};

PELARVINDE_TEST(BundledAssetsTest)
#include "tst_bundledassets.moc"
