// The print snapshot as the designs read it: defaults, kinds that fail the job and name
// the field, kinds that are only logged, lists that skip what they cannot use.
#include "testregistry.h"

#include "api/json/jsonfull.h"
#include "api/records/apiexception.h"
#include "print/printsnapshot.h"

#include <QTest>

namespace {

// Snapshots are written as JSON text so that the kind of each value is visible: 12 and 12.0 are
// different kinds to the reader.
Json parsed(const char *text) {
    return Json::parse(text);
}

} // namespace

// The slots read JSON through PrintSnapshotView::fromJson, except the last, which fills the small
// sighting and party structs directly.
class PrintSnapshotTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void anEmptyObjectGivesTheDefaults() {
        const PrintSnapshotView v = PrintSnapshotView::fromJson(Json::object());
        QCOMPARE(v.templateId, QStringLiteral("reef_folio"));
        QCOMPARE(v.locale, QStringLiteral("nl"));
        QCOMPARE(v.paper, QStringLiteral("a4"));
        QCOMPARE(v.displayName, QStringLiteral("Duiker"));
        // A document in another language calls a diver without a name in its words.
        QCOMPARE(PrintSnapshotView::fromJson(parsed(R"({"locale": "en"})")).displayName, QStringLiteral("Diver"));
        // A name that is present wins over the locale's word for a diver.
        QCOMPARE(PrintSnapshotView::fromJson(parsed(R"({"locale": "de", "diver": {"display_name": "Mara"}})")).displayName,
                 QStringLiteral("Mara"));
        // A missing count reads as 0, but a missing depth stays an empty optional, so it cannot be
        // mistaken for a depth of 0 metres.
        QCOMPARE(v.stats.diveCount, 0);
        QVERIFY(!v.stats.maxDepthM);
        QVERIFY(v.dives.isEmpty() && v.sites.isEmpty());
    }

    // Of the three entries in "dives" only the object is kept. A "diver" or "stats" that is not an
    // object counts as absent, hence the default name below.
    void listsSkipWhatTheyCannotUse() {
        const PrintSnapshotView v = PrintSnapshotView::fromJson(parsed(
            R"({"dives": [3, {"id": "d1"}, null], "sites": [{"id": "s1", "dive_numbers": [3, "4", 5.5, 7]}],
                "diver": "x", "stats": [1]})"));
        QCOMPARE(v.dives.size(), 1);
        // This dive carries only an id, so the values checked here are the defaults of a dive.
        const PrintDiveView &d = v.dives.first();
        QCOMPARE(d.logLevel, QStringLiteral("basic"));
        QVERIFY(!d.coordsPrecise);
        QCOMPARE(d.startedAt, QDateTime::fromSecsSinceEpoch(0, Qt::UTC));
        QVERIFY(d.cylinders.isEmpty() && d.photos.isEmpty() && d.spark.isEmpty());
        // "4" is not converted and 5.5 is not rounded; both are dropped. The extra parentheses
        // keep the comma inside the braces from splitting the macro's arguments.
        QCOMPARE(v.sites.first().diveNumbers, (QList<qint64>{3, 7}));
        QCOMPARE(v.displayName, QStringLiteral("Duiker"));
        // A list of objects given as a text is no list: no dives, no failure.
        QVERIFY(PrintSnapshotView::fromJson(parsed(R"({"dives": "d1"})")).dives.isEmpty());
    }

    // An unusable entry in a list of objects is skipped, but a wrong or missing field inside an
    // entry that was kept stops the whole read. The expected path counts entries from 0.
    void aStoredValueOfAnotherKindFailsAndNamesTheField_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("field");
        // 12.0 is a whole number in value, yet its fraction makes it the wrong kind for this
        // field.
        QTest::newRow("number with a fraction") << R"({"dives": [{"id": "d1", "number": 12.0}]})" << "dives[0].number";
        // Unlike "dives" given as a text, which reads as an empty list, a text in place of this
        // list of numbers fails.
        QTest::newRow("numbers list of a text") << R"({"sites": [{"id": "s1", "dive_numbers": "3"}]})" << "sites[0].dive_numbers";
        QTest::newRow("a dive without id") << R"({"dives": [{"number": 1}]})" << "dives[0].id";
        QTest::newRow("a photo without media id") << R"({"dives": [{"id": "d", "photos": [{"variant": "card"}]}]})"
                                                  << "dives[0].photos[0].media_id";
        QTest::newRow("a count as text") << R"({"stats": {"dive_count": "3"}})" << "stats.dive_count";
        QTest::newRow("the name as a number") << R"({"diver": {"display_name": 5}})" << "diver.display_name";
    }
    void aStoredValueOfAnotherKindFailsAndNamesTheField() {
        QFETCH(QString, json);
        QFETCH(QString, field);
        // Only an ApiException counts as the expected failure. The field path is searched for
        // within the message, so the wording around it is free to change.
        try {
            PrintSnapshotView::fromJson(Json::parse(json.toStdString()));
            QFAIL("the read did not fail");
        } catch (const ApiException &e) {
            QVERIFY2(e.message.contains(field), qPrintable(e.message));
        }
    }

    void aWrongKindTheDesignsNeverPrintIsOnlyLogged() {
        // Both messages must be announced before the read. Qt Test fails the slot if an announced
        // one never comes, so these lines also check that the warnings are given. The brackets are
        // escaped because a bare [0] would match just the character 0.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("dives\\[0\\]\\.suit")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("job_id")));
        const PrintSnapshotView v =
            PrintSnapshotView::fromJson(parsed(R"({"job_id": 7, "dives": [{"id": "d1", "suit": 3, "max_depth_m": 18}]})"));
        QCOMPARE(v.dives.size(), 1);
        // The whole number 18 is accepted for a decimal field, and the bad suit did not cost the
        // dive its other values.
        QCOMPARE(v.dives.first().maxDepthM, std::optional<double>(18.0));
    }

    // A time ending in Z stays UTC and one without a zone is taken as local time. An empty or
    // unreadable text falls back to the epoch in UTC instead of failing the read.
    void datesKeepTheirZone() {
        const PrintSnapshotView v = PrintSnapshotView::fromJson(parsed(
            R"({"dives": [{"id": "a", "started_at": "2024-05-01T09:30:00Z"}, {"id": "b", "started_at": "2024-05-01T09:30:00"},
                          {"id": "c", "started_at": ""}, {"id": "d", "started_at": "yesterday"}]})"));
        QCOMPARE(v.dives[0].startedAt.timeSpec(), Qt::UTC);
        QCOMPARE(v.dives[0].startedAt.time(), QTime(9, 30));
        QCOMPARE(v.dives[1].startedAt.timeSpec(), Qt::LocalTime);
        QCOMPARE(v.dives[2].startedAt, QDateTime::fromSecsSinceEpoch(0, Qt::UTC));
        QCOMPARE(v.dives[3].startedAt, QDateTime::fromSecsSinceEpoch(0, Qt::UTC));
    }

    void photoIdsGoDivesFirstWithRepeats() {
        const PrintSnapshotView v = PrintSnapshotView::fromJson(parsed(
            R"({"dives": [{"id": "1", "photos": [{"media_id": "a"}, {"media_id": "b"}]}, {"id": "2", "photos": [{"media_id": "b"}]}],
                "sites": [{"id": "s", "photos": [{"media_id": "a"}]}]})"));
        // Dive 1 gives a and b, dive 2 gives b again, and the site adds a last. Repeats stay in,
        // so a caller that wants each id once has to drop them itself.
        QCOMPARE(v.photoMediaIds(), (QStringList{"a", "b", "b", "a"}));
    }

    void labelsOfPeopleAndSpecies() {
        // The locale is compared as a whole here: "en" gives the first name, while "en-GB" gets
        // the second, just as "nl" does.
        const PrintSightingView star{QStringLiteral("Asteroidea"), QStringLiteral("Zeester"), std::nullopt};
        QCOMPARE(star.label(QStringLiteral("en")), QStringLiteral("Asteroidea"));
        QCOMPARE(star.label(QStringLiteral("en-GB")), QStringLiteral("Zeester"));
        QCOMPARE(star.label(QStringLiteral("nl")), QStringLiteral("Zeester"));
        // A party's label does accept a regional locale: "fr-BE" gives the French sentence. With
        // the flag false the label is the bare name.
        QCOMPARE((PrintPartyView{QStringLiteral("Anna"), true}).label(QStringLiteral("fr-BE")),
                 QStringLiteral("signé par Anna dans Pelarvinde"));
        QCOMPARE((PrintPartyView{QStringLiteral("Anna"), false}).label(QStringLiteral("fr")), QStringLiteral("Anna"));
    }
};

PELARVINDE_TEST(PrintSnapshotTest)
#include "tst_printsnapshot.moc"
