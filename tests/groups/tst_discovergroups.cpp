// The discover sheet's state against a scripted service: the search it sends, the join
// button held while its request runs, and failures kept on the sheet.
#include "../api/apifixture.h"
#include "features/groups/discover/discovergroupssheetstate.h"
#include "l10n/uicopy.h"
#include "taskwait.h"
#include "testregistry.h"

#include <QSignalSpy>
#include <QTest>

using namespace testing;

namespace {

const QByteArray discoverAnswer = R"({"items":[
  {"id":"g1","name":"Reef","tagline":"","region":"","members_count":4,"join_mode":"open","viewer_status":"invited"},
  {"id":"g2","name":"Owls","tagline":"Night","region":"Zeeland","members_count":2,"join_mode":"request"},
  {"id":"g3","name":"Mine","join_mode":"invite","membership":{"user_id":"u1","role":"member","status":"active"},
   "viewer_status":"active"}],"total":3})";

Session discoverSession() {
    Session s;
    s.accessToken = QStringLiteral("tok");
    s.userId = QStringLiteral("u1");
    return s;
}

QVariantMap discoverRow(const DiscoverGroupsSheetState &state, const QString &id) {
    for (const QVariantMap &row : state.groups()->rows())
        if (row.value(QStringLiteral("groupId")) == id) return row;
    return {};
}

} // namespace

class DiscoverGroupsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { UiCopy::bind(QStringLiteral("en")); }

    // Spaces alone search without "q"; rows read by join mode whatever the viewer's
    // pending status, and a group the diver is in opens instead.
    void searchAndRows() {
        ApiFixture f;
        f.fake.route("GET", "/groups", FakeReply::json(200, discoverAnswer));
        DiscoverGroupsSheetState state(f.api.get(), discoverSession(), {});
        state.setQuery(QStringLiteral("   "));
        state.search();
        QTRY_COMPARE(state.groups()->rows().size(), 3);
        const FakeRequest sent = f.fake.requests("GET", "/groups").first();
        QVERIFY(!sent.query.hasQueryItem(QStringLiteral("q")));
        QCOMPARE(sent.query.queryItemValue(QStringLiteral("limit")), QStringLiteral("20"));
        QCOMPARE(discoverRow(state, QStringLiteral("g1")).value(QStringLiteral("joinLabel")).toString(), l10n::t("groupJoin"));
        QCOMPARE(discoverRow(state, QStringLiteral("g1")).value(QStringLiteral("subtitle")).toString(), QStringLiteral("4"));
        QCOMPARE(discoverRow(state, QStringLiteral("g2")).value(QStringLiteral("joinLabel")).toString(),
                 l10n::t("groupRequest"));
        QCOMPARE(discoverRow(state, QStringLiteral("g2")).value(QStringLiteral("subtitle")).toString(),
                 QStringLiteral("Night · Zeeland · 2"));
        QVERIFY(discoverRow(state, QStringLiteral("g3")).value(QStringLiteral("active")).toBool());
        state.setQuery(QStringLiteral(" Reef "));
        state.search();
        QTRY_COMPARE(f.fake.count("GET", "/groups"), 2);
        QCOMPARE(f.fake.requests("GET", "/groups").last().query.queryItemValue(QStringLiteral("q")), QStringLiteral("Reef"));
    }

    // A search sent again before the first one answered (Return in the field) shows the later
    // search's groups, whatever order the answers come in.
    void theLaterSearchWins() {
        ApiFixture f;
        f.fake.route("GET", "/groups", [](const FakeRequest &r) {
            if (r.query.queryItemValue(QStringLiteral("q")) == u"Owls")
                return FakeReply::json(200, R"({"items":[{"id":"g2","name":"Owls","join_mode":"request"}],"total":1})");
            return FakeReply::json(200, discoverAnswer).after(300);
        });
        DiscoverGroupsSheetState state(f.api.get(), discoverSession(), {});
        state.search();
        QTRY_COMPARE(f.fake.count("GET", "/groups"), 1);
        QVERIFY(state.searching());
        state.setQuery(QStringLiteral("Owls"));
        state.search();
        QTRY_COMPARE(state.groups()->rows().size(), 1);
        QTest::qWait(500);
        QCOMPARE(state.groups()->rows().size(), 1);
        QCOMPARE(state.groups()->rows().first().value(QStringLiteral("groupId")).toString(), QStringLiteral("g2"));
        QVERIFY(!state.searching());
    }

    // The join button is held while its request runs; a success closes the sheet, a
    // failure keeps it open with the reason and the list.
    void joining() {
        ApiFixture f;
        f.fake.route("GET", "/groups", FakeReply::json(200, discoverAnswer));
        f.fake.route("POST", "/groups/g1/join", FakeReply::json(200, R"({"id":"g1","name":"Reef"})").after(300));
        f.fake.route("POST", "/groups/g2/join", FakeReply::json(403, R"({"detail":"group_member_blocked"})"));
        DiscoverGroupsSheetState state(f.api.get(), discoverSession(), {});
        QSignalSpy closed(&state, &DiscoverGroupsSheetState::joined);
        state.search();
        QTRY_COMPARE(state.groups()->rows().size(), 3);
        state.join(QStringLiteral("g2"));
        QTRY_VERIFY(!state.error().isEmpty());
        QCOMPARE(closed.count(), 0);
        QCOMPARE(state.groups()->rows().size(), 3);
        state.join(QStringLiteral("g1"));
        QTRY_VERIFY(discoverRow(state, QStringLiteral("g1")).value(QStringLiteral("joining")).toBool());
        state.join(QStringLiteral("g1"));
        QTRY_COMPARE(closed.count(), 1);
        QCOMPARE(f.fake.count("POST", "/groups/g1/join"), 1);
        QVERIFY(state.error().isEmpty());
    }
};

PELARVINDE_TEST(DiscoverGroupsTest)
#include "tst_discovergroups.moc"
