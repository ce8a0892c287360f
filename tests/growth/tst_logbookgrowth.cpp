// The logbook's list grows with its dives and no faster: the service's answer taken in
// (ordering, grouping, running figures, search texts, rows) and a search keystroke with
// the model's update, at n and at 10·n dives.
#include "api/records/divelistitem.h"
#include "fakeplatform.h"
#include "features/logbook/logbookpagestate.h"
#include "growthcheck.h"
#include "l10n/uicopy.h"
#include "testregistry.h"

#include <QCoreApplication>
#include <QDateTime>
#include <memory>

namespace {

// Dive i depends on i alone, so the list at 10·n begins with the dives of the list at n. The
// oldest dive comes first.
QList<DiveListItem> growthDives(int count) {
    static const char *sites[] = {"Blue Hole", "Ras Mohammed", "Thistlegorm", "Zeelandbrug", "Gavershoek"};
    QList<DiveListItem> dives;
    dives.reserve(count);
    const QDateTime start(QDate(2005, 1, 1), QTime(9, 0), Qt::UTC);
    for (int i = 0; i < count; ++i) {
        DiveListItem d;
        d.id = QStringLiteral("0190a1b2-c3d4-7e5f-8a9b-%1").arg(i, 12, 10, QLatin1Char('0'));
        // Dives lie six hours apart, four a day: dive 4 is at 09:00 on the second day, and 2000
        // dives span 500 days. More dives thus mean more days and years, not fuller ones.
        d.startedAt = Instant::fromDateTime(start.addSecs(qint64(i) * 21'600));
        d.number = i + 1;
        d.durationS = 2400 + i % 1800;
        // Depths climb in steps of 0.1 from 8.0 to 39.9 and then start again, so a depth of 20
        // divides the list: 200 of each 320 dives lie at or below it.
        d.maxDepthM = 8.0 + (i % 320) / 10.0;
        d.siteName = QString::fromLatin1(sites[i % 5]);
        // Only each third dive has notes, and reef occurs nowhere else in these dives, so a search
        // for it keeps about a third of them.
        if (i % 3 == 0) d.notes = QStringLiteral("Turtle at the reef edge, current from the north");
        d.buddyNames = {QStringLiteral("Mara"), QStringLiteral("Joost")};
        // In each run of 40 dives, ten carry the trip: 0, 4, up to 36 for trip-0, then 40 to 76
        // for trip-1. Between them stand dives without a trip.
        if (i % 4 == 0) {
            // Trips of 40 dives, so that the list has its group headers.
            d.tripId = QStringLiteral("trip-%1").arg(i / 40);
            d.tripName = QStringLiteral("Trip %1").arg(i / 40);
        }
        dives << d;
    }
    return dives;
}

// The dives copied and their texts scanned for the query: the least a search does.
int plainScan(const QList<DiveListItem> &dives, const QString &query) {
    QList<DiveListItem> copy = dives;
    // The copy above still shares its data; detaching makes it a real one, so that the copying
    // counts.
    copy.detach();
    int hits = 0;
    // Looping over a const view keeps the loop from asking the list to detach again.
    for (const DiveListItem &d : std::as_const(copy)) {
        // The fields are tried in turn and the first match ends the test, so a dive without a
        // match costs the most: all four texts are read and the buddies joined.
        const bool hit = d.siteName.value_or(QString()).contains(query, Qt::CaseInsensitive) ||
                         d.notes.value_or(QString()).contains(query, Qt::CaseInsensitive) ||
                         d.tripName.value_or(QString()).contains(query, Qt::CaseInsensitive) ||
                         d.buddyNames.join(QLatin1Char(' ')).contains(query, Qt::CaseInsensitive);
        hits += hit ? 1 : 0;
    }
    return hits;
}

// Hands the state out only after a thousand turns of the event loop, so that the work on the
// search texts is not counted with the keystroke that follows.
std::shared_ptr<LogbookPageState> loadedState(const QList<DiveListItem> &dives) {
    auto state = std::make_shared<LogbookPageState>(LogbookPageState::Services{});
    LogbookPageState::LoadResult result;
    result.own = dives;
    // The total equals the number of dives handed over, so the answer counts as the complete
    // logbook.
    result.total = dives.size();
    state->applyLoad(std::move(result));
    // The search texts are made in the background between events.
    for (int i = 0; i < 1000; ++i)
        QCoreApplication::processEvents();
    return state;
}

} // namespace

class LogbookGrowthTest : public QObject {
    Q_OBJECT
    testing::FakePlatform platform;

private Q_SLOTS:
    void initTestCase() { UiCopy::bind(QStringLiteral("en")); }

    void theAnswerTakenIn() {
        GROWTH_VERIFY(growth::measure(2000,
                                      [](int n) {
                                          const QList<DiveListItem> dives = growthDives(n);
                                          auto state = std::make_shared<LogbookPageState>(LogbookPageState::Services{});
                                          // The empty first step leaves nothing to prepare, as the
                                          // state is made along with the trial. The load alone is
                                          // the second step.
                                          return growth::Trial{{}, [state, dives] {
                                                                   LogbookPageState::LoadResult result;
                                                                   // The assignment shares the list's data and does not
                                                                   // copy the dives, so the captured list stays whole
                                                                   // when the result is moved away.
                                                                   result.own = dives;
                                                                   result.total = dives.size();
                                                                   state->applyLoad(std::move(result));
                                                               },
                                                               [dives] { QVERIFY(plainScan(dives, QString()) >= 0); }};
                                      },
                                      3),
                      QStringLiteral("the answer taken in"));
    }

    // From the text before to the text after, as typed.
    void aKeystroke_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::newRow("the first letter") << QString() << QStringLiteral("r");
        QTest::newRow("a letter more") << QStringLiteral("ree") << QStringLiteral("reef");
        QTest::newRow("a site's name") << QStringLiteral("ras mo") << QStringLiteral("ras moh");
        // No text in the dives holds such a comparison, so the plain scan finds nothing and reads
        // each field of each dive.
        QTest::newRow("a depth") << QStringLiteral(">= 2") << QStringLiteral(">= 20");
        // From about a third of the dives back to all of them: here rows mostly come, where the
        // typing cases mostly take rows away.
        QTest::newRow("the search taken back") << QStringLiteral("reef") << QString();
        QTest::newRow("another word") << QStringLiteral("reef") << QStringLiteral("ras");
    }
    void aKeystroke() {
        QFETCH(QString, before);
        QFETCH(QString, after);
        GROWTH_VERIFY(growth::measure(2000,
                                      [&](int n) {
                                          const QList<DiveListItem> dives = growthDives(n);
                                          std::shared_ptr<LogbookPageState> state = loadedState(dives);
                                          // The earlier text is set in the first step, so the
                                          // second contains only the change from one text to the
                                          // next.
                                          return growth::Trial{[state, before] { state->setSearchText(before); },
                                                               [state, after] { state->setSearchText(after); },
                                                               [dives, after] { QVERIFY(plainScan(dives, after) >= 0); }};
                                      }),
                      QStringLiteral("a keystroke"));
    }
};

PELARVINDE_TEST(LogbookGrowthTest)
#include "tst_logbookgrowth.moc"
