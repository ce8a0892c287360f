/*
 * Checks how typed and pasted text becomes a position, from one number up to a whole map link. The
 * tables cover three questions in turn: what one field's text is worth, whether a text looks like
 * two coordinates, and which latitude and longitude it gives. The last two tests cover the edit
 * fields, where a pasted pair goes before the separate fields, and the rewriting of a field to a
 * fixed number of decimals. Text that can't be read has to give no value, or be left as it was
 * typed.
 */
#include "data/coordinates.h"
#include "testregistry.h"

#include <cmath>

namespace {
// Lies outside both the 90 degrees of latitude and the 180 of longitude, so no readable position
// equals it. It is copied and never calculated with, so comparing it exactly is sound.
constexpr double kNone = 999; // marks "no pair" in the tables below
} // namespace

class CoordinatesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsNumbers_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("expected"); // kNone for none
        QTest::newRow("comma") << "52,5" << 52.5;
        QTest::newRow("empty fraction") << "52." << 52.0;
        QTest::newRow("fraction only") << ".5" << 0.5;
        QTest::newRow("plus and degree") << "+4.9°" << 4.9;
        QTest::newRow("unicode minus") << "\u22124,9" << -4.9;
        // Blanks inside a number are dropped, the no-break space U+00A0 among them.
        QTest::newRow("inner blanks") << " 52 .\u00A0374 " << 52.374;
        QTest::newRow("five") << "5." << 5.0;
        // A number with minutes behind it is refused here; degrees and minutes are read by
        // parseLatLonPair.
        QTest::newRow("degrees and minutes") << "52° 22'" << kNone;
        // With both a point and a comma the text is refused, since either might be the decimal
        // mark.
        QTest::newRow("grouped") << "1.234,5" << kNone;
        QTest::newRow("blank") << "   " << kNone;
        QTest::newRow("lone minus") << "-" << kNone;
        QTest::newRow("letters") << "abc" << kNone;
    }
    void readsNumbers() {
        QFETCH(QString, text);
        QFETCH(double, expected);
        const auto value = parseCoordNumber(text);
        // Whether there is a value is compared first, so a wrongly read or wrongly refused text
        // fails before the value is looked at.
        QCOMPARE(value.has_value(), expected != kNone);
        if (value) QCOMPARE(*value, expected);
    }

    void tellsPairs_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("pair");
        // A lone comma between digits is a decimal mark, so this is one number. It takes a blank,
        // a semicolon, a letter or a link around the numbers to make two of them, as the rows
        // below show.
        QTest::newRow("decimal comma") << "52,37" << false;
        QTest::newRow("one number") << "52.37" << false;
        QTest::newRow("blank") << "  " << false;
        QTest::newRow("comma numbers by blank") << "52,37 4,89" << true;
        QTest::newRow("comma and blank") << "52.37, 4.89" << true;
        QTest::newRow("semicolon") << "52.37;4.89" << true;
        QTest::newRow("signed second") << "52.37 -4.89" << true;
        QTest::newRow("at sign") << "https://maps.example/@52.3,4.8,15z" << true;
        QTest::newRow("query upper case") << "https://maps.example/?Q=52.3,4.8" << true;
        QTest::newRow("two degree marks") << "52°22′N4°53′E" << true;
        QTest::newRow("look-alike degree marks") << "52º22′N4º53′E" << true;
        QTest::newRow("letters glued behind") << "33.85S 151.2E" << true;
        QTest::newRow("letters glued in front") << "S33.85 E151.2" << true;
        QTest::newRow("letters and no blank") << "33.85S151.2E" << true;
        // One letter does not make a pair: there has to be a second number.
        QTest::newRow("one number with a letter") << "33.85S" << false;
    }
    void tellsPairs() {
        QFETCH(QString, text);
        QFETCH(bool, pair);
        QCOMPARE(looksLikeCoordPair(text), pair);
    }

    void readsPastedPositions_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("latitude"); // kNone for none
        QTest::addColumn<double>("longitude");
        QTest::newRow("map link @") << "https://www.google.com/maps/@52.3740,4.8897,15z" << 52.374 << 4.8897;
        QTest::newRow("query q") << "https://maps.google.com/?q=52.3740,4.8897" << 52.374 << 4.8897;
        QTest::newRow("query ll") << "https://maps.example/?z=3&ll=52.3740,4.8897" << 52.374 << 4.8897;
        QTest::newRow("query upper case") << "https://maps.example/?Q=52.3740, 4.8897" << 52.374 << 4.8897;
        // 151.2 can't be a latitude, so the two numbers change places. The zoom behind them is not
        // part of the position.
        QTest::newRow("link swapped") << "https://maps.example/@151.2,-33.8,10z" << -33.8 << 151.2;
        // 52 + 22/60 + 26.5/3600 = 52.37403 and 4 + 53/60 + 22.9/3600 = 4.88969. The rows that
        // follow write the same position with other marks.
        QTest::newRow("dms primes") << "52°22′26.5″N 4°53′22.9″E" << 52.37403 << 4.88969;
        QTest::newRow("dms apostrophes") << "52°22'26.5\"N 4°53'22.9\"E" << 52.37403 << 4.88969;
        QTest::newRow("dms curly quotes") << "52°22’26.5”N 4°53’22.9”E" << 52.37403 << 4.88969;
        QTest::newRow("dms two apostrophes") << "52°22'26.5''N 4°53'22.9''E" << 52.37403 << 4.88969;
        QTest::newRow("dms letters") << "52d22m26.5sN 4d53m22.9sE" << 52.37403 << 4.88969;
        QTest::newRow("dms reversed") << "4°53′22.9″E 52°22′26.5″N" << 4.88969 << 52.37403;
        QTest::newRow("dms south east") << "33°51′10″S 151°12′30″E" << -33.85278 << 151.20833;
        QTest::newRow("dms swapped") << "151°12′30″E 33°51′10″S" << -33.85278 << 151.20833;
        // S and W make a number negative: 33 + 51/60 = 33.85, and S turns it into -33.85.
        QTest::newRow("dms minutes then S") << "33°51′S 151°12′E" << -33.85 << 151.2;
        QTest::newRow("dms degrees then W") << "40°N 73°W" << 40.0 << -73.0;
        QTest::newRow("dms ordinal marks") << "33º51′S 151º12′E" << -33.85 << 151.2;
        // The minus covers the minutes too: -(33 + 51/60) = -33.85, not -33 + 51/60 = -32.15.
        QTest::newRow("dms negative degrees") << "-33°51′ 151°12′" << -33.85 << 151.2;
        QTest::newRow("dms without seconds or letters") << "52°22′ 4°53′" << 52.36667 << 4.88333;
        QTest::newRow("dms degrees alone") << "52° 4°" << 52.0 << 4.0;
        // Here the comma parts the two positions: 22.5/60 = 0.375 and 53.1/60 = 0.885. In the row
        // with decimal comma minutes the same sign belongs to the number.
        QTest::newRow("dm decimal minutes, comma between") << "52° 22.5, 4° 53.1" << 52.375 << 4.885;
        QTest::newRow("dm whole minutes, comma between") << "52° 22, 4° 53" << 52.36667 << 4.88333;
        QTest::newRow("dm decimal comma minutes") << "52°22,5′ 4°53,1′" << 52.375 << 4.885;
        QTest::newRow("dms comma between") << "52°22′26.5″,4°53′22.9″" << 52.37403 << 4.88969;
        QTest::newRow("dm letters in front") << "S 33° 51.167' E 151° 12.5'" << -33.85278 << 151.20833;
        QTest::newRow("dms letters in front, glued") << "S33°51′10″ W151°12′30″" << -33.85278 << -151.20833;
        QTest::newRow("dms letters in front, swapped")
            << "E 151°12′30″ S 33°51′10″" << -33.85278 << 151.20833;
        // One letter stands before its number and the other behind: N goes with the first, W with
        // the second.
        QTest::newRow("dms letter in front, one behind")
            << "N 52°22′26.5″ 4°53′22.9″ W" << 52.37403 << -4.88969;
        QTest::newRow("plain letters glued behind") << "33.85S 151.2E" << -33.85 << 151.2;
        QTest::newRow("plain letters glued, comma") << "33,85S, 151,2W" << -33.85 << -151.2;
        QTest::newRow("plain letters glued in front") << "S33.85 W151.2" << -33.85 << -151.2;
        QTest::newRow("plain letters glued, no blank") << "52.37N4.89W" << 52.37 << -4.89;
        // Letters inside a word are not taken for a compass direction.
        QTest::newRow("plain words are no letters") << "lat 52.37 lon 4.89" << 52.37 << 4.89;
        // A single letter is enough, and changes just the number it stands by.
        QTest::newRow("plain west") << "52.37 4.89 W" << 52.37 << -4.89;
        QTest::newRow("plain south") << "S 33.85, E 151.2" << -33.85 << 151.2;
        QTest::newRow("plain signs kept") << "52.37, -4.89" << 52.37 << -4.89;
        QTest::newRow("plain unicode minus") << "\u221233.85, 151.2" << -33.85 << 151.2;
        QTest::newRow("plain decimal commas") << "52,37 4,89" << 52.37 << 4.89;
        QTest::newRow("plain swapped") << "151.2 -33.85" << -33.85 << 151.2;
        // Neither order fits, as 100 and 200 are both beyond 90, so there is no position.
        QTest::newRow("out of range") << "100, 200" << kNone << kNone;
        QTest::newRow("one number") << "52.37" << kNone << kNone;
        QTest::newRow("blank") << " " << kNone << kNone;
    }
    void readsPastedPositions() {
        QFETCH(QString, text);
        QFETCH(double, latitude);
        QFETCH(double, longitude);
        const auto pair = parseLatLonPair(text);
        // The latitude column alone marks a row without a position; such rows carry kNone in both
        // columns.
        QCOMPARE(pair.has_value(), latitude != kNone);
        if (!pair) return;
        // The expected values are rounded to five decimals, so an exact comparison would fail;
        // 1e-5 of a degree of latitude is about a metre.
        QVERIFY2(std::abs(pair->latitude - latitude) < 1e-5,
                 qPrintable(QString::number(pair->latitude, 'f', 6)));
        QVERIFY2(std::abs(pair->longitude - longitude) < 1e-5,
                 qPrintable(QString::number(pair->longitude, 'f', 6)));
    }

    // The first argument is tried as a pair. The second and third are the latitude and longitude
    // fields, used when the first holds no readable pair; fromPair tells which way was taken.
    void readsFieldEdits() {
        const auto pasted =
            readCoordInput(QStringLiteral("52.37, 4.89"), QStringLiteral("52.37, 4.89"), QString());
        QVERIFY(pasted && pasted->fromPair);
        QCOMPARE(pasted->latitude, 52.37);
        QCOMPARE(pasted->longitude, 4.89);

        const auto typed =
            readCoordInput(QStringLiteral("52,5"), QStringLiteral("52,5"), QStringLiteral("-4.9"));
        QVERIFY(typed && !typed->fromPair);
        QCOMPARE(typed->latitude, 52.5);
        QCOMPARE(typed->longitude, -4.9);

        // Typed fields are held to their own limits, 90 and 180, and are not swapped; an empty
        // longitude gives no position either.
        QVERIFY(!readCoordInput(QStringLiteral("91"), QStringLiteral("91"), QStringLiteral("4")));
        QVERIFY(!readCoordInput(QStringLiteral("52"), QStringLiteral("52"), QStringLiteral("181")));
        QVERIFY(!readCoordInput(QStringLiteral("52"), QStringLiteral("52"), QString()));
        // A pair that does not read falls back to the two fields.
        const auto fallback =
            readCoordInput(QStringLiteral("100, 200"), QStringLiteral("10"), QStringLiteral("20"));
        QVERIFY(fallback && !fallback->fromPair);
        QCOMPARE(fallback->latitude, 10.0);
    }

    void rewritesFields() {
        // The second argument is true for latitude and false for longitude, and sets the limit: 91
        // is left as typed for a latitude, while 180 is accepted for a longitude.
        QCOMPARE(formatCoordField(QStringLiteral("52,5"), true), QStringLiteral("52.50000"));
        QCOMPARE(formatCoordField(QStringLiteral("-90"), true), QStringLiteral("-90.00000"));
        QCOMPARE(formatCoordField(QStringLiteral("91"), true), QStringLiteral("91"));
        QCOMPARE(formatCoordField(QStringLiteral("180"), false), QStringLiteral("180.00000"));
        QCOMPARE(formatCoordField(QStringLiteral("abc"), false), QStringLiteral("abc"));
        // Five decimals unless told otherwise, filled up with zeros: 4.8 with two decimals is
        // 4.80.
        QCOMPARE(formatCoord(52.374034), QStringLiteral("52.37403"));
        QCOMPARE(formatCoord(4.8, 2), QStringLiteral("4.80"));
    }
};

PELARVINDE_TEST(CoordinatesTest)
#include "tst_coordinates.moc"
