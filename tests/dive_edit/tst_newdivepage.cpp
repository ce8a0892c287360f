#include "features/dive_edit/newdivepagestate.h"
#include "qmlharness.h"
#include "sheetfixture.h"
#include "testregistry.h"

#include <QDir>
#include <QQuickItem>
#include <QTest>

using testing::QmlHarness;
using testing::SheetFixture;

namespace {

DiveEditorServices pageServices(SheetFixture &f) {
    DiveEditorServices s;
    s.api = f.api.get();
    s.engine = &f.outbox;
    s.clock = &f.platform.clock;
    const Session session = f.session;
    s.session = [session] { return session; };
    return s;
}

} // namespace

// The editor's page as the user meets it: its layout by level and its keyboard use.
class TestNewDivePage : public QObject {
    Q_OBJECT
private slots:
    void newDiveShowsItsSlotsByLevel() {
        SheetFixture f;
        NewDivePageState state(pageServices(f), NewDivePageOptions{});
        QmlHarness harness(QSize(900, 700));
        QQuickItem *page = harness.load(QStringLiteral("NewDivePage"),
                                        {{QStringLiteral("state"), QVariant::fromValue(&state)}});
        QVERIFY2(page, qPrintable(harness.error()));
        QVERIFY(harness.find(QStringLiteral("new-dive-page")));
        const auto visible = [&](const char *key) {
            return harness.property(QString::fromLatin1(key), "visible").toBool();
        };
        QVERIFY(visible("dive-slot-place"));
        QVERIFY(!visible("dive-slot-conditions"));
        state.chooseLogLevel(QStringLiteral("advanced"));
        harness.settle();
        QVERIFY(visible("dive-slot-conditions"));
    }

    // Keyboard alone: Tab walks the fields in order, typing reaches the state, Enter in a
    // field saves (here the who-dived question opens, focused), Escape dismisses it.
    void keyboardReachesFieldsAndDialogs() {
        SheetFixture f;
        NewDivePageState state(pageServices(f), NewDivePageOptions{});
        QmlHarness harness(QSize(900, 700));
        QVERIFY2(harness.load(QStringLiteral("NewDivePage"),
                              {{QStringLiteral("state"), QVariant::fromValue(&state)}}),
                 qPrintable(harness.error()));
        state.scheduleHydration();
        QTRY_VERIFY(!state.loading());
        QVERIFY(harness.type(QStringLiteral("dive-site"), QStringLiteral("Reef")));
        QVERIFY(harness.type(QStringLiteral("dive-depth"), QStringLiteral("18")));
        QCOMPARE(state.depth(), QStringLiteral("18"));
        harness.press(Qt::Key_Tab);
        QCOMPARE(harness.focusedKey(), QStringLiteral("dive-duration"));
        harness.press(Qt::Key_4);
        harness.press(Qt::Key_0);
        QCOMPARE(state.minutes(), QStringLiteral("40"));
        harness.press(Qt::Key_Return);
        QTRY_COMPARE(state.dialogKey(), QStringLiteral("dive-who-check"));
        QVERIFY(harness.waitForShown(QStringLiteral("dive-who-solo")));
        QCOMPARE(harness.focusedKey(), QStringLiteral("dive-who-solo"));
        harness.press(Qt::Key_Escape);
        QTRY_COMPARE(state.dialogKey(), QString());
        QVERIFY(!state.saving());
        QCOMPARE(f.fake.count("POST", "/dives"), 0);
    }

    // With PELARVINDE_SHOTS set to a folder, the whole editor at level "advanced" is saved
    // there, light and dark, in a large and a small window, to be looked at.
    void screenshots() {
        const QString folder = qEnvironmentVariable("PELARVINDE_SHOTS");
        if (folder.isEmpty()) QSKIP("no folder for the pictures");
        QDir().mkpath(folder);
        for (const bool dark : {false, true}) {
            for (const QSize size : {QSize(1600, 1000), QSize(900, 700)}) {
                SheetFixture f;
                NewDivePageState state(pageServices(f), NewDivePageOptions{});
                QmlHarness h(size, dark);
                QVERIFY2(h.load(QStringLiteral("NewDivePage"),
                                {{QStringLiteral("state"), QVariant::fromValue(&state)}}),
                         qPrintable(h.error()));
                state.scheduleHydration();
                // The pictures show the settled page: the lists' load bar is gone.
                QTRY_VERIFY(!state.loading() && !state.listsLoading());
                state.chooseLogLevel(QStringLiteral("advanced"));
                h.settle();
                QVERIFY(!h.isShown(QStringLiteral("dive-lists-loading-bar")));
                QVERIFY(
                    h.grab().save(QStringLiteral("%1/editor-%2-%3.png")
                                      .arg(folder, dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                      .arg(size.width())));
            }
        }
    }
};

PELARVINDE_TEST(TestNewDivePage)
#include "tst_newdivepage.moc"
