/*
 * Checks the reading of ISO 8601 texts into moments with microsecond precision, their writing as
 * UTC, and the arithmetic that finds a moment's UTC day and month. A text can be parsed from a
 * QString or from UTF-8 bytes, and tests feed the same text to both and expect one answer.
 * Accepted and refused forms are listed as rows. Broader sweeps compare the fixed-place reading
 * with the general grammar, and the date arithmetic with Qt's own classes.
 */
#include "data/instant.h"
#include "testregistry.h"

#include <QTimeZone>
#include <limits>

class InstantTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The second column also fixes the written form: three decimals as a rule, and six when the
    // microseconds do not come out as whole milliseconds.
    void parsesAndWritesUtc_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("utc");
        QTest::newRow("offset") << "2024-05-01T10:30:00+02:00"
                                << "2024-05-01T08:30:00.000Z";
        QTest::newRow("zulu") << "2024-05-01T08:30:00Z"
                              << "2024-05-01T08:30:00.000Z";
        QTest::newRow("blank separator") << "2024-05-01 08:30:00Z"
                                         << "2024-05-01T08:30:00.000Z";
        QTest::newRow("micros kept") << "2024-05-01T08:30:00.123456Z"
                                     << "2024-05-01T08:30:00.123456Z";
        // The seventh decimal is cut off, not rounded: .1234567 would round to .123457.
        QTest::newRow("cut after micros") << "2024-05-01T08:30:00.1234567Z"
                                          << "2024-05-01T08:30:00.123456Z";
        QTest::newRow("millis only") << "2024-05-01T08:30:00.5Z"
                                     << "2024-05-01T08:30:00.500Z";
        // An offset is subtracted to get UTC, so 06:00 at -02:30 becomes 08:30.
        QTest::newRow("negative offset no colon") << "2024-05-01T06:00-0230"
                                                  << "2024-05-01T08:30:00.000Z";
        QTest::newRow("hour offset") << "2024-05-01T09:30:00+01"
                                     << "2024-05-01T08:30:00.000Z";
        QTest::newRow("basic form") << "20240501T083000Z"
                                    << "2024-05-01T08:30:00.000Z";
        QTest::newRow("six-digit year") << "+002024-05-01T08Z"
                                        << "2024-05-01T08:00:00.000Z";
        QTest::newRow("mixed separators") << "2024-0501T0830z"
                                          << "2024-05-01T08:30:00.000Z";
        QTest::newRow("blank before zone") << "2024-05-01T10:30:00 +02:00"
                                           << "2024-05-01T08:30:00.000Z";
        QTest::newRow("comma fraction") << "2024-05-01T08:30:00,25Z"
                                        << "2024-05-01T08:30:00.250Z";
    }
    void parsesAndWritesUtc() {
        QFETCH(QString, text);
        QFETCH(QString, utc);
        const auto parsed = Instant::parseIso(text);
        QVERIFY(parsed);
        // A text with an offset counts as UTC as well, since the offset is worked in and not kept.
        QVERIFY(parsed->isUtc());
        QCOMPARE(parsed->toIsoUtc(), utc);
        // JSON texts are read from their UTF-8 bytes: the same grammar, the same moment.
        const QByteArray utf8 = text.toUtf8();
        const auto fromBytes =
            Instant::parseIso(std::string_view(utf8.constData(), std::size_t(utf8.size())));
        QVERIFY(fromBytes);
        QCOMPARE(fromBytes->micros(), parsed->micros());
    }

    void localWithoutZone() {
        const auto parsed = Instant::parseIso(u"2024-05-01T08:30:00");
        QVERIFY(parsed);
        // Without a zone the text means local time, so the result depends on the machine. It is
        // therefore compared with a local QDateTime and not with a fixed UTC text.
        QVERIFY(!parsed->isUtc());
        QCOMPARE(parsed->toDateTime(), QDateTime(QDate(2024, 5, 1), QTime(8, 30), Qt::LocalTime));
        // A date alone means midnight at its start, also in local time.
        const auto day = Instant::parseIso(u"2024-05-01");
        QVERIFY(day);
        QCOMPARE(day->toDateTime(), QDateTime(QDate(2024, 5, 1), QTime(0, 0), Qt::LocalTime));
    }

    void rejects_data() {
        QTest::addColumn<QString>("text");
        // Among the refusals, 30 February does not roll over into March, a zone needs a time
        // before it, a fraction needs seconds, and a T needs at least an hour. One text holds a
        // character outside ASCII, so the literals are read as UTF-8.
        for (const char *bad :
             {"", "yesterday", "2024-13-01", "2024-02-30", "2024-05-01T25:00", "2024-05-01T", "5",
              "2024-05-01Z", "2024-05-01T08:30:00.", "2024-05-01T08:30.5Z", "2024-05-01T08:30:00+02:0",
              "2024-05-01T08:30:00Zx", " 2024-05-01", "0000-01-01", "2024-05-01T08:3", "2024-05-01\u00a0Z"})
            QTest::newRow(bad) << QString::fromUtf8(bad);
    }
    void rejects() {
        QFETCH(QString, text);
        QVERIFY(!Instant::parseIso(text));
        const QByteArray utf8 = text.toUtf8();
        QVERIFY(!Instant::parseIso(std::string_view(utf8.constData(), std::size_t(utf8.size()))));
    }

    void momentsBeyondTheMicrosecondRange_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("reads");
        // Microseconds are counted from 1970 in a signed 64-bit number, and this is the last
        // moment that fits. The next one must be refused, because wrapping round would turn it
        // into a date far in the past.
        QTest::newRow("last microsecond") << "+294247-01-10T04:00:54.775807Z" << true;
        QTest::newRow("one microsecond more") << "+294247-01-10T04:00:54.775808Z" << false;
        QTest::newRow("latest six-digit year") << "+999999-12-31T23:59:59Z" << false;
        QTest::newRow("latest six-digit year, local") << "+999999-12-31" << false;
        QTest::newRow("earliest six-digit year") << "-999999-01-01T00:00:00Z" << false;
        QTest::newRow("far before the range") << "-290309-01-01T00:00:00Z" << false;
        QTest::newRow("six-digit year inside") << "+292278-01-01T00:00:00Z" << true;
    }
    void momentsBeyondTheMicrosecondRange() {
        QFETCH(QString, text);
        QFETCH(bool, reads);
        const auto parsed = Instant::parseIso(text);
        QCOMPARE(parsed.has_value(), reads);
        // The largest value is checked exactly, to show that the accepted edge is reached without
        // losing a microsecond.
        if (reads && text.startsWith(u"+294247"))
            QCOMPARE(parsed->micros(), std::numeric_limits<qint64>::max());
    }

    // The service's own form is read at its fixed places; it gives every moment the whole
    // grammar gives the same moment written with a blank, and refuses what that refuses:
    // each day of months 0 to 13 over leap, common and century years, and the clock's edges.
    void theServicesFormReadsAsTheWholeGrammar() {
        QStringList texts;
        // 1900 and 2000 are both century years, but only 2000 has a 29 February. Months 0 and 13
        // and days 0 and 32 lie just outside the calendar. This makes 7 * 14 * 33 = 3234 texts.
        for (const int year : {1, 1900, 1970, 2000, 2023, 2024, 9999})
            for (int month = 0; month <= 13; ++month)
                for (int day = 0; day <= 32; ++day)
                    texts << QString::asprintf("%04d-%02d-%02dT13:07:45.250Z", year, month, day);
        texts << QStringLiteral("0000-01-01T00:00:00Z") << QStringLiteral("1969-12-31T23:59:59Z")
              << QStringLiteral("2024-05-01T00:00:00.000Z") << QStringLiteral("2024-05-01T23:59:59.999Z")
              << QStringLiteral("2024-05-01T24:00:00Z") << QStringLiteral("2024-05-01T23:60:00Z")
              << QStringLiteral("2024-05-01T23:59:60.000Z") << QStringLiteral("2024-05-01T08:30:00.12Z")
              << QStringLiteral("2024-05-01T08:30:0a.000Z") << QStringLiteral("2024-05-01T08:30:00.000z");
        for (const QString &text : texts) {
            QString blank = text;
            // Position 10 is the T, after the ten characters of the date. With a blank there, the
            // text takes the general path, whose answer serves as the expected one.
            blank[10] = QLatin1Char(' ');
            const std::optional<Instant> whole = Instant::parseIso(blank);
            const QByteArray utf8 = text.toUtf8();
            for (const std::optional<Instant> &read :
                 {Instant::parseIso(text), Instant::parseIso(std::string_view(utf8.constData(), std::size_t(utf8.size())))}) {
                QVERIFY2(read.has_value() == whole.has_value(), qPrintable(text));
                // Both readings refused the text, so there is no moment to compare.
                if (!read) continue;
                QVERIFY2(read->micros() == whole->micros() && read->isUtc(), qPrintable(text));
                // QDateTime gives a second, independent answer, so an error shared by both
                // readings would still show.
                QCOMPARE(read->msecs(), QDateTime::fromString(text, Qt::ISODateWithMs).toMSecsSinceEpoch());
            }
        }
    }

    // One microsecond before 1970 is -1. Writing it has to round down to the second before:
    // division towards zero would give second 0 and a negative fraction.
    void beforeEpochMicros() {
        const auto parsed = Instant::parseIso(u"1969-12-31T23:59:59.999999Z");
        QVERIFY(parsed);
        QCOMPARE(parsed->micros(), -1);
        QCOMPARE(parsed->toIsoUtc(), QStringLiteral("1969-12-31T23:59:59.999999Z"));
    }

    // The day and month worked out by arithmetic are QDateTime's, over leap years, the epoch, the
    // first and last of the years 1 to 9999 and beyond them.
    void utcDaysAreQDateTimes() {
        // The outer values are a quarter of the 64-bit range. They reach about year 73 million,
        // and 12 times that is some 877 million, which still fits the int used for the expected
        // month below.
        QList<qint64> instants{0, -1, 951'782'400'000, 951'868'799'999, -2'208'988'800'000, 253'402'300'799'999,
                               253'402'300'800'000, -62'135'596'800'000, -62'135'596'800'001,
                               std::numeric_limits<qint64>::min() / 4, std::numeric_limits<qint64>::max() / 4};
        // 146'097 days are the 400 years after which the Gregorian calendar repeats, so the sweep
        // covers four such cycles in steps of 5 days.
        for (qint64 day = -146'097; day < 146'097 * 3; day += 5)
            instants << day * 86'400'000LL + (day * 7'919'333) % 86'400'000LL;
        for (const qint64 ms : instants) {
            const QDate day = QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc()).date();
            QVERIFY2(utcDateOf(ms) == day, QByteArray::number(ms).constData());
            // Months are counted as year * 12 + month - 1, so January of year 1 is 12. QDate has
            // no year 0, so the December before it belongs to year -1 and gives -12 + 12 - 1 = -1.
            QVERIFY2(utcMonthIndexOf(ms) == day.year() * 12 + day.month() - 1, QByteArray::number(ms).constData());
        }
    }
};

PELARVINDE_TEST(InstantTest)
#include "tst_instant.moc"
