// The rules under the chat and the notices: the dive tokens of a message, the glyphs'
// painting, which notices count and ask, the bell's number, the open labels, and the
// time label under a notice across a change of the clocks.
#include "widgets/chat/chatbody.h"
#include "features/chat/diveglyph.h"
#include "features/notices/noticeclassification.h"
#include "data/dateformat.h"
#include "features/notices/noticetimelabel.h"
#include "api/json/jsonfull.h"
#include "l10n/uicopy.h"
#include "testregistry.h"

#include <QImage>
#include <QPainter>
#include <QTest>
#include <ctime>

namespace {

// Goes through fromJson instead of setting fields, so the rules are tried on what parsing makes of
// a payload. The default id is the same for each call: a test that puts several notices in one
// list must pass ids of its own.
AppNotification notice(const QString &kind, Json payload = Json::object(), const QString &id = QStringLiteral("n1")) {
    Json json = {{"id", id.toStdString()}, {"kind", kind.toStdString()}, {"title", "T"}, {"payload", payload}};
    return AppNotification::fromJson(json);
}

// Only the two switches the rules are tried with are set; the rest of the session keeps its
// defaults.
Session flags(bool validation, bool groups) {
    Session s;
    s.diveValidation = validation;
    s.groups = groups;
    return s;
}

// The defaults make an open invite: pending and not expired. A test changes one of the two to get
// an invite that no longer counts.
DiveAdoptInvite adopt(const QString &id, const QString &status = QStringLiteral("pending"), bool expired = false) {
    DiveAdoptInvite a;
    a.id = id;
    a.status = status;
    a.expired = expired;
    return a;
}

DiveValidation validation(const QString &id) {
    DiveValidation v;
    v.id = id;
    return v;
}

// Puts text in quotes and glyph names in angle brackets, so an expected value shows where each
// piece begins and ends, spaces included. A list without pieces gives an empty string, while a
// single empty text piece gives two quotes; the row "empty" relies on that difference.
QString piecesText(const QList<ChatBodyPiece> &pieces) {
    QStringList out;
    for (const ChatBodyPiece &p : pieces)
        out << (p.glyph.isEmpty() ? QLatin1Char('"') + p.text + QLatin1Char('"') : QLatin1Char('<') + p.glyph + QLatin1Char('>'));
    return out.join(QLatin1Char(' '));
}

// Local time in a zone with summer time for the length of a test.
class ZoneScope {
public:
    // The old value is read in the initialiser, before the body overwrites it. Dates made from
    // local time before this object exists may have used the other zone, so create it first in a
    // test.
    explicit ZoneScope(const char *zone)
        : m_old(qgetenv("TZ")) {
        qputenv("TZ", zone);
        // The C library takes over a changed TZ when tzset runs, so this must come after qputenv.
        tzset();
    }
    // Runs on an early return too, which is what a failing QVERIFY does, so the zone does not leak
    // into later tests. A TZ that was set but empty looks the same as one that was not set, and is
    // removed.
    ~ZoneScope() {
        if (m_old.isEmpty())
            qunsetenv("TZ");
        else
            qputenv("TZ", m_old);
        // Without this second call the C library could go on with the rules of the test's zone
        // after the variable is restored.
        tzset();
    }

private:
    QByteArray m_old;
};

} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data fills the table for
// the slot without that ending, which then runs once per row.
class ChatRulesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The column "pieces" is written in the notation of piecesText. The word in a token and the
    // name of its glyph may differ: :murene: gives moray and :koraalduivel: gives lionfish.
    void messageTokens_data() {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("pieces");
        QTest::newRow("words and two creatures") << "Saw a :manta: and then :murene: here"
                                                 << R"("Saw a " <manta> " and then " <moray> " here")";
        // Tokens are matched with their case, so one capital leaves the whole message as a single
        // text piece.
        QTest::newRow("capital stays text") << ":Manta: ok" << R"(":Manta: ok")";
        QTest::newRow("no closing colon") << ":manta ok" << R"(":manta ok")";
        QTest::newRow("other name") << ":shark:" << R"(":shark:")";
        // Two tokens that touch give two glyphs with no empty text piece between them.
        QTest::newRow("twice in a row") << ":manta::manta:" << "<manta> <manta>";
        QTest::newRow("only a token") << ":koraalduivel:" << "<lionfish>";
        // An empty body still gives one piece, with empty text, and not an empty list.
        QTest::newRow("empty") << "" << R"("")";
    }
    void messageTokens() {
        QFETCH(QString, body);
        QFETCH(QString, pieces);
        QCOMPARE(piecesText(chatBodyPieces(body)), pieces);
        // No body in the table holds a "<" itself, so that character in the expected value means a
        // glyph was found.
        QCOMPARE(chatBodyHasGlyphs(body), pieces.contains(QLatin1Char('<')));
    }

    // Words wrap one by one; a line break stands alone.
    void aRowOfPiecesBreaksLines() {
        // The space stays with the word before it, as in "hi ", and the text after the token
        // becomes a piece of its own.
        const QVariantList row = chatBodyRow(QStringLiteral("hi there\n:manta:!"));
        QStringList texts;
        for (const QVariant &v : row) {
            const QVariantMap m = v.toMap();
            // A glyph is reduced to one marker, so this test depends on the order of the pieces
            // and not on glyph names.
            texts << (m.value(QStringLiteral("glyph")).toString().isEmpty() ? m.value(QStringLiteral("text")).toString()
                                                                             : QStringLiteral("<g>"));
        }
        QCOMPARE(texts, (QStringList{QStringLiteral("hi "), QStringLiteral("there"), QStringLiteral("\n"),
                                     QStringLiteral("<g>"), QStringLiteral("!")}));
    }

    void thePanelOffersEightPicksAndSixtyEmoji() {
        QStringList ids;
        // A star marks a pick without an emoji: manta, moray and lionfish. The comparison also
        // fixes the order of the picks.
        for (const DiveChatIcon &icon : diveChatIcons())
            ids << icon.id + (icon.emoji ? QString() : QStringLiteral("*"));
        QCOMPARE(ids, (QStringList{"thumb", "shark", "fish", "whale", "manta*", "moray*", "turtle", "lionfish*"}));
        const QStringList grid = chatEmojiGrid();
        QCOMPARE(grid.size(), 60);
        // One emoji stands in the grid twice, at index 37 and at the last index, 59. The text of
        // an emoji therefore cannot serve as a unique key for its cell.
        QCOMPARE(grid[37], grid[59]);
        int selectors = 0;
        // U+FE0F asks for the coloured form of a character that also has a plain text form. Five
        // entries end in it, and an edit of the list that drops one would change the count.
        for (const QString &e : grid)
            if (e.endsWith(QChar(0xFE0F))) ++selectors;
        QCOMPARE(selectors, 5);
    }

    // At 22 pixels the manta's eyes have a radius of 0.77: the dark pixels around one eye
    // span about 1.5 pixels; an unknown kind paints nothing.
    void glyphsScaleWithTheirBox() {
        QImage image(220, 220, QImage::Format_ARGB32);
        // A new QImage has undefined pixels, so it is cleared before anything is painted on it.
        image.fill(Qt::transparent);
        {
            // The block ends the painter before the pixels are read.
            QPainter p(&image);
            paintDiveGlyph(p, QStringLiteral("manta"), QRectF(0, 0, 220, 220), DiveGlyph::glyphColor());
        }
        // Ten times the size: the eye at (92.4, 92.4) has a radius of 7.7.
        QCOMPARE(image.pixelColor(92, 92).rgb(), DiveGlyph::eyeColor().rgb());
        // Ten pixels to the right lies outside the eye's radius of 7.7 and still on the body, so
        // the body's colour must show there.
        QCOMPARE(image.pixelColor(92 + 10, 92).rgb(), DiveGlyph::glyphColor().rgb());
        QImage nothing(22, 22, QImage::Format_ARGB32);
        nothing.fill(Qt::transparent);
        {
            QPainter p(&nothing);
            paintDiveGlyph(p, QStringLiteral("octopus"), QRectF(0, 0, 22, 22), DiveGlyph::glyphColor());
        }
        for (int y = 0; y < 22; ++y)
            for (int x = 0; x < 22; ++x)
                QCOMPARE(nothing.pixelColor(x, y).alpha(), 0);
    }

    // "validation" and "groups" are the switches of the session, "counts" is the answer for the
    // inbox. "actionable" depends on the notice alone, which is why a row can be actionable and
    // yet not count.
    void whatCountsForTheSession_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("groupId");
        QTest::addColumn<bool>("validation");
        QTest::addColumn<bool>("groups");
        QTest::addColumn<bool>("counts");
        QTest::addColumn<bool>("actionable");
        QTest::newRow("validated without signing") << "dive_validated" << "" << false << true << false << false;
        QTest::newRow("validated with signing") << "dive_validated" << "" << true << false << true << false;
        QTest::newRow("signing request") << "dive_validation_request" << "" << true << false << true << true;
        QTest::newRow("group chat without groups") << "chat" << "g1" << true << false << false << false;
        QTest::newRow("group chat with groups") << "chat" << "g1" << true << true << true << false;
        // The kind ties an invite to groups, even without a group id in the payload; a chat notice
        // needs the id for that. With groups off it does not count, but it stays actionable.
        QTest::newRow("invite without group id") << "group_invite" << "" << true << false << false << true;
        QTest::newRow("join request") << "group_join_request" << "g1" << false << true << true << true;
        QTest::newRow("buddy invite") << "buddy_invite" << "" << false << false << true << true;
        QTest::newRow("adopt request") << "dive_adopt_request" << "" << false << false << true << true;
        QTest::newRow("share") << "dive_share" << "" << false << false << true << false;
    }
    void whatCountsForTheSession() {
        QFETCH(QString, kind);
        QFETCH(QString, groupId);
        QFETCH(bool, validation);
        QFETCH(bool, groups);
        QFETCH(bool, counts);
        QFETCH(bool, actionable);
        Json payload = Json::object();
        // An empty column leaves the key out of the payload altogether, which is not the same as
        // an empty group_id.
        if (!groupId.isEmpty()) payload["group_id"] = groupId.toStdString();
        const AppNotification n = notice(kind, payload);
        QCOMPARE(noticeCountsInInbox(n, flags(validation, groups)), counts);
        QCOMPARE(noticeIsActionable(n), actionable);
    }

    // The same five notices are counted against different knowledge of adopts and validations. A
    // missing adopt list (nullopt) means unknown and an empty one means there are none; the two
    // give 4 and 3.
    void theBellsNumber() {
        const Session all = flags(true, true);
        // Notice v names the pending validation v1, so the two must not be counted twice. Notice w
        // has an empty validation_id and can match no validation.
        const QList<AppNotification> notices{
            notice(QStringLiteral("chat"), Json::object(), QStringLiteral("c")),
            notice(QStringLiteral("dive_adopt_request"), {{"adopt_id", "a1"}}, QStringLiteral("a")),
            notice(QStringLiteral("dive_validation_request"), {{"validation_id", "v1"}}, QStringLiteral("v")),
            notice(QStringLiteral("dive_validation_request"), {{"validation_id", ""}}, QStringLiteral("w")),
            notice(QStringLiteral("dive_heart"), Json::object(), QStringLiteral("h"))};
        // Adopts unknown: the adopt notice counts; the pending validation replaces its notice.
        QCOMPARE(openInboxCount(std::nullopt, notices, all, {validation(QStringLiteral("v1"))}), 1 + 1 + 1 + 1);
        // Adopts known, even none: adopt notices drop out and each open adopt counts.
        QCOMPARE(openInboxCount(QList<DiveAdoptInvite>{}, notices, all, {validation(QStringLiteral("v1"))}), 3);
        // Only a1 is open: a2 is already accepted and a3 has expired although its status is still
        // pending. So the count rises by one, from 3 to 4.
        const QList<DiveAdoptInvite> adopts{adopt(QStringLiteral("a1")), adopt(QStringLiteral("a2"), QStringLiteral("accepted")),
                                            adopt(QStringLiteral("a3"), QStringLiteral("pending"), true)};
        QCOMPARE(openInboxCount(adopts, notices, all, {validation(QStringLiteral("v1"))}), 4);
        // Without signing, the signing requests count for nothing.
        QCOMPARE(openInboxCount(adopts, notices, flags(false, false), {}), 2);
    }

    // "group" says whether the payload carries a group id, "groups" whether the session has
    // groups. "banner" and "inbox" are the labels in the two places and "key" names the button.
    // The labels differ in two rows: group news with groups off, and the adopt request.
    void openLabels_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("group");
        QTest::addColumn<bool>("groups");
        QTest::addColumn<QString>("banner");
        QTest::addColumn<QString>("inbox");
        QTest::addColumn<QString>("key");
        QTest::newRow("signing") << "dive_validation_request" << false << true << "moreEnterCode" << "moreEnterCode"
                                 << "notice-open-buddies";
        QTest::newRow("share") << "dive_share" << false << true << "viewDive" << "viewDive" << "notice-open-dive";
        QTest::newRow("group news") << "group_post" << true << true << "noticeGroup" << "noticeGroup"
                                    << "notice-open-group";
        // With groups off, a group notice must not lead to a group, so both its label and its
        // button key fall back.
        QTest::newRow("group news, groups off") << "group_post" << true << false << "buddies" << "open"
                                                << "notice-open-buddies";
        QTest::newRow("equipment") << "equipment_service_due" << false << true << "moreEquipment" << "moreEquipment"
                                   << "notice-open-equipment";
        // Label and button key are chosen apart: this label speaks of trips while the key is the
        // one for buddies. A shared trip has a key of its own.
        QTest::newRow("moment comment") << "trip_moment_comment" << false << true << "noticeTrips" << "noticeTrips"
                                        << "notice-open-buddies";
        QTest::newRow("trip shared") << "trip_shared" << false << true << "noticeOpenTrip" << "noticeOpenTrip"
                                     << "notice-open-trip";
        QTest::newRow("site") << "site_suggestion_approved" << false << true << "noticeViewSite" << "noticeViewSite"
                              << "notice-open-site";
        QTest::newRow("chat") << "chat" << false << true << "open" << "open" << "notice-open-buddies";
        QTest::newRow("adopt in inbox") << "dive_adopt_request" << false << true << "buddies" << "adopt"
                                        << "notice-open-buddies";
    }
    void openLabels() {
        QFETCH(QString, kind);
        QFETCH(bool, group);
        QFETCH(bool, groups);
        QFETCH(QString, banner);
        QFETCH(QString, inbox);
        QFETCH(QString, key);
        Json payload = Json::object();
        if (group) payload["group_id"] = "g1";
        const AppNotification n = notice(kind, payload);
        // The last argument chooses the place: false for the banner, true for the inbox.
        QCOMPARE(noticeOpenLabelKey(n, groups, false), banner);
        QCOMPARE(noticeOpenLabelKey(n, groups, true), inbox);
        QCOMPARE(noticeOpenButtonKey(n, groups), key);
    }

    // "now" is handed to the label function, so the rows do not depend on the moment the test
    // runs. "minutes" matters only for the rows with noticeTimeMinutes.
    void timeLabels_data() {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDateTime>("then");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("minutes");
        const QDateTime base(QDate(2025, 6, 12), QTime(15, 0));
        QTest::newRow("59 s") << base << base.addSecs(-59) << "noticeTimeNow" << 0;
        // A time five minutes ahead, as from a clock that runs ahead, reads as now and not as a
        // negative number.
        QTest::newRow("future") << base << base.addSecs(300) << "noticeTimeNow" << 0;
        QTest::newRow("60 s") << base << base.addSecs(-60) << "noticeTimeMinutes" << 1;
        QTest::newRow("59 min") << base << base.addSecs(-59 * 60) << "noticeTimeMinutes" << 59;
        // 14:00 less 60 seconds is 13:59, 61 minutes before 15:00: past the range of minutes but
        // on the same day.
        QTest::newRow("same day") << base << QDateTime(QDate(2025, 6, 12), QTime(14, 0)).addSecs(-60)
                                  << "noticeTimeToday" << 0;
        // Only nine hours apart, but the date differs, so the label says yesterday.
        QTest::newRow("yesterday evening")
            << QDateTime(QDate(2025, 6, 12), QTime(8, 0)) << QDateTime(QDate(2025, 6, 11), QTime(23, 0))
            << "noticeTimeYesterday" << 0;
        // Twenty minutes apart across midnight: the minutes go before the calendar day.
        QTest::newRow("just after midnight")
            << QDateTime(QDate(2025, 6, 12), QTime(0, 10)) << QDateTime(QDate(2025, 6, 11), QTime(23, 50))
            << "noticeTimeMinutes" << 20;
    }
    void timeLabels() {
        QFETCH(QDateTime, now);
        QFETCH(QDateTime, then);
        QFETCH(QString, key);
        QFETCH(int, minutes);
        const QString label = noticeTimeLabel(Instant::fromDateTime(then), now);
        // The first two labels are known in full. Those of today and yesterday also hold a clock
        // time, so only the first four characters of their text are compared.
        if (key == u"noticeTimeNow")
            QCOMPARE(label, UiCopy::t(key));
        else if (key == u"noticeTimeMinutes")
            QCOMPARE(label, UiCopy::t(key, {{QStringLiteral("n"), QString::number(minutes)}}));
        else
            QVERIFY2(label.startsWith(UiCopy::t(key, {{QStringLiteral("time"), QString()}}).left(4)), qPrintable(label));
    }

    // A day of 23 hours (the clocks go forward) still makes the evening before yesterday.
    void yesterdayIsACalendarDayAcrossTheChangeOfClocks() {
        // Must come before the dates below, which are read in local time. In this zone the night
        // before 30 March 2025 ends an hour early, as 02:00 becomes 03:00.
        ZoneScope zone("Europe/Amsterdam");
        const QDateTime now(QDate(2025, 3, 30), QTime(23, 30), Qt::LocalTime);
        const QDateTime then(QDate(2025, 3, 29), QTime(23, 40), Qt::LocalTime);
        // Makes sure the case is the hard one: from 23:40 to 23:30 is 23 hours 50 on the clock but
        // 22 hours 50 in fact, so counting full days of 24 hours would give none.
        QVERIFY(then.secsTo(now) < 24 * 3600);
        const QString label = noticeTimeLabel(Instant::fromDateTime(then), now);
        // The "@" holds the place of the time, so everything before it is the fixed start of the
        // label.
        const QString yesterday = UiCopy::t(QStringLiteral("noticeTimeYesterday"), {{QStringLiteral("time"), QStringLiteral("@")}});
        QVERIFY2(label.startsWith(yesterday.section(QLatin1Char('@'), 0, 0)), qPrintable(label));
        const QString clock = formatTime(then);
        QVERIFY2(label.contains(clock), qPrintable(label));
        // Two calendar days back, in this year: the day and the clock.
        const QString older = noticeTimeLabel(Instant::fromDateTime(then.addDays(-1)), now);
        QVERIFY2(older.endsWith(QLatin1Char(' ') + clock), qPrintable(older));
        // The year is left out within the current year and must appear for the same day in 2024,
        // checked below.
        QVERIFY(!older.contains(QStringLiteral("2025")));
        const QString lastYear = noticeTimeLabel(Instant::fromDateTime(then.addYears(-1)), now);
        QVERIFY2(lastYear.contains(QStringLiteral("2024")), qPrintable(lastYear));
    }
};

PELARVINDE_TEST(ChatRulesTest)
#include "tst_chatrules.moc"
