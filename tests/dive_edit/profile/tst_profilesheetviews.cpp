/*
 * Loads the QML sheets for dive profiles and validations in a test window and checks that they
 * work together with their C++ state objects. A test builds a state, hands it to the named QML
 * component as a property, then acts on items found by object name and checks both the item texts
 * and the state. Service calls are answered by the fixture's fake API, so its routes have to be
 * set before a state asks for them. The last test also brings up five views in four window
 * variants and can save each as a picture.
 */
#include "features/dive_edit/profile/chart/profilechartitem.h"
#include "features/dive_edit/profile/profiletablestate.h"
#include "features/dive_edit/profile/viewer/profileviewerstate.h"
#include "features/dive_edit/signing/confirmvalidationstate.h"
#include "features/dive_edit/signing/pastevalidationstate.h"
#include "features/dive_edit/signing/validaterequeststate.h"
#include "l10n/uicopy.h"
#include "platform/detached.h"
#include "l10n/uicopy.h"
#include "qmlharness.h"
#include "sheetfixture.h"
#include "testregistry.h"
#include "theme/themecontroller.h"

#include <QDir>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

using testing::FakeReply;
using testing::QmlHarness;
using testing::SheetFixture;

namespace {

// Builds a made-up dive of 46 samples, one a minute from 0 to 2700 s. The same phase gives the
// same depths, while another phase shifts the small ripple, so two profiles placed side by side
// differ slightly.
DiveProfile viewsProfile(const QString &label, double phase) {
    DiveProfile p;
    p.diveId = QStringLiteral("d1");
    p.label = label;
    for (int i = 0; i <= 45; ++i) {
        // Dividing by 45.0 keeps the fraction a double; an integer division would give 0 for every
        // sample but the last.
        const double f = i / 45.0;
        // The first and last samples are forced to the surface. Between them the offset of 4
        // outweighs the ripple of at most 2, so depths stay above 0 and below 28 m. Temperature
        // then falls with depth, and pressure drops evenly from 200 to 70.
        const double depth =
            i == 0 || i == 45 ? 0 : 4 + 22 * std::sin(f * 3.14159) + 2 * std::sin(i * 0.7 + phase);
        p.points << DiveProfilePoint{qint64(i * 60), depth, 27.0 - depth * 0.2, 200.0 - 130 * f};
    }
    // 1500 s is also the time of sample 25 (25 * 60), so picking that time selects a sample that
    // has an event.
    p.events << DiveProfileEvent{1500, QStringLiteral("gaschange"), QStringLiteral("EAN32")};
    return p;
}

// With PELARVINDE_SHOTS set to a folder, each view is also saved there as a picture to
// look at (light and dark, large and small windows).
void saveShot(QmlHarness &h, const QString &name) {
    // Without the variable nothing is written, and the views are still loaded and checked by the
    // caller.
    const QString folder = qEnvironmentVariable("PELARVINDE_SHOTS");
    if (folder.isEmpty()) return;
    QDir().mkpath(folder);
    // Runs the event loop for a moment so that pending bindings and frames are handled before the
    // window is grabbed.
    QTest::qWait(50);
    // The name is the whole identity of a picture: saving under a name used before replaces the
    // earlier file.
    h.grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// One window setup for viewsRender. The suffix ends the picture's file name, so it has to differ
// between variants or their pictures would overwrite each other.
struct ShotVariant {
    QSize size;
    bool dark;
    QString suffix;
};

const QList<ShotVariant> kShotVariants{{QSize(1200, 900), false, QStringLiteral("large-light")},
                                       {QSize(1200, 900), true, QStringLiteral("large-dark")},
                                       {QSize(560, 700), false, QStringLiteral("small-light")},
                                       {QSize(560, 700), true, QStringLiteral("small-dark")}};

} // namespace

// In these tests the state is declared before the harness. Locals are destroyed in reverse order,
// so the window and its QML go first and never hold a pointer to a state that is already gone.
class ProfileSheetViewsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before each test. The C locale fixes the decimal point, so texts such as "10.3" do not
    // depend on the machine's settings.
    void init() { QLocale::setDefault(QLocale::c()); }

    // The viewer drives its state from the keyboard alone: Tab to the chart, arrows to
    // step, and the sample card follows.
    void viewerStepsByKeyboard() {
        SheetFixture f;
        DiveProfileViewerState::Options options;
        // Two profiles are given, the second without a label, so the viewer has something to
        // switch to and to compare with.
        options.profiles = {viewsProfile(QStringLiteral("Perdix"), 0), viewsProfile(QString(), 1.3)};
        options.professional = true;
        options.title = QStringLiteral("Blue Hole");
        DiveProfileViewerState state(f.api.get(), f.session, options);
        QmlHarness h(QSize(1200, 900));
        QVERIFY2(h.load(QStringLiteral("DiveProfileViewer"),
                        {{QStringLiteral("viewerState"), QVariant::fromValue(&state)}}),
                 qPrintable(h.error()));
        QVERIFY(h.isShown(QStringLiteral("dive-profile-sample-hint")));
        QVERIFY(h.isShown(QStringLiteral("dive-profile-tissue")));
        QVERIFY(h.isShown(QStringLiteral("dive-profile-segment-1")));
        auto *chart = qobject_cast<ProfileChartItem *>(h.find(QStringLiteral("dive-profile-chart")));
        QVERIFY(chart);
        // Key presses reach the item with active focus, so the chart is given it directly before
        // the first arrow.
        chart->forceActiveFocus();
        h.press(Qt::Key_Right);
        h.press(Qt::Key_Right);
        // Samples are 60 s apart and nothing was selected before, so the first press lands on the
        // sample at 0 and the second on the one at 60.
        QCOMPARE(state.selectedTime(), std::optional<qint64>(60));
        QVERIFY(h.waitForShown(QStringLiteral("dive-profile-sample-time")));
        QCOMPARE(h.property(QStringLiteral("dive-profile-sample-time"), "objectName").toString(),
                 QStringLiteral("dive-profile-sample-time"));
        h.press(Qt::Key_End);
        // The last sample is number 45, at 45 * 60 = 2700 s.
        QCOMPARE(state.selectedTime(), std::optional<qint64>(2700));
        QVERIFY(h.click(QStringLiteral("dive-profile-tissue")));
        QVERIFY(state.showTissue());
        QVERIFY(h.click(QStringLiteral("dive-profile-compare")));
        QVERIFY(state.compare());
        // Comparing takes the tissue switch away, even though the tissue view was turned on just
        // before.
        QVERIFY(!h.isShown(QStringLiteral("dive-profile-tissue")));
    }

    // Follows one edit from the typed key through the table state to the applied profile.
    void tableEditsOneCell() {
        DiveProfile p;
        p.points << DiveProfilePoint{0, 0, std::nullopt, std::nullopt}
                 << DiveProfilePoint{60, 10.26, 24.0, 190.0};
        DiveProfileTableState table(p, false, false, false);
        QmlHarness h(QSize(900, 700));
        QVERIFY2(h.load(QStringLiteral("DiveProfileTableSheet"),
                        {{QStringLiteral("tableState"), QVariant::fromValue(&table)}}),
                 qPrintable(h.error()));
        QVERIFY(h.waitForShown(QStringLiteral("dive-profile-table-cell-1-1")));
        // The stored depth 10.26 is shown with one decimal.
        QCOMPARE(h.text(QStringLiteral("dive-profile-table-cell-1-1")), QStringLiteral("10.3"));
        // Typing adds to the text already in the cell: "10.3" and "5" make "10.35", not a new
        // value of 5.
        QVERIFY(h.type(QStringLiteral("dive-profile-table-cell-1-1"), QStringLiteral("5")));
        QCOMPARE(table.cell(1, DiveProfileTableState::DepthField), QStringLiteral("10.35"));
        QVERIFY(h.click(QStringLiteral("dive-profile-table-add")));
        QCOMPARE(table.rowCountValue(), 3);
        QSignalSpy applied(&table, &DiveProfileTableState::applied);
        QVERIFY(h.click(QStringLiteral("dive-profile-table-apply")));
        QCOMPARE(applied.size(), 1);
        // The first row was not edited and must come back equal to the stored point, not as a
        // value reread from its rounded text.
        QCOMPARE(applied.first().first().value<DiveProfile>().points[0], p.points[0]);
    }

    // Sends a code the service does not know and checks that its 404 ends up as a readable message
    // in the sheet.
    void codeEntryShowsTheServiceAnswer() {
        SheetFixture f;
        f.fake.route("POST", "/validations/scan", FakeReply::json(404, "{\"error\":\"not found\"}"));
        PasteValidationSheetState state(f.api.get(), f.session);
        QmlHarness h(QSize(700, 600));
        QVERIFY2(h.load(QStringLiteral("PasteValidationSheet"),
                        {{QStringLiteral("pasteState"), QVariant::fromValue(&state)}}),
                 qPrintable(h.error()));
        QVERIFY(h.type(QStringLiteral("paste-validation-pin"), QStringLiteral("12345678x")));
        // Of the nine characters typed, the state keeps the first six digits as the PIN.
        QCOMPARE(state.pinText(), QStringLiteral("123456"));
        QVERIFY(h.type(QStringLiteral("paste-validation-token"), QStringLiteral("AB12")));
        QVERIFY(h.click(QStringLiteral("paste-validation-submit")));
        // The answer arrives after the click has returned, so the message is waited for, not
        // checked at once.
        QVERIFY(h.waitForShown(QStringLiteral("paste-validation-error")));
        QCOMPARE(h.text(QStringLiteral("paste-validation-error")), l10n::t("errScanUnknown"));
        // A failed check leaves the typed code in place, so it can be corrected without typing it
        // all again.
        QCOMPARE(h.text(QStringLiteral("paste-validation-token")), QStringLiteral("AB12"));
    }

    // Renders every view in both appearances at two sizes; each must come up.
    void viewsRender() {
        SheetFixture f;
        f.fake.route(
            "GET", "/dives/d1/validations",
            FakeReply::json(
                200, "[{\"id\":\"v1\",\"buddy_id\":\"b1\",\"role\":\"buddy\",\"status\":\"requested\"}]"));
        // The path carries the id v1 from the validation list above, so the two answers have to
        // agree on it.
        f.fake.route("GET", "/dives/d1/validations/v1/qr",
                     FakeReply::json(
                         200, "{\"url\":\"https://pelarvinde.example/v/"
                              "LIVE42\",\"pin\":\"482913\",\"live_expires_at\":\"2026-01-01T00:09:30Z\"}"));
        // Both credentials have the role divemaster, the same as the validation confirmed below,
        // so there is a real choice and the picker is shown. With differing roles the wait for it
        // at the end could fail.
        f.fake.route(
            "GET", "/me/professional-credentials",
            FakeReply::json(
                200, "[{\"id\":\"c1\",\"role\":\"divemaster\",\"agency\":\"PADI\",\"member_id\":\"DM-1\"},{"
                     "\"id\":\"c2\",\"role\":\"divemaster\",\"agency\":\"SSI\",\"member_id\":\"DM-2\"}]"));
        // Each view sits in its own block, so its window and state are destroyed before the next
        // view is built. A full run with a folder set gives 4 * 5 = 20 pictures.
        for (const ShotVariant &variant : kShotVariants) {
            {
                DiveProfileViewerState::Options options;
                options.profiles = {viewsProfile(QStringLiteral("Perdix"), 0), viewsProfile(QString(), 1.3)};
                options.professional = true;
                options.title = QStringLiteral("Blue Hole");
                DiveProfileViewerState state(f.api.get(), f.session, options);
                state.setShowTissue(true);
                // The tissue view and a sample are both set before loading, as the item waited for
                // below shows tissue data of a selected sample.
                state.pick(1500);
                QmlHarness h(variant.size, variant.dark);
                QVERIFY2(h.load(QStringLiteral("DiveProfileViewer"),
                                {{QStringLiteral("viewerState"), QVariant::fromValue(&state)}}),
                         qPrintable(h.error()));
                QVERIFY(h.waitForShown(QStringLiteral("dive-profile-sample-tissue")));
                saveShot(h, QStringLiteral("viewer-") + variant.suffix);
            }
            {
                // The first two flags select imperial units and the last one, false, leaves the
                // table editable, so its apply button is there to wait for.
                DiveProfileTableState table(viewsProfile(QStringLiteral("Perdix"), 0), true, true, false);
                QmlHarness h(variant.size, variant.dark);
                QVERIFY2(h.load(QStringLiteral("DiveProfileTableSheet"),
                                {{QStringLiteral("tableState"), QVariant::fromValue(&table)}}),
                         qPrintable(h.error()));
                QVERIFY(h.waitForShown(QStringLiteral("dive-profile-table-apply")));
                saveShot(h, QStringLiteral("table-") + variant.suffix);
            }
            {
                ValidateDiveSheetState::Inputs in;
                in.diveId = QStringLiteral("d1");
                in.buddyId = QStringLiteral("b1");
                in.personName = QStringLiteral("Bo");
                in.email = QStringLiteral("bo@example.org");
                ValidateDiveSheetState state(f.api.get(), f.session, in);
                // What the opener starts as it shows the sheet.
                runDetached(state.open(), "validation request");
                QmlHarness h(variant.size, variant.dark);
                QVERIFY2(h.load(QStringLiteral("ValidateDiveSheet"),
                                {{QStringLiteral("requestState"), QVariant::fromValue(&state)}}),
                         qPrintable(h.error()));
                // The request was started without waiting for it, so the code appears only once
                // the fake answers have come in. The state must stay alive until then.
                QVERIFY(h.waitForShown(QStringLiteral("validation-qr")));
                // The PIN is not shown with the code; it has to be asked for first.
                QVERIFY(h.click(QStringLiteral("validation-show-pin")));
                QVERIFY(h.waitForShown(QStringLiteral("validation-pin")));
                saveShot(h, QStringLiteral("request-") + variant.suffix);
            }
            {
                PasteValidationSheetState state(f.api.get(), f.session);
                state.setCodeText(QStringLiteral("?"));
                // Here the check is awaited before the window exists, so the error is already in
                // the state when the sheet loads and can be tested without waiting.
                testing::await(state.check());
                QmlHarness h(variant.size, variant.dark);
                QVERIFY2(h.load(QStringLiteral("PasteValidationSheet"),
                                {{QStringLiteral("pasteState"), QVariant::fromValue(&state)}}),
                         qPrintable(h.error()));
                QVERIFY(h.isShown(QStringLiteral("paste-validation-error")));
                saveShot(h, QStringLiteral("paste-") + variant.suffix);
            }
            {
                DiveValidation v;
                v.id = QStringLiteral("v1");
                v.role = QStringLiteral("divemaster");
                v.ownerDisplayName = QStringLiteral("Ana");
                v.startedOn = QStringLiteral("2026-01-01");
                v.siteName = QStringLiteral("Blue Hole");
                v.maxDepthM = QStringLiteral("18.2");
                v.durationMin = 48;
                v.operatorName = QStringLiteral("Reef Divers");
                ConfirmValidationSheetState state(f.api.get(), f.session, v);
                // The load is only started here and finishes while the harness waits for the
                // credential picker.
                runDetached(state.loadCredentials(), "professional credentials load");
                QmlHarness h(variant.size, variant.dark);
                QVERIFY2(h.load(QStringLiteral("ConfirmValidationSheet"),
                                {{QStringLiteral("confirmState"), QVariant::fromValue(&state)}}),
                         qPrintable(h.error()));
                QVERIFY(h.waitForShown(QStringLiteral("validation-credential-pick")));
                saveShot(h, QStringLiteral("confirm-") + variant.suffix);
            }
        }
    }
};

// The class uses Q_OBJECT inside a source file, so the moc output has to be included below, after
// the class is complete.
PELARVINDE_TEST(ProfileSheetViewsTest)
#include "tst_profilesheetviews.moc"
