#include "features/dive_edit/newdivepagestate.h"
#include "qmlharness.h"
#include "sheetfixture.h"
#include "testregistry.h"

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
};

PELARVINDE_TEST(TestNewDivePage)
#include "tst_newdivepage.moc"
