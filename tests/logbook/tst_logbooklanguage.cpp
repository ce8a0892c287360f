#include "data/systemlocale.h"
#include "l10n/uicopy.h"
#include "logbookfixture.h"
#include "qmlharness.h"
#include "testregistry.h"

#include <QQuickItem>
#include <QTest>

using testing::FakeReply;
using testing::LogbookFixture;
using testing::QmlHarness;

namespace {

// What one text on the page is: the keyed item and the property that shows it.
struct Shown {
    QString key;
    const char *property = "text";
};

// A way into the logbook whose texts the page formats in C++.
struct Scenario {
    const char *name;
    std::function<void(LogbookFixture &)> prepare;
    std::function<void(LogbookPageState &)> open; // after the first load
    QList<Shown> texts;
};

const QList<Scenario> &scenarios() {
    static const QList<Scenario> table{
        {"the dives tab",
         testing::fillShotLogbook,
         {},
         {{"logbook-summary"},
          {"logbook-sort"},
          {"logbook-search", "placeholderText"},
          {"logbook-dive-when-s8"},
          {"logbook-dive-running-s8"},
          {"logbook-group-t:t-da-s7-count"},
          {"logbook-adopt-title-a1"},
          {"logbook-adopt-line-a1"}},
         },
        {"a search that finds nothing",
         [](LogbookFixture &f) {
             for (int i = 1; i <= 3; ++i)
                 f.dives << testing::logbookDiveJson(i);
         },
         [](LogbookPageState &state) { state.setSearchText(QStringLiteral("Atlantis")); },
         {{"logbook-summary"}, {"logbook-empty"}}},
        {"the oldest dives first",
         testing::fillShotLogbook,
         [](LogbookPageState &state) { state.toggleSort(); },
         {{"logbook-sort"}, {"logbook-dive-when-s1"}}},
        {"the sites tab",
         testing::fillShotLogbook,
         [](LogbookPageState &state) { state.setTab(LogbookPageState::sitesTab); },
         // "A–Z" is the same in both languages.
         {{"logbook-summary"}, {"logbook-search", "placeholderText"}, {"logbook-site-subtitle-p1"}}},
        {"an empty logbook", {}, {}, {{"logbook-summary"}, {"logbook-empty"}}},
        {"the tip cards of a new diver",
         [](LogbookFixture &f) { f.spotlightSeen = true; },
         {},
         {{"logbook-tip-title-first-dive"}, {"logbook-tip-title-add-site"}}},
        {"a load that stopped part way",
         [](LogbookFixture &f) {
             for (int i = 1; i <= 250; ++i)
                 f.dives << testing::logbookDiveJson(i);
             f.failAtOffset = LogbookPageState::pageSize;
         },
         {},
         {{"logbook-load-partial"}, {"logbook-summary"}}},
    };
    return table;
}

// As the application switches: the formats of dates and numbers, then the texts.
void switchLanguage(const QString &code) {
    syncSystemLocale(code);
    UiCopy::bind(code);
}

const Scenario &scenarioNamed(const QString &name) {
    for (const Scenario &scenario : scenarios())
        if (QLatin1String(scenario.name) == name) return scenario;
    qFatal("no scenario %s", qPrintable(name));
}

// The page over a state whose first load has ended, opened in the language bound now.
struct OpenPage {
    explicit OpenPage(const Scenario &scenario) {
        if (scenario.prepare) scenario.prepare(f);
        state = f.makeState();
        if (scenario.open) scenario.open(*state);
        root = harness.load(QStringLiteral("LogbookPage"), {{QStringLiteral("state"), QVariant::fromValue(state.get())}});
        harness.settle();
    }
    // The scenario's texts as shown now; a missing item reads as its key in brackets.
    QStringList read(const Scenario &scenario) {
        harness.settle();
        QStringList out;
        for (const Shown &shown : scenario.texts) {
            const QVariant value = harness.property(shown.key, shown.property);
            out << (value.isValid() ? value.toString() : QStringLiteral("[%1]").arg(shown.key));
        }
        return out;
    }

    LogbookFixture f;
    std::unique_ptr<LogbookPageState> state;
    QmlHarness harness;
    QQuickItem *root = nullptr;
};

} // namespace

class LogbookLanguageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { switchLanguage(QStringLiteral("en")); }
    void cleanup() { switchLanguage(QStringLiteral("en")); }

    // With the page open, a switch from English to Dutch shows every text the page
    // formats itself as a page opened in Dutch shows it, without a reload.
    void textsFollowTheLanguage_data() {
        QTest::addColumn<QString>("scenario");
        for (const Scenario &scenario : scenarios())
            QTest::newRow(scenario.name) << QString::fromLatin1(scenario.name);
    }
    void textsFollowTheLanguage() {
        QFETCH(QString, scenario);
        const Scenario &s = scenarioNamed(scenario);
        OpenPage page(s);
        QVERIFY2(page.root, qPrintable(page.harness.error()));
        const QStringList english = page.read(s);
        QVERIFY_ACCESSIBLE_NAMES(page.root);
        const auto loads = page.f.fake.requests("GET", QStringLiteral("/dives")).size();

        switchLanguage(QStringLiteral("nl"));
        const QStringList switched = page.read(s);
        QCOMPARE(page.f.fake.requests("GET", QStringLiteral("/dives")).size(), loads); // no reload

        OpenPage dutch(s);
        QVERIFY2(dutch.root, qPrintable(dutch.harness.error()));
        const QStringList opened = dutch.read(s);
        QVERIFY_ACCESSIBLE_NAMES(dutch.root);
        QStringList problems;
        for (qsizetype i = 0; i < s.texts.size(); ++i) {
            const QString &key = s.texts[i].key;
            if (english[i].isEmpty() || english[i].startsWith(QLatin1Char('[')))
                problems << key + QStringLiteral(" is not shown");
            else if (opened[i] == english[i])
                problems << key + QStringLiteral(" reads the same in both languages: ") + english[i];
            else if (switched[i] != opened[i])
                problems << QStringLiteral("%1 stayed \"%2\", not \"%3\"").arg(key, switched[i], opened[i]);
        }
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("\n"))));
    }
};

PELARVINDE_TEST(LogbookLanguageTest)
#include "tst_logbooklanguage.moc"
