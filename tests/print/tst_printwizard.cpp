// The print wizard on screen against a fake service: what a refused preferences read leaves
// alone, what a dive or site it was opened from locks, what the dark design offers, the
// photo limit of large logbooks, and the job the run asks for.
#include "fakeservice.h"
#include "printfixture.h"
#include "qmlharness.h"
#include "taskwait.h"
#include "testregistry.h"

#include "api/describefailure.h"
#include "api/httppelarvindeapi.h"
#include "api/media/mediafetchretryable.h"
#include "api/json/jsonfull.h"
#include "features/print/printwizardstate.h"
#include "l10n/uicopy.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QTest>
#include <QThreadPool>

using testing::FakeReply;
using testing::FakeRequest;
using testing::FakeService;

namespace {

QByteArray diveList(int count) {
    QJsonArray items;
    for (int i = 1; i <= count; ++i)
        items.append(QJsonObject{{"id", QStringLiteral("d%1").arg(i)},
                                 {"started_at", QDateTime(QDate(2024, 1, 1), QTime(9, 0), Qt::UTC).addDays(i).toString(Qt::ISODate)},
                                 {"number", i},
                                 {"site_id", "s1"},
                                 {"site_name", "Salt Pier"}});
    return QJsonDocument(QJsonObject{{"items", items}, {"total", count}}).toJson(QJsonDocument::Compact);
}

struct Wizard {
    explicit Wizard(int dives, std::optional<QStringList> diveIds = std::nullopt,
                    std::optional<QStringList> siteIds = std::nullopt,
                    std::chrono::milliseconds jobLimit = std::chrono::seconds(90),
                    std::chrono::milliseconds buildLimit = std::chrono::seconds(90)) {
        fake.start();
        HttpPelarvindeApi::Options options;
        options.baseUrl = fake.baseUrl().toString();
        api = std::make_unique<HttpPelarvindeApi>(QStringLiteral("linux"), nullptr, options);
        fake.route("GET", QStringLiteral("/dives"), FakeReply::json(200, diveList(dives)));
        fake.route("GET", QStringLiteral("/sites/mine"),
                   FakeReply::json(200, R"({"items":[{"id":"s1","name":"Salt Pier"},{"id":"s2","name":"Karpata"}]})"));
        fake.route("GET", QStringLiteral("/me/print-templates"),
                   FakeReply::json(200, R"({"items":[{"id":"reef_folio"},{"id":"night_ledger"}]})"));
        fake.route("GET", QStringLiteral("/me/print-prefs"),
                   FakeReply::json(200, R"({"last_template":"night_ledger","overlay":{"night_ledger":{"paper_mode":"ink_saver","photos":1}}})"));
        fake.route("PUT", QStringLiteral("/me/print-prefs"), [](const FakeRequest &request) {
            return FakeReply::json(200, request.body);
        });
        fake.route("POST", QStringLiteral("/me/print-jobs"), [](const FakeRequest &) {
            Json json = printfixture::snapshot(1, 0, QStringLiteral("night_ledger"));
            return FakeReply::json(201, QByteArray::fromStdString(json.dump()));
        });
        PrintWizardState::Deps deps;
        deps.api = api.get();
        deps.session.accessToken = QStringLiteral("tok");
        deps.session.userId = QStringLiteral("u1");
        deps.session.printLogbook = true;
        deps.diveIds = std::move(diveIds);
        deps.siteIds = std::move(siteIds);
        deps.language = [] { return QStringLiteral("en"); };
        deps.jobTimeLimit = jobLimit;
        deps.buildTimeLimit = buildLimit;
        deps.openPreview = [this](PrintPreviewInput input) -> QCoro::Task<> {
            previews << input;
            co_return;
        };
        state = std::make_unique<PrintWizardState>(std::move(deps));
    }

    // A build a run gave up on still renders on a pool thread; it ends within the test that
    // started it rather than in a later one, while this wizard's objects still exist.
    ~Wizard() {
        if (!waitsForBuilds) return;
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    QQuickItem *show() {
        QQuickItem *page = harness.load(QStringLiteral("PrintWizardPage"),
                                        {{QStringLiteral("state"), QVariant::fromValue(state.get())}});
        testing::await(state->load());
        harness.settle();
        return page;
    }

    void runAndWait() {
        QVERIFY(harness.click(QStringLiteral("print-preview")));
        QTRY_VERIFY_WITH_TIMEOUT(!state->making(), 30'000);
    }

    FakeService fake;
    std::unique_ptr<HttpPelarvindeApi> api;
    std::unique_ptr<PrintWizardState> state;
    QList<PrintPreviewInput> previews;
    bool waitsForBuilds = true;
    testing::QmlHarness harness{QSize(1000, 2400)};
};

} // namespace

class PrintWizardTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The stored choice comes back: the dark design with the ink saver and its options.
    void theStoredChoiceIsShownAndTheDarkDesignHasNoStatisticsSwitch() {
        Wizard w(3);
        QVERIFY(w.show());
        QCOMPARE(w.state->templateId(), QStringLiteral("night_ledger"));
        QVERIFY(w.harness.property(QStringLiteral("print-ink-saver"), "checked").toBool());
        QVERIFY(w.harness.click(QStringLiteral("print-more-options")));
        w.harness.settle();
        QVERIFY(w.harness.isShown(QStringLiteral("print-toc")));
        QVERIFY(!w.harness.isShown(QStringLiteral("print-stats")));
        QVERIFY(w.harness.click(QStringLiteral("print-template-reef_folio")));
        w.harness.settle();
        QVERIFY(w.harness.isShown(QStringLiteral("print-stats")));
        QVERIFY(!w.harness.isShown(QStringLiteral("print-ink-saver")));
        QVERIFY(testing::checkAccessibleNames(w.harness.root()));
    }

    // A refused read shows its error, still lists the logbook, and the run saves nothing
    // over the diver's stored choice.
    void aRefusedPreferencesReadSavesNothingOverThem() {
        Wizard w(3);
        w.fake.route("GET", QStringLiteral("/me/print-prefs"), FakeReply::json(503, R"({"detail":"down"})"));
        QVERIFY(w.show());
        QVERIFY(w.harness.isShown(QStringLiteral("print-error")));
        QVERIFY(!w.harness.text(QStringLiteral("print-error")).isEmpty());
        QVERIFY(w.state->wholeSubtitle().contains(QStringLiteral("3")));
        w.runAndWait();
        QCOMPARE(w.previews.size(), 1);
        QCOMPARE(w.fake.count("PUT", QStringLiteral("/me/print-prefs")), 0);

        // With the preferences read, the run stores the choice before it asks for the job.
        Wizard ok(3);
        QVERIFY(ok.show());
        ok.runAndWait();
        const auto puts = ok.fake.requests("PUT", QStringLiteral("/me/print-prefs"));
        QCOMPARE(puts.size(), 1);
        QVERIFY(puts.first().body.contains("\"last_template\":\"night_ledger\""));
        QVERIFY(puts.first().body.contains("\"paper_mode\":\"ink_saver\""));
    }

    // Opened from one dive: its line is shown, the scope is not offered, the job names it.
    void openedFromADiveAsksForThatDiveOnly() {
        Wizard w(3, QStringList{QStringLiteral("d2")});
        QVERIFY(w.show());
        QVERIFY(w.harness.isShown(QStringLiteral("print-entry-line-0")));
        QVERIFY(!w.harness.isShown(QStringLiteral("print-scope-all")));
        w.runAndWait();
        const auto jobs = w.fake.requests("POST", QStringLiteral("/me/print-jobs"));
        QCOMPARE(jobs.size(), 1);
        const QJsonObject body = QJsonDocument::fromJson(jobs.first().body).object();
        QCOMPARE(body.value(QStringLiteral("dive_ids")).toArray(), QJsonArray({QStringLiteral("d2")}));
        // The sites are the service's to choose: the dive's own.
        QCOMPARE(body.value(QStringLiteral("include_sites")).toBool(), true);
        QVERIFY(!body.contains(QStringLiteral("site_ids")));
        QCOMPARE(w.previews.size(), 1);
        QVERIFY(w.previews.first().pdf.startsWith("%PDF"));
    }

    // A picked selection sends what was ticked, even when all was unticked first.
    void aSelectionSendsWhatWasTicked() {
        Wizard w(3);
        QVERIFY(w.show());
        QVERIFY(w.harness.click(QStringLiteral("print-scope-pick")));
        w.harness.settle();
        QVERIFY(w.harness.click(QStringLiteral("print-select-none-dives")));
        QVERIFY(w.harness.click(QStringLiteral("print-select-none-sites")));
        w.harness.settle();
        QVERIFY(w.harness.click(QStringLiteral("print-select-dive-d3")));
        w.harness.settle();
        w.runAndWait();
        const auto jobs = w.fake.requests("POST", QStringLiteral("/me/print-jobs"));
        QCOMPARE(jobs.size(), 1);
        const QJsonObject body = QJsonDocument::fromJson(jobs.first().body).object();
        QVERIFY2(body.value(QStringLiteral("dive_ids")).toArray() == QJsonArray({QStringLiteral("d3")}), jobs.first().body.constData());
        // Ticking a dive brings its site along.
        QCOMPARE(body.value(QStringLiteral("site_ids")).toArray(), QJsonArray({QStringLiteral("s1")}));
    }

    // Above 80 dives photos are off and a note says why; they can be chosen again.
    void largeLogbooksStartWithoutPhotos() {
        Wizard w(81);
        QVERIFY(w.show());
        QCOMPARE(w.state->photos(), 0);
        QVERIFY(w.harness.isShown(QStringLiteral("print-photos-note")));
        Wizard small(80);
        QVERIFY(small.show());
        QCOMPARE(small.state->photos(), 1);
        QVERIFY(!small.harness.isShown(QStringLiteral("print-photos-note")));
    }

    // A job the service never answers, and a build that does not end in time, fail the run
    // with the unreachable-service text instead of leaving it busy; the page stays ready for
    // another attempt.
    void aRunThatDoesNotEndInTimeFails() {
        using namespace std::chrono_literals;
        const QString expected = describeFailure(TaskTimedOut(), "errPrintCreate");
        Wizard stalled(2, std::nullopt, std::nullopt, 300ms, 90s);
        stalled.fake.route("POST", QStringLiteral("/me/print-jobs"), FakeReply::silent());
        QVERIFY(stalled.show());
        stalled.runAndWait();
        QCOMPARE(stalled.harness.text(QStringLiteral("print-error")), expected);
        QVERIFY(stalled.previews.isEmpty());
        QVERIFY(stalled.harness.property(QStringLiteral("print-preview"), "enabled").toBool());

        Wizard slowBuild(2, std::nullopt, std::nullopt, 90s, 0ms);
        QVERIFY(slowBuild.show());
        slowBuild.runAndWait();
        QCOMPARE(slowBuild.fake.count("POST", QStringLiteral("/me/print-jobs")), 1);
        QCOMPARE(slowBuild.harness.text(QStringLiteral("print-error")), expected);
        QVERIFY(slowBuild.previews.isEmpty());
    }

    // A build given up on that ends only after its wizard is gone is dropped without harm,
    // and the next run prints.
    void aBuildEndingAfterItsWizardWentIsDropped() {
        using namespace std::chrono_literals;
        {
            Wizard gone(2, std::nullopt, std::nullopt, 90s, 0ms);
            gone.waitsForBuilds = false;
            QVERIFY(gone.show());
            gone.runAndWait();
            QVERIFY(!gone.harness.text(QStringLiteral("print-error")).isEmpty());
            QVERIFY(gone.previews.isEmpty());
        }
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();

        Wizard next(2);
        QVERIFY(next.show());
        next.runAndWait();
        QCOMPARE(next.previews.size(), 1);
        QVERIFY(next.previews.first().pdf.startsWith("%PDF"));
    }

    // Each count takes its own singular or plural form, in every language.
    void theScopeCountsTakeTheirNumber() {
        struct Case {
            const char *language;
            int dives;
            const char *whole;
        };
        const Case cases[] = {
            {"en", 1, "1 dive · 2 sites"},  {"en", 3, "3 dives · 2 sites"},
            {"nl", 1, "1 duik · 2 duikstekken"}, {"de", 1, "1 Tauchgang · 2 Tauchplätze"},
            {"fr", 2, "2 plongées · 2 sites"}, {"es", 1, "1 inmersión · 2 puntos de buceo"},
        };
        for (const Case &c : cases) {
            UiCopy::bind(QString::fromLatin1(c.language));
            Wizard w(c.dives);
            QVERIFY(w.show());
            QCOMPARE(w.harness.property(QStringLiteral("print-scope-all"), "subtitle").toString(), QString::fromUtf8(c.whole));
        }
        UiCopy::bind(QStringLiteral("en"));
        Wizard w(3);
        QVERIFY(w.show());
        QVERIFY(w.harness.click(QStringLiteral("print-scope-pick")));
        w.harness.settle();
        QVERIFY(w.harness.click(QStringLiteral("print-select-none-dives")));
        QVERIFY(w.harness.click(QStringLiteral("print-select-none-sites")));
        w.harness.settle();
        QVERIFY(w.harness.click(QStringLiteral("print-select-dive-d3")));
        w.harness.settle();
        QCOMPARE(w.harness.property(QStringLiteral("print-scope-pick"), "subtitle").toString(), QStringLiteral("1 dive · 1 site"));
    }
};

PELARVINDE_TEST(PrintWizardTest)
#include "tst_printwizard.moc"
