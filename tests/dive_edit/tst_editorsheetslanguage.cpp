/*
 * Opens editor sheets and dialogs with English bound, switches to Dutch while each is on screen,
 * and expects a text that is already showing to change. A data row names the sheet, the key of the
 * item to read and the Dutch text expected there. From the name, openSheet builds the matching
 * state on the fixture's fake service, and the harness loads the view with that state as a
 * property. The expected texts come from translating straight into "nl", so working them out
 * leaves the bound language alone.
 */
#include "api/json/jsonfull.h"
#include "fakeservice.h"
#include "features/dive_edit/aftersave/adoptinvitestate.h"
#include "features/dive_edit/delete/divedeletestate.h"
#include "features/dive_edit/import/computerimportstate.h"
#include "features/dive_edit/profile/viewer/profileviewerstate.h"
#include "features/dive_edit/signing/confirmvalidationstate.h"
#include "features/dive_edit/signing/validaterequeststate.h"
#include "features/dive_edit/signing/validationcopy.h"
#include "l10n/uicopy.h"
#include "qmlharness.h"
#include "sheetfixture.h"
#include "taskwait.h"
#include "testregistry.h"

#include <QTest>
#include <memory>

using testing::FakeReply;
using testing::QmlHarness;
using testing::SheetFixture;

namespace {

// A sheet or dialog of the editor as its opener leaves it: the view's type, the property
// it takes its state by, and that state.
struct OpenedSheet {
    // The view gets only the raw pointer, so this owner has to outlive the harness that shows it.
    std::unique_ptr<QObject> state;
    QString type;
    QString property;
};

// Replies are routed before the load that needs them, and the returned state keeps using the
// fixture's api, so the fixture must outlive the result. A name that matches no branch ends up at
// the profile viewer.
OpenedSheet openSheet(const QString &which, SheetFixture &f) {
    if (which == QLatin1String("delete")) {
        // These numbers come back in the expected text: count 3 stays "3", and 2,460,000 bytes is
        // 2.46 million, shown as "2.5".
        f.fake.route("GET", "/dives/d1/exclusive-media", FakeReply::json(200, R"({"count":3,"bytes":2460000})"));
        auto state = std::make_unique<DiveDeleteDialogState>(f.api.get(), QStringLiteral("tok"),
                                                             QStringLiteral("Dive 4"), QStringLiteral("d1"));
        testing::await(state->load());
        return {std::move(state), QStringLiteral("DiveDeleteDialog"), QStringLiteral("deleting")};
    }
    if (which == QLatin1String("adopt")) {
        // Only b1 has an accepted invitation, which gives the item dive-adopt-accepted-b1 its text
        // with the name Bo; b2 is listed without one.
        const QList<DiveAdoptInvite> sent{DiveAdoptInvite::fromJson(
            Json::parse(std::string(R"({"id":"a1","buddy_id":"b1","status":"accepted"})")))};
        auto state = std::make_unique<AdoptInviteDialogState>(
            QList<AdoptInviteDialogState::Buddy>{{QStringLiteral("b1"), QStringLiteral("Bo")},
                                                 {QStringLiteral("b2"), QStringLiteral("Dan")}},
            sent, AdoptInviteDialogState::Actions());
        return {std::move(state), QStringLiteral("AdoptInviteDialog"), QStringLiteral("inviteState")};
    }
    if (which == QLatin1String("import")) {
        f.fake.route("GET", "/imports/computers",
                     FakeReply::json(200, R"([{"id":"lingo","label":"Lingo","models":["L1"]}])"));
        ComputerImportSheetState::Services services;
        services.api = f.api.get();
        services.session = f.session;
        auto state = std::make_unique<ComputerImportSheetState>(std::move(services));
        testing::await(state->loadCatalog());
        // The query matches nothing in the one catalogue entry. It is set after the catalogue has
        // loaded, so the empty list is due to the query and not to a missing catalogue.
        state->setQuery(QStringLiteral("qqq"));
        return {std::move(state), QStringLiteral("ComputerImportSheet"), QStringLiteral("importer")};
    }
    if (which == QLatin1String("request")) {
        ValidateDiveSheetState::Inputs inputs;
        inputs.diveId = QStringLiteral("d1");
        inputs.buddyId = QStringLiteral("b1");
        inputs.personName = QStringLiteral("Bo");
        // The data row masks this same address for its expected text, so the two must stay equal.
        inputs.email = QStringLiteral("bo@example.com");
        auto state = std::make_unique<ValidateDiveSheetState>(f.api.get(), f.session, inputs);
        return {std::move(state), QStringLiteral("ValidateDiveSheet"), QStringLiteral("requestState")};
    }
    if (which == QLatin1String("confirm")) {
        DiveValidation validation;
        validation.id = QStringLiteral("v1");
        // The role decides the expected text: "instructor" goes with the copy key
        // validationInstructor.
        validation.role = QStringLiteral("instructor");
        auto state = std::make_unique<ConfirmValidationSheetState>(f.api.get(), f.session, validation);
        return {std::move(state), QStringLiteral("ConfirmValidationSheet"), QStringLiteral("confirmState")};
    }
    // Reached for "viewer", the one row name without a branch of its own.
    DiveProfileViewerState::Options options;
    options.title = QStringLiteral("Blue Hole");
    auto state = std::make_unique<DiveProfileViewerState>(f.api.get(), f.session, options);
    return {std::move(state), QStringLiteral("DiveProfileViewer"), QStringLiteral("viewerState")};
}

} // namespace

// The texts the editor's sheets and dialogs format themselves follow a language switch
// while they are open, and every control a person reaches has a name to hear.
class TestEditorSheetsLanguage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs after each data row, also when a check fails halfway, so Dutch never leaks into the
    // next row or test.
    void cleanup() { UiCopy::bind(QStringLiteral("en")); }

    void textsFollowTheLanguage_data() {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("dutch");
        const QString nl = QStringLiteral("nl");
        QTest::newRow("delete dialog's media box")
            << "delete" << "dive-delete-media"
            << UiCopy::translate(nl, QStringLiteral("deleteDiveAlsoMedia"),
                                 {{QStringLiteral("count"), QStringLiteral("3")},
                                  {QStringLiteral("size"), QStringLiteral("2.5")}});
        QTest::newRow("invitation dialog's accepted buddy")
            << "adopt" << "dive-adopt-accepted-b1"
            << UiCopy::translate(nl, QStringLiteral("adoptAcceptedBy"), {{QStringLiteral("name"), QStringLiteral("Bo")}});
        QTest::newRow("import sheet's empty list")
            << "import" << "computer-import-empty" << UiCopy::translate(nl, QStringLiteral("noBrandsForQuery"));
        // The button is expected to show the masked address, so the expectation goes through
        // maskEmail as well.
        QTest::newRow("request sheet's e-mail button")
            << "request" << "validation-send-email"
            << UiCopy::translate(nl, QStringLiteral("validationSendEmail"),
                                 {{QStringLiteral("email"), maskEmail(QStringLiteral("bo@example.com"))}});
        QTest::newRow("confirm sheet's role")
            << "confirm" << "confirm-validation-fact-role" << UiCopy::translate(nl, QStringLiteral("validationInstructor"));
        QTest::newRow("profile viewer's legend")
            << "viewer" << "dive-profile-legend" << UiCopy::translate(nl, QStringLiteral("profileLegend"));
    }
    void textsFollowTheLanguage() {
        QFETCH(QString, which);
        QFETCH(QString, key);
        QFETCH(QString, dutch);
        // English has to be bound before the state and view are built, so that the first text read
        // is the English one.
        UiCopy::bind(QStringLiteral("en"));
        SheetFixture f;
        // Declared after the fixture and before the harness: destruction runs backwards, so the
        // view goes first, then its state, then the api the state points to.
        OpenedSheet sheet = openSheet(which, f);
        QmlHarness h(QSize(1000, 860));
        QVERIFY2(h.load(sheet.type, {{sheet.property, QVariant::fromValue(sheet.state.get())}}),
                 qPrintable(h.error()));
        QVERIFY(h.waitForShown(key));
        QVERIFY_ACCESSIBLE_NAMES(h.root());
        const QString english = h.text(key);
        // Without this check the last one could pass with no switch at all, for instance if the
        // Dutch text were already showing.
        QVERIFY2(!english.isEmpty() && !english.contains(dutch), qPrintable(english));
        UiCopy::bind(QStringLiteral("nl"));
        // Retries until the view has caught up with the new language. It looks for the Dutch text
        // inside the item's text, so the item may hold more than that.
        QTRY_VERIFY2(h.text(key).contains(dutch), qPrintable(h.text(key)));
    }
};

PELARVINDE_TEST(TestEditorSheetsLanguage)
#include "tst_editorsheetslanguage.moc"
