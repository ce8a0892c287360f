#include "l10n/uicopy.h"
#include "logbookfixture.h"
#include "qmlharness.h"
#include "shell/globeselection.h"
#include "shell/logbookscroll.h"
#include "testregistry.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

using testing::FakeReply;
using testing::LogbookFixture;
using testing::QmlHarness;

namespace {

// The page in a window over a state whose first load has ended.
struct LogbookPageView {
    explicit LogbookPageView(int dives, QSize size = QSize(1280, 800))
        : f(dives)
        , harness(size) {
        state = f.makeState();
        root = harness.load(QStringLiteral("LogbookPage"),
                            {{QStringLiteral("state"), QVariant::fromValue(state.get())}});
        harness.settle();
    }
    // Rows the list has built delegates for.
    int builtRows() const {
        auto *list = harness.find(QStringLiteral("logbook-list"));
        const auto content = list->property("contentItem").value<QQuickItem *>();
        int n = 0;
        for (QQuickItem *child : content->childItems())
            if (child->isVisible() && child->height() > 0) ++n;
        return n;
    }

    LogbookFixture f;
    std::unique_ptr<LogbookPageState> state; // outlives the view that binds to it
    QmlHarness harness;
    QQuickItem *root = nullptr;
};

} // namespace

class LogbookPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { UiCopy::bind(QStringLiteral("en")); }

    // Arrows move the selection, Enter opens, Ctrl+F and "/" reach the search, Escape clears it.
    void worksWithTheKeyboard() {
        LogbookPageView v(5);
        QmlHarness &h = v.harness;
        QVERIFY2(v.root, qPrintable(h.error()));
        QVERIFY(h.waitForShown(QStringLiteral("logbook-dive-d00005")));
        QSignalSpy opened(v.state.get(), &LogbookPageState::diveOpenRequested);
        h.find(QStringLiteral("logbook-list"))->forceActiveFocus();
        h.settle();
        QCOMPARE(h.property(QStringLiteral("logbook-list"), "currentIndex").toInt(), 0);
        h.press(Qt::Key_Down);
        h.press(Qt::Key_Down);
        QCOMPARE(h.property(QStringLiteral("logbook-list"), "currentIndex").toInt(), 2);
        h.press(Qt::Key_Return);
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.first().first().toString(), QStringLiteral("d00003")); // newest first
        QCOMPARE(v.state->picked(), QStringLiteral("dive:d00003"));

        h.press(Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(h.focusedKey(), QStringLiteral("logbook-search"));
        h.type(QStringLiteral("logbook-search"), QStringLiteral("#4"));
        QCOMPARE(v.state->searchText(), QStringLiteral("#4"));
        QCOMPARE(v.state->diveRows()->count(), 1);
        h.press(Qt::Key_Escape);
        QCOMPARE(v.state->searchText(), QString());
        QCOMPARE(v.state->diveRows()->count(), 5);
        QCOMPARE(h.focusedKey(), QStringLiteral("logbook-list"));

        h.press(Qt::Key_Slash);
        QCOMPARE(h.focusedKey(), QStringLiteral("logbook-search"));
        QCOMPARE(v.state->searchText(), QString());
    }

    void searchThatMatchesNothingSaysSo() {
        LogbookPageView v(3);
        QmlHarness &h = v.harness;
        QVERIFY(h.type(QStringLiteral("logbook-search"), QStringLiteral("  nowhere ")));
        QVERIFY(h.waitForShown(QStringLiteral("logbook-empty")));
        QCOMPARE(h.text(QStringLiteral("logbook-empty")),
                 l10n::t("logbookNoneFor", {{QStringLiteral("query"), QStringLiteral("nowhere")}}));
        QVERIFY(h.isShown(QStringLiteral("logbook-search-clear")));
        QVERIFY(h.click(QStringLiteral("logbook-search-clear")));
        QCOMPARE(v.state->searchText(), QString());
        QVERIFY(!h.isShown(QStringLiteral("logbook-empty")));
    }

    // A partial load shows its status with a retry; the count badge sits on the selected tab.
    void statusStripAndCounts() {
        LogbookPageView v(0);
        v.f.dives.clear();
        for (int i = 1; i <= 250; ++i)
            v.f.dives << testing::logbookDiveJson(i);
        v.f.failAtOffset = 200;
        v.state->reload();
        QVERIFY(LogbookFixture::waitIdle(*v.state));
        QmlHarness &h = v.harness;
        QVERIFY(h.waitForShown(QStringLiteral("logbook-load-partial")));
        QVERIFY(h.isShown(QStringLiteral("logbook-load-retry")));
        QCOMPARE(h.text(QStringLiteral("logbook-tab-dives-count")), QStringLiteral("250"));
        QVERIFY(!h.isShown(QStringLiteral("logbook-tab-sites-count")));
        v.f.failAtOffset = -1;
        QVERIFY(h.click(QStringLiteral("logbook-load-retry")));
        QVERIFY(h.waitFor([&] { return v.state->dives().size() == 250 && !v.state->loading(); }));
        h.settle();
        QVERIFY(!h.isShown(QStringLiteral("logbook-load-status")));
    }

    void deletingADiveAsksFirst() {
        LogbookPageView v(2);
        v.f.fake.route("DELETE", "/dives/{id}", [&v](const testing::FakeRequest &request) {
            v.f.dives.removeIf(
                [&](const QJsonObject &d) { return d.value("id").toString() == request.params.value("id"); });
            return FakeReply::empty(204);
        });
        QmlHarness &h = v.harness;
        QVERIFY(h.waitForShown(QStringLiteral("logbook-delete-d00001")));
        QVERIFY(h.click(QStringLiteral("logbook-delete-d00001")));
        QVERIFY(h.waitForShown(QStringLiteral("logbook-delete-confirm")));
        QVERIFY(h.click(QStringLiteral("logbook-delete-cancel")));
        QVERIFY(h.waitFor([&] { return !h.isShown(QStringLiteral("logbook-delete-confirm")); }));
        QCOMPARE(v.f.fake.count("DELETE", QStringLiteral("/dives/d00001")), 0);
        QVERIFY(h.click(QStringLiteral("logbook-delete-d00001")));
        QVERIFY(h.waitForShown(QStringLiteral("logbook-delete-yes")));
        QVERIFY(h.click(QStringLiteral("logbook-delete-yes")));
        QVERIFY(h.waitFor([&] { return v.f.fake.count("DELETE", QStringLiteral("/dives/d00001")) == 1; }));
        QVERIFY(h.waitFor([&] { return h.find(QStringLiteral("logbook-dive-d00001")) == nullptr; }));
    }

    // Below 720 px the search folds into a button; at 720 it is laid out in full.
    void compactBelow720_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("compact");
        QTest::newRow("719") << 719 << true;
        QTest::newRow("720") << 720 << false;
    }
    void compactBelow720() {
        QFETCH(int, width);
        QFETCH(bool, compact);
        LogbookPageView v(2, QSize(width, 700));
        QmlHarness &h = v.harness;
        QCOMPARE(h.isShown(QStringLiteral("logbook-search-expand")), compact);
        QCOMPARE(h.isShown(QStringLiteral("logbook-search")), !compact);
        QCOMPARE(v.state->compact(), compact);
        if (compact) {
            QVERIFY(h.click(QStringLiteral("logbook-search-expand")));
            QVERIFY(h.waitForShown(QStringLiteral("logbook-search")));
            QVERIFY(h.isShown(QStringLiteral("logbook-search-collapse")));
        }
    }

    // A long logbook builds rows only around what is in view, also after scrolling.
    void buildsOnlyTheVisibleRows() {
        LogbookPageView v(2000);
        QmlHarness &h = v.harness;
        QVERIFY(h.waitForShown(QStringLiteral("logbook-dive-d02000")));
        QVERIFY2(v.builtRows() < 40, qPrintable(QString::number(v.builtRows())));
        auto *list = h.find(QStringLiteral("logbook-list"));
        QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, 1500), Q_ARG(int, 0));
        h.settle();
        QVERIFY2(v.builtRows() < 40, qPrintable(QString::number(v.builtRows())));
    }

    // The globe's dive is brought into view: a row not built yet by its index, a built
    // one to near the top; the same dive again does not move the list.
    void theListFollowsTheGlobe() {
        LogbookPageView v(300);
        GlobeSelectionController globe;
        v.state->setGlobe(&globe);
        QmlHarness &h = v.harness;
        QVERIFY(h.waitForShown(QStringLiteral("logbook-dive-d00300")));
        auto *list = h.find(QStringLiteral("logbook-list"));
        const auto contentY = [&] {
            return list->property("contentY").toDouble() - list->property("originY").toDouble();
        };
        // The scroll eases out, so a position near the goal is not yet the end of it.
        const auto still = [&] {
            const double before = contentY();
            QTest::qWait(150);
            return contentY() == before;
        };
        globe.highlightDive(QStringLiteral("d00100"), std::nullopt); // row 200, newest first
        QVERIFY(h.waitFor([&] { return contentY() > 100 * 60; }));
        QVERIFY(h.waitFor(still));

        // A row in the middle of the view, built by now.
        int middle = -1;
        QMetaObject::invokeMethod(list, "indexAt", Q_RETURN_ARG(int, middle), Q_ARG(qreal, 10),
                                  Q_ARG(qreal, list->property("contentY").toDouble() + list->height() / 2));
        QVERIFY(middle > 0);
        const LogbookRowModel *rows = v.state->diveRows();
        const QString id = rows->data(rows->index(middle), rows->roleNames().key("dive_id")).toString();
        auto *row = h.find(QStringLiteral("logbook-dive-") + id);
        QVERIFY(row);
        globe.highlightDive(id, std::nullopt);
        QVERIFY(h.waitFor([&] {
            const double top = row->mapToItem(list, QPointF(0, 0)).y();
            return qAbs(top - list->height() * 0.12) < 2;
        }));
        QVERIFY(h.waitFor(still));
        const double settled = contentY();
        globe.highlightDive(id, std::nullopt);
        h.settle();
        QCOMPARE(contentY(), settled);
    }

    // Scrolled while shown on a narrow window, the list folds the globe band; wide, it
    // keeps it open.
    void scrollingReportsTheFold() {
        LogbookScrollCollapse &collapse = LogbookScrollCollapse::instance();
        collapse.reset();
        LogbookPageView v(300, QSize(600, 700));
        QmlHarness &h = v.harness;
        v.state->setShown(true);
        auto *list = h.find(QStringLiteral("logbook-list"));
        list->setProperty("contentY", list->property("originY").toDouble() + 600);
        QVERIFY(h.waitFor([&] { return collapse.value() > 0; }));
        h.window()->resize(1200, 700);
        QVERIFY(h.waitFor([&] { return collapse.value() == 0; }));
    }

    void sitesTabListsTheSites() {
        LogbookPageView v(0);
        v.f.fake.route(
            "GET", "/sites/mine",
            FakeReply::json(200, "{\"items\":[{\"id\":\"s1\",\"name\":\"Blue Hole\",\"region\":\"Dahab\","
                                 "\"dive_count\":3}]}"));
        v.state->reload();
        QVERIFY(LogbookFixture::waitIdle(*v.state));
        QmlHarness &h = v.harness;
        QVERIFY(h.click(QStringLiteral("logbook-tab-sites")));
        QVERIFY(h.waitForShown(QStringLiteral("logbook-site-s1")));
        QCOMPARE(h.text(QStringLiteral("logbook-tab-sites-count")), QStringLiteral("1"));
        QVERIFY(!h.isShown(QStringLiteral("logbook-source")));
    }
};

PELARVINDE_TEST(LogbookPageTest)
#include "tst_logbookpage.moc"
