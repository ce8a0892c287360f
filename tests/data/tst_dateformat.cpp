#include "data/dateformat.h"
#include "data/numberformat.h"
#include "localescope.h"
#include "testregistry.h"

using testing::LocaleScope;

namespace {
QDateTime at(int hour, int minute) {
    return QDateTime(QDate(2024, 1, 5), QTime(hour, minute), Qt::UTC);
}
} // namespace

class DateFormatTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void datesInTheLocalesForm_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("shortDate");
        QTest::addColumn<QString>("monthDay");
        // The locale's own forms of the skeletons yMMMd, yMd and MMMd.
        QTest::newRow("en") << "en"
                            << "Jan 5, 2024"
                            << "1/5/2024"
                            << "Jan 5";
        QTest::newRow("nl") << "nl"
                            << "5 jan 2024"
                            << "5-1-2024"
                            << "5 jan";
        QTest::newRow("de") << "de"
                            << "5. Jan. 2024"
                            << "5.1.2024"
                            << "5. Jan.";
        QTest::newRow("fr") << "fr"
                            << "5 janv. 2024"
                            << "05/01/2024"
                            << "5 janv.";
        QTest::newRow("es") << "es"
                            << "5 ene 2024"
                            << "5/1/2024"
                            << "5 ene";
        QTest::newRow("en_GB") << "en_GB"
                               << "5 Jan 2024"
                               << "05/01/2024"
                               << "5 Jan";
        QTest::newRow("nl_BE") << "nl_BE"
                               << "5 jan 2024"
                               << "5/1/2024"
                               << "5 jan";
        QTest::newRow("ja") << "ja"
                            << "2024年1月5日"
                            << "2024/1/5"
                            << "1月5日";
    }
    void datesInTheLocalesForm() {
        QFETCH(QString, locale);
        QFETCH(QString, date);
        QFETCH(QString, shortDate);
        QFETCH(QString, monthDay);
        LocaleScope scope(QStringLiteral("en_US"));
        syncSystemLocale(locale);
        QCOMPARE(formatDate(at(15, 7)), date);
        QCOMPARE(formatShortDate(at(15, 7)), shortDate);
        QCOMPARE(formatMonthDay(at(15, 7)), monthDay);
    }

    void timesFollowTheClockSetting_data() {
        QTest::addColumn<bool>("use24h");
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("minute");
        QTest::addColumn<QString>("expected");
        QTest::newRow("24h afternoon") << true << 15 << 7 << "15:07";
        QTest::newRow("24h morning") << true << 9 << 5 << "09:05";
        QTest::newRow("12h afternoon") << false << 15 << 7 << "3:07 PM";
        QTest::newRow("12h morning") << false << 9 << 5 << "9:05 AM";
        QTest::newRow("12h midnight") << false << 0 << 30 << "12:30 AM";
        QTest::newRow("12h noon") << false << 12 << 0 << "12:00 PM";
    }
    void timesFollowTheClockSetting() {
        QFETCH(bool, use24h);
        QFETCH(int, hour);
        QFETCH(int, minute);
        QFETCH(QString, expected);
        LocaleScope scope(QStringLiteral("en_US"), use24h);
        QCOMPARE(systemUses24HourClock(), use24h);
        QCOMPARE(formatTime(at(hour, minute)), expected);
    }

    void dateAndTime() {
        LocaleScope scope(QStringLiteral("en_US"), false);
        QCOMPARE(formatDateTime(at(15, 7)), QStringLiteral("Jan 5, 2024 3:07 PM"));
    }

    void valueIsShownAsGiven() {
        LocaleScope scope(QStringLiteral("en_US"), true);
        const QDateTime utc(QDate(2024, 1, 5), QTime(23, 30), Qt::UTC);
        QCOMPARE(formatTime(utc), QStringLiteral("23:30"));
        QCOMPARE(formatTime(utc.toOffsetFromUtc(3600)), QStringLiteral("00:30"));
        QCOMPARE(formatDate(utc.toOffsetFromUtc(3600)), QStringLiteral("Jan 6, 2024"));
    }

    void interfaceLanguageChangesDatesNotNumbers() {
        LocaleScope scope(QStringLiteral("en_US"));
        syncSystemLocale(QStringLiteral("en"));
        QCOMPARE(formatDate(at(10, 0)), QStringLiteral("Jan 5, 2024"));
        syncSystemLocale(QStringLiteral("nl"));
        QCOMPARE(formatDate(at(10, 0)), QStringLiteral("5 jan 2024"));
        QCOMPARE(formatDateTime(at(10, 0)), QStringLiteral("5 jan 2024 10:00"));
        QCOMPARE(formatDecimal(1234.5, 1), QStringLiteral("1,234.5"));
    }
};

PELARVINDE_TEST(DateFormatTest)
#include "tst_dateformat.moc"
