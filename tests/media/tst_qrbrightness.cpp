/*
 * Tests that the screen goes to full brightness while a QR view holds it and is handed back
 * afterwards, that a QR matrix is drawn in exact black and white squares, and that picture texts
 * decode to their bytes. The brightness tests install a recording service in a fake platform and
 * compare the ordered list of its calls. The holder count is reached through static calls and so
 * outlives a single test: each test has to end with it back at zero, or the next starts from a
 * wrong count.
 */
#include "fakeplatform.h"
#include "media/qrbrightness.h"
#include "media/qrmatrix.h"
#include "testregistry.h"

using namespace testing;

namespace {

// Logs set and reset in the order they come, so a test compares the whole sequence and not just
// the final level. A value of 1.0 is logged as "set 1", because QString::arg writes doubles in the
// short general form.
class RecordingBrightness final : public platform::ScreenBrightness {
public:
    bool isSupported() const override { return true; }
    std::optional<double> current() const override { return level; }
    bool set(double value) override {
        calls << QStringLiteral("set %1").arg(value);
        level = value;
        return true;
    }
    bool reset() override {
        calls << QStringLiteral("reset");
        level.reset();
        return true;
    }
    QStringList calls;
    std::optional<double> level;
};

} // namespace

class QrBrightnessTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void twoViewsRaiseOnceAndTheLastResets() {
        FakePlatform platform;
        RecordingBrightness brightness;
        auto services = platform.registry();
        services.brightness = &brightness;
        platform.install(services);

        // On the heap, so that the test decides when each hold ends. The second one finds the
        // brightness already raised and adds no call.
        auto *first = new QrBrightnessHold;
        auto *second = new QrBrightnessHold;
        QCOMPARE(brightness.calls, QStringList({QStringLiteral("set 1")}));
        delete first;
        // Still just the one set: the second hold remains, so no reset may come yet.
        QCOMPARE(brightness.calls.size(), 1);
        delete second;
        QCOMPARE(brightness.calls, QStringList({QStringLiteral("set 1"), QStringLiteral("reset")}));
        QCOMPARE(QrScreenBrightness::holders(), 0);
    }

    void theBackgroundGivesTheBrightnessBack() {
        FakePlatform platform;
        RecordingBrightness brightness;
        auto services = platform.registry();
        services.brightness = &brightness;
        platform.install(services);

        QrScreenBrightness::park(); // nothing shown: nothing to give back
        QVERIFY(brightness.calls.isEmpty());
        QrScreenBrightness::acquire();
        QrScreenBrightness::park();
        QrScreenBrightness::park();
        QVERIFY(QrScreenBrightness::parked());
        QrScreenBrightness::unpark();
        QrScreenBrightness::park();
        QrScreenBrightness::release(); // removed while in the background
        QVERIFY(!QrScreenBrightness::parked());
        QrScreenBrightness::release(); // one too many changes nothing
        // In order: acquire sets 1, the first park resets, the repeated park does nothing, unpark
        // sets 1 again, the next park resets, and releasing the last holder while parked resets
        // once more.
        QCOMPARE(brightness.calls,
                 QStringList({QStringLiteral("set 1"), QStringLiteral("reset"), QStringLiteral("set 1"),
                              QStringLiteral("reset"), QStringLiteral("reset")}));
    }

    void aPlatformWithoutTheServiceIsFine() {
        FakePlatform platform; // the unavailable stand-in
        {
            // Ends with the inner block, so the count can be checked both during and after the
            // hold.
            QrBrightnessHold hold;
            QCOMPARE(QrScreenBrightness::holders(), 1);
        }
        QCOMPARE(QrScreenBrightness::holders(), 0);
    }

    void theMatrixDrawsSharpModules() {
        const auto matrix =
            QrMatrix::encode(QStringLiteral("otpauth://totp/Pelarvinde:ana?secret=JBFHX9CSUMMI2IFV"));
        QVERIFY(matrix);
        QVERIFY(matrix->size() >= 21);
        const int span = matrix->size() + 2 * QrMatrix::quietZone;
        const int side = span * 5 + 3; // not a whole multiple: the spare pixels go to the border
        const QImage image = matrix->render(side);
        QCOMPARE(image.size(), QSize(side, side));
        // The 3 spare pixels halve to 1 in integer division, so the drawing starts 1 pixel in,
        // followed by the quiet zone at 5 pixels a module.
        const int origin = (side - span * 5) / 2 + 5 * QrMatrix::quietZone;
        int checked = 0;
        for (int y = 0; y < matrix->size(); ++y)
            for (int x = 0; x < matrix->size(); ++x)
                for (int p : {0, 4}) {
                    // p takes the first and the last pixel of a 5-pixel module, so a blurred edge
                    // or a shift by one pixel fails.
                    const QRgb pixel = image.pixel(origin + x * 5 + p, origin + y * 5 + p);
                    QCOMPARE(pixel, matrix->dark(x, y) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
                    ++checked;
                }
        // Even the smallest QR code, 21 × 21, gives 882 checks at two per module.
        QVERIFY(checked > 800);
        // Only pure black and white: no smoothing anywhere.
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                const QRgb p = image.pixel(x, y);
                QVERIFY(p == qRgb(0, 0, 0) || p == qRgb(255, 255, 255));
            }
        QVERIFY(!QrMatrix::encode(QString()));
        // The three finder patterns: a dark 7 × 7 ring in three corners.
        QVERIFY(matrix->dark(0, 0) && matrix->dark(6, 6) && !matrix->dark(1, 1) && matrix->dark(2, 2));
        QVERIFY(matrix->dark(matrix->size() - 1, 0) && matrix->dark(0, matrix->size() - 1));
    }

    void pictureTexts() {
        // The escape ends at P, which is no hex digit, so the text is nine bytes long. It is no
        // full PNG: the decoding is compared by bytes alone.
        const QByteArray png("\x89PNG fake", 9);
        const QString bare = QString::fromLatin1(png.toBase64());
        QCOMPARE(decodeQrPng(bare).value(), png);
        QCOMPARE(decodeQrPng(QStringLiteral("data:image/png;base64,") + bare).value(), png);
        // The asterisk is outside the base64 alphabet, and the whole text is refused instead of
        // the bad character being skipped.
        QVERIFY(!decodeQrPng(QStringLiteral("not*base64!")));
        QVERIFY(!decodeQrPng(QString()));
        QVERIFY(!decodeQrPng(std::nullopt));
    }
};

PELARVINDE_TEST(QrBrightnessTest)
#include "tst_qrbrightness.moc"
