/*
 * Shows the sheets in a real window through their show routines and works them as a user would, by
 * clicks, typing and keys, then checks what is visible and which requests went out. In the sheet
 * tests a SheetsFixture supplies the service, session and navigator, and a QmlHarness hosts that
 * navigator and finds controls by key. A sheet runs as a task whose done flag turns true when its
 * whole flow has ended. Tests wait for that flag before they finish, because hooks and sheets
 * point into their local variables. The copy table's language is shared by all tests and is set
 * back after each.
 */
#include "l10n/uicopy.h"
#include "qmlharness.h"
#include "sheetsfixture.h"
#include "sheettask.h"
#include "shell/account/accountsheetstate.h"
#include "shell/sheets/exportflow.h"
#include "shell/sheets/importflow.h"
#include "shell/sheets/logbooksettingssheetstate.h"
#include "shell/sheets/mediaexportpanelstate.h"
#include "shell/sheets/moresheetstate.h"
#include "testregistry.h"
#include "theme/themecontroller.h"
#include "widgets/feedback/snackbars.h"

#include <QDateTime>
#include <QDir>
#include <QLocale>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>

using testing::FakeReply;
using testing::SheetsFixture;

namespace {

// The counter is taken as a shared pointer by value, so the coroutine keeps it alive for itself.
// The count goes up when the hook is called, since a QCoro task starts running at once.
QCoro::Task<bool> answerWith(std::shared_ptr<int> runs, bool changed) {
    ++*runs;
    co_return changed;
}

// A hook for every screen of another area: counts its runs, answers `changed`.
MoreSheetHooks everyScreen(std::shared_ptr<int> runs, bool changed, int *reloads) {
    // The hooks share ownership of runs but hold reloads as a plain pointer, so that variable has
    // to outlive every sheet opened with them. The sixteen choices here and the sheet's own three
    // rows make up the nineteen keys of allMoreKeys.
    MoreSheetHooks hooks;
    for (MoreChoice choice :
         {MoreChoice::newMedia, MoreChoice::newOperator, MoreChoice::newCategory, MoreChoice::newTrip,
          MoreChoice::inviteBuddy, MoreChoice::buddies, MoreChoice::enterCode, MoreChoice::dashboard,
          MoreChoice::horizon, MoreChoice::spotlight, MoreChoice::stats, MoreChoice::personal,
          MoreChoice::equipment, MoreChoice::printLog, MoreChoice::slideshow, MoreChoice::help})
        hooks.screens[choice] = [runs, changed] { return answerWith(runs, changed); };
    hooks.requestReload = [reloads] { ++*reloads; };
    return hooks;
}

// Counts only the keys it is given; a row that is missing from the list goes unnoticed.
int shownRows(testing::QmlHarness &harness, const QStringList &keys) {
    int n = 0;
    for (const QString &key : keys)
        n += harness.isShown(key) ? 1 : 0;
    return n;
}

// The sheets a test opens through their show routines.
enum class Sheet { more, logbookSettings, exportChooser, importChooser, mediaExport, account };

// Only the logbook settings read prefs, so the other sheets may be opened with a null pointer. For
// the settings the caller keeps ownership and must hold the object until the sheet is done.
testing::PendingSheet openSheet(Sheet sheet, SheetsFixture &f, LogbookPrefs *prefs) {
    switch (sheet) {
    case Sheet::more:
        return testing::startViewTask(showMoreSheet(f.api.get(), f.session, MoreSheetHooks{}));
    case Sheet::logbookSettings:
        return testing::startViewTask(showLogbookSettingsSheet({}, prefs));
    case Sheet::exportChooser:
        return testing::startViewTask(showExportSheet(f.api.get(), f.session));
    case Sheet::importChooser:
        return testing::startViewTask(showImportSheet(f.api.get(), f.session, ImportHooks{}));
    case Sheet::mediaExport:
        return testing::startViewTask(showMediaExportSheet(f.api.get(), f.session));
    case Sheet::account: {
        AccountSheetDeps deps;
        deps.api = f.api.get();
        deps.session = f.session;
        return testing::startViewTask(showAccountSheet(f.navigator, std::move(deps)));
    }
    }
    // Each value of the enum returns above; this line is there for compilers that still see a way
    // past the switch.
    return {};
}

// Whether `text` is `expected` with something in place of each of its `\x01` marks.
bool holdsAround(const QString &text, const QString &expected) {
    // Splitting at the marks leaves the fixed pieces. With "Next: \x01." and the text "Next: May
    // 1." these are "Next: " and "."; the text starts and ends with them, the search begins at 6
    // and finds the dot at 11.
    const QStringList pieces = expected.split(QChar(1));
    if (!text.startsWith(pieces.first()) || !text.endsWith(pieces.last())) return false;
    // Without a mark there is one piece, and starting and ending with it is not enough: "abcabc"
    // does both for "abc". So the whole text must be equal.
    if (pieces.size() == 1) return text == expected;
    qsizetype at = pieces.first().size();
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        // Each piece is looked for after the end of the one before, so the pieces must come in
        // order and cannot overlap. An empty piece, left by a mark at the very end, is found on
        // the spot.
        at = text.indexOf(pieces[i], at);
        if (at < 0) return false;
        at += pieces[i].size();
    }
    return true;
}

// The row counts of 19, 17 and 3 in the more sheet test are taken over this list, so a new row
// needs its key here and new counts there.
const QStringList allMoreKeys{
    "more-horizon",      "more-new-trip",  "more-spotlight",    "more-help",       "more-new-operator",
    "more-new-category", "more-new-media", "more-invite-buddy", "more-buddies",    "more-enter-code",
    "more-dashboard",    "more-stats",     "more-personal",     "more-equipment",  "more-logbook-settings",
    "more-slideshow",    "more-print",     "more-import-open",  "more-export-open"};

} // namespace

// Lets a test table carry the enum in a column. The macro specializes a global template and so has
// to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Sheet)

class SheetViewsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this after each test function and each data row, also after a failed one. A row
    // that stops while Dutch is bound therefore does not pass its language on to the next.
    void cleanup() { UiCopy::bind(QStringLiteral("en")); }

    // Each sheet, opened in English, reads in Dutch once the language switches while it is
    // open: the texts of the copy table and those the sheet's state formats itself (the
    // version line, the next free export, the storage line). Every control it shows has a
    // name a screen reader can say.
    void sheetTextsFollowTheLanguage_data() {
        QTest::addColumn<Sheet>("sheet");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("property");
        QTest::addColumn<QString>("copyKey");
        QTest::addColumn<QStringList>("args");
        const QStringList none;
        QTest::newRow("more row") << Sheet::more << "more-import-open" << QByteArray("title") << "moreImport"
                                  << none;
        // Arguments with an equals sign are exact values that the sheet has to show; here the
        // version and build the fixture is expected to report.
        QTest::newRow("more version line") << Sheet::more << "more-app-version" << QByteArray("text")
                                           << "appVersion" << QStringList{"version=1.2.3", "build=45"};
        QTest::newRow("logbook settings hint") << Sheet::logbookSettings << "logbook-first-number-hint"
                                               << QByteArray("text") << "logbookInvalidNumber" << none;
        QTest::newRow("export chooser box") << Sheet::exportChooser << "more-export-include-media"
                                            << QByteArray("text") << "exportIncludeMedia" << none;
        QTest::newRow("import chooser row")
            << Sheet::importChooser << "more-import" << QByteArray("title") << "moreImportLog" << none;
        // A bare name stands for a value the sheet formats itself. The test does not work out the
        // date, it only checks the copy text around it.
        QTest::newRow("media export next free")
            << Sheet::mediaExport << "media-export-limit" << QByteArray("text") << "mediaExportNextFree"
            << QStringList{"date"};
        QTest::newRow("account storage line")
            << Sheet::account << "account-storage-usage" << QByteArray("text") << "storageUsedOf"
            << QStringList{"used", "limit"};
    }
    void sheetTextsFollowTheLanguage() {
        QFETCH(Sheet, sheet);
        QFETCH(QString, key);
        QFETCH(QByteArray, property);
        QFETCH(QString, copyKey);
        QFETCH(QStringList, args);
        // Bound before the sheet is built, so that the first reading below is the English one.
        UiCopy::bind(QStringLiteral("en"));
        SheetsFixture f;
        f.session.storage = StorageQuota{};
        f.session.storage->usedBytes = 3'000'000;
        f.session.storage->limitBytes = 10'000'000;
        // The next free time lies decades ahead of the fake clock, which keeps the export limited
        // and its line on show. Rows for other sheets set this route too but do not depend on it.
        f.fake.route("GET", "/me/exports/media",
                     FakeReply::json(200, R"({"items":[{"status":"ready","parts":[]}],)"
                                          R"("next_free_at":"2099-01-02T10:00:00Z"})"));
        auto prefs = f.loadedPrefs(R"({"first_dive_number":3,"units":"metric","temp_scale":"c"})");
        testing::QmlHarness harness(QSize(1280, 900));
        QVERIFY2(harness.hostNavigator(&f.navigator), qPrintable(harness.error()));
        auto opened = openSheet(sheet, f, prefs.get());
        QVERIFY(harness.waitForShown(key));

        // Given values stand as they are; a named one is the sheet's own, read around.
        CopyArgs values;
        // "version=1.2.3" splits at position 7 into the name version and the value 1.2.3. "date"
        // has no equals sign, so its value becomes the mark that holdsAround() reads around. Only
        // the first equals sign splits.
        for (const QString &arg : args) {
            const qsizetype eq = arg.indexOf(QLatin1Char('='));
            values.append({eq < 0 ? arg : arg.left(eq), eq < 0 ? QString(QChar(1)) : arg.mid(eq + 1)});
        }
        // Asks for a language by name instead of using the bound one, so both texts can be worked
        // out at any point of the test.
        const auto expected = [&](const char *language) {
            return UiCopy::translate(QString::fromLatin1(language), copyKey, values);
        };
        // Reads the control anew on each call, which the retrying check after the language switch
        // relies on.
        const auto shown = [&] { return harness.property(key, property.constData()).toString(); };
        QVERIFY2(holdsAround(shown(), expected("en")), qPrintable(shown()));
        QVERIFY_ACCESSIBLE_NAMES(harness.root());
        UiCopy::bind(QStringLiteral("nl"));
        // Retries, because the new texts may reach the control only after events have been
        // handled.
        QTRY_VERIFY2(holdsAround(shown(), expected("nl")), qPrintable(shown()));
        // Guards against a text that fits both languages. A row added to the table therefore needs
        // a copy key whose English and Dutch texts differ.
        QVERIFY(!holdsAround(shown(), expected("en")));

        // The sheet's task still uses the fixture and prefs, so it has to end before they go out
        // of scope.
        f.navigator.closeAll();
        QVERIFY(harness.waitFor([&] { return *opened.done; }));
    }

    // The account sheet's opener starts its loads: the name the service keeps replaces the
    // one the session had.
    void theAccountSheetLoadsWhenItOpens() {
        SheetsFixture f;
        f.session.firstName = QStringLiteral("Ana");
        f.fake.route("GET", "/me/profile",
                     FakeReply::json(200, R"({"first_name":"Marit","last_name":"Zee"})"));
        testing::QmlHarness harness(QSize(1280, 900));
        QVERIFY2(harness.hostNavigator(&f.navigator), qPrintable(harness.error()));
        auto opened = openSheet(Sheet::account, f, nullptr);
        QVERIFY(harness.waitForShown(QStringLiteral("account-first-name")));
        // The sheet can be on show before the profile has answered, so this waits for Ana to give
        // way to Marit. Once that has happened the last name can be compared directly, as it comes
        // in the same reply.
        QTRY_COMPARE(harness.text(QStringLiteral("account-first-name")), QStringLiteral("Marit"));
        QCOMPARE(harness.text(QStringLiteral("account-last-name")), QStringLiteral("Zee"));
        QVERIFY(harness.click(QStringLiteral("account-close")));
        QVERIFY(harness.waitFor([&] { return *opened.done; }));
    }

    // The field refuses a leading zero, letters and an eighth digit as they are typed; an
    // empty field shows its error; the save button saves, reloads and closes.
    void logbookSettingsFieldFiltersTyping() {
        SheetsFixture f;
        auto prefs = f.loadedPrefs(R"({"first_dive_number":1,"units":"metric","temp_scale":"c"})");
        testing::QmlHarness harness(QSize(900, 700));
        QVERIFY2(harness.hostNavigator(&f.navigator), qPrintable(harness.error()));
        int reloads = 0;
        auto shown = testing::startViewTask(showLogbookSettingsSheet([&] { ++reloads; }, prefs.get()));
        QVERIFY(harness.waitForShown(QStringLiteral("logbook-first-number")));
        QQuickItem *field = harness.find(QStringLiteral("logbook-first-number"));
        // The field starts with the stored 1. Left there, it would stand among the typed
        // characters and use up one of the seven digits.
        field->setProperty("text", QString());
        // The 0 is refused because it would lead, the a and the dash are no digits, 1 to 7 go in,
        // and the 8 would be the eighth digit. What remains is 1234567, which the hint accepts as
        // valid.
        QVERIFY(harness.type(QStringLiteral("logbook-first-number"), QStringLiteral("0a-12345678")));
        QCOMPARE(harness.text(QStringLiteral("logbook-first-number")), QStringLiteral("1234567"));
        QCOMPARE(harness.property(QStringLiteral("logbook-first-number-hint"), "invalid").toBool(), false);

        // The reply repeats the number just typed. The route has to be there before the save
        // button is pressed, since that press sends the request.
        f.fake.route(
            "PATCH", "/me/logbook",
            FakeReply::json(200, R"({"first_dive_number":1234567,"units":"metric","temp_scale":"c"})"));
        QVERIFY(harness.click(QStringLiteral("logbook-settings-save")));
        QVERIFY(harness.waitFor([&] { return *shown.done; }));
        QCOMPARE(f.sent("PATCH", "/me/logbook"), 1);
        QCOMPARE(reloads, 1);
    }

    // Both feature switches show nineteen rows, none seventeen; rows whose screen is not
    // there are hidden. Dismissing runs nothing; the logbook settings reload whatever
    // happened, the other screens only when they changed something.
    void moreSheetRowsAndWhatFollows() {
        SheetsFixture f;
        testing::QmlHarness harness(QSize(1280, 1000));
        QVERIFY2(harness.hostNavigator(&f.navigator), qPrintable(harness.error()));
        // One counter of runs and one of reloads serve all four openings below, so the expected
        // numbers are running totals and not counts per opening.
        auto runs = std::make_shared<int>(0);
        int reloads = 0;

        f.session.printLogbook = true;
        f.session.diveValidation = true;
        auto opened =
            testing::startViewTask(showMoreSheet(f.api.get(), f.session, everyScreen(runs, false, &reloads)));
        QVERIFY(harness.waitForShown(QStringLiteral("more-horizon")));
        QCOMPARE(shownRows(harness, allMoreKeys), 19);
        QVERIFY(harness.text(QStringLiteral("more-app-version")).contains(QStringLiteral("1.2.3")));
        QVERIFY(harness.click(QStringLiteral("more-close")));
        QVERIFY(harness.waitFor([&] { return *opened.done; }));
        QCOMPARE(*runs, 0);
        QCOMPARE(reloads, 0);

        // A fresh opening with the switches off; the sheet that was open before has already ended.
        f.session.printLogbook = false;
        f.session.diveValidation = false;
        f.session.emailVerified = false;
        opened =
            testing::startViewTask(showMoreSheet(f.api.get(), f.session, everyScreen(runs, false, &reloads)));
        QVERIFY(harness.waitForShown(QStringLiteral("more-horizon")));
        QCOMPARE(shownRows(harness, allMoreKeys), 17);
        // Without a verified address the invite row says why and does nothing.
        QVERIFY(harness.click(QStringLiteral("more-invite-buddy")));
        // A press that led somewhere would have ended the sheet, so after a short wait it must
        // still be open. The run count of 1 further down, which belongs to the statistics screen,
        // confirms that the invite hook was not called.
        QTest::qWait(50);
        QVERIFY(!*opened.done);
        QVERIFY(harness.click(QStringLiteral("more-stats")));
        QVERIFY(harness.waitFor([&] { return *opened.done; }));
        QCOMPARE(*runs, 1);
        // The screen ran but answered that nothing had changed, so there is no reload.
        QCOMPARE(reloads, 0);

        // Same hooks, now answering that something changed; that alone brings the first reload.
        opened =
            testing::startViewTask(showMoreSheet(f.api.get(), f.session, everyScreen(runs, true, &reloads)));
        QVERIFY(harness.waitForShown(QStringLiteral("more-new-trip")));
        QVERIFY(harness.click(QStringLiteral("more-new-trip")));
        QVERIFY(harness.waitFor([&] { return *opened.done; }));
        QCOMPARE(reloads, 1);

        // Only the sheet's own rows when no other screen is there.
        MoreSheetHooks none;
        // Only the reload request is set and no screens, so three rows remain: logbook settings,
        // import and export.
        none.requestReload = [&] { ++reloads; };
        opened = testing::startViewTask(showMoreSheet(f.api.get(), f.session, none));
        QVERIFY(harness.waitForShown(QStringLiteral("more-logbook-settings")));
        QCOMPARE(shownRows(harness, allMoreKeys), 3);
        QVERIFY(harness.click(QStringLiteral("more-logbook-settings")));
        // The settings open as a second sheet within the same flow. It is closed without saving,
        // yet the flow still asks for a reload, which brings the total to 2.
        QVERIFY(harness.waitForShown(QStringLiteral("logbook-settings-close")));
        QVERIFY(harness.click(QStringLiteral("logbook-settings-close")));
        QVERIFY(harness.waitFor([&] { return *opened.done; }));
        QCOMPARE(reloads, 2);
    }

    // A press anywhere on the theme row switches the theme, Enter on the row too; the row
    // says which theme is in effect and its toggle what a press does.
    void theThemeRowSwitchesTheTheme() {
        SheetsFixture f;
        testing::QmlHarness harness(QSize(1280, 1000));
        QVERIFY2(harness.hostNavigator(&f.navigator), qPrintable(harness.error()));
        // Starts from a known theme, so that the expected texts do not depend on the system the
        // test runs on.
        harness.theme().setMode(ThemeController::Mode::Light);
        auto opened = testing::startViewTask(showMoreSheet(f.api.get(), f.session, MoreSheetHooks()));
        QVERIFY(harness.waitForShown(QStringLiteral("more-theme")));
        QCOMPARE(harness.text(QStringLiteral("more-theme-now")), UiCopy::t(QStringLiteral("lightMode")));
        QCOMPARE(testing::nameAScreenReaderHears(harness.find(QStringLiteral("theme-toggle"))),
                 UiCopy::t(QStringLiteral("themeSwitchToDark")));
        // Presses the text inside the row and not the toggle, to show that the row itself takes
        // the press.
        QVERIFY(harness.click(QStringLiteral("more-theme-now")));
        QVERIFY(harness.waitFor([&] { return harness.theme().isDark(); }));
        QCOMPARE(harness.text(QStringLiteral("more-theme-now")), UiCopy::t(QStringLiteral("darkMode")));
        QCOMPARE(testing::nameAScreenReaderHears(harness.find(QStringLiteral("theme-toggle"))),
                 UiCopy::t(QStringLiteral("themeSwitchToLight")));
        // The row needs the keyboard focus first, or the Return key would go to another control.
        harness.find(QStringLiteral("more-theme"))->forceActiveFocus(Qt::TabFocusReason);
        harness.press(Qt::Key_Return);
        QVERIFY(harness.waitFor([&] { return !harness.theme().isDark(); }));
        // The toggle itself still switches, once a press.
        QVERIFY(harness.click(QStringLiteral("theme-toggle")));
        // The theme was light before this press. If the toggle and the row both acted on it, the
        // theme would flip twice and end up light again.
        QVERIFY(harness.waitFor([&] { return harness.theme().isDark(); }));
        QVERIFY(harness.click(QStringLiteral("more-close")));
        QVERIFY(harness.waitFor([&] { return *opened.done; }));
    }

    // Version and build are trimmed before they are compared. A build that is empty or equal to
    // the version is left out of the label, and a blank version gives an empty label even when
    // there is a build.
    void versionLabels_data() {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("build");
        QTest::addColumn<QString>("label");
        QTest::newRow("build differs")
            << "1.4.0"
            << " 77 " << l10n::t("appVersion", {{"version", "1.4.0"}, {"build", "77"}});
        QTest::newRow("build equal") << "1.4.0"
                                     << "1.4.0" << l10n::t("appVersionShort", {{"version", "1.4.0"}});
        QTest::newRow("no build") << " 1.4.0 "
                                  << "" << l10n::t("appVersionShort", {{"version", "1.4.0"}});
        QTest::newRow("blank version") << "  "
                                       << "77"
                                       << "";
    }
    void versionLabels() {
        QFETCH(QString, version);
        QFETCH(QString, build);
        QFETCH(QString, label);
        QCOMPARE(MoreSheetState::appVersionLabel(version, build), label);
    }

    // The archive with the media box ticked saves the archive, then opens the media export
    // sheet, which starts an export at once; the next opening has the box clear again, and
    // the media row opens the sheet without starting one.
    void exportChooserRunsTheChosenExports() {
        SheetsFixture f;
        QTemporaryDir dir;
        testing::QmlHarness harness(QSize(1280, 900));
        QVERIFY2(harness.hostNavigator(&f.navigator), qPrintable(harness.error()));
        // The three routes match the steps of the flow: the archive download, the listing when the
        // media sheet opens, and the start. The listing stays empty after the start, so the second
        // opening finds no job either.
        f.fake.route("GET", "/me/export", FakeReply::text(200, "PK-zip", "application/zip"));
        f.fake.route("GET", "/me/exports/media", FakeReply::json(200, R"({"items":[]})"));
        f.fake.route("POST", "/me/exports/media", FakeReply::json(202, R"({"status":"queued"})"));
        // The save dialog is cancelled: the media export follows all the same.
        auto flow = testing::startViewTask(showExportSheet(f.api.get(), f.session));
        QVERIFY(harness.waitForShown(QStringLiteral("more-export-include-media")));
        QVERIFY(harness.click(QStringLiteral("more-export-include-media")));
        QVERIFY(harness.click(QStringLiteral("more-export")));
        QVERIFY(harness.waitForShown(QStringLiteral("media-export-panel")));
        // The three requests are the archive, the listing and the start. Waiting for them makes
        // sure the start has gone out before it is counted.
        QVERIFY(f.fake.waitForRequests(3));
        QCOMPARE(f.sent("POST", "/me/exports/media"), 1);
        QCOMPARE(f.platform.fileDialogs.saveAsked.size(), 1);
        QVERIFY(harness.click(QStringLiteral("media-export-close")));
        QVERIFY(harness.waitFor([&] { return *flow.done; }));

        flow = testing::startViewTask(showExportSheet(f.api.get(), f.session));
        QVERIFY(harness.waitForShown(QStringLiteral("more-export-include-media")));
        // The tick from the first opening must not carry over, or a plain archive export would
        // start a media export too.
        QCOMPARE(harness.property(QStringLiteral("more-export-include-media"), "checked").toBool(), false);
        QVERIFY(harness.click(QStringLiteral("more-export-media")));
        QVERIFY(harness.waitForShown(QStringLiteral("media-export-none")));
        QVERIFY(harness.property(QStringLiteral("media-export-start"), "enabled").toBool());
        // Still the one POST from the first flow: opening the sheet through the media row sends
        // none. The press on the start button below makes it two.
        QCOMPARE(f.sent("POST", "/me/exports/media"), 1);
        QVERIFY(harness.click(QStringLiteral("media-export-start")));
        QVERIFY(harness.waitFor([&] { return f.sent("POST", "/me/exports/media") == 2; }));
        QVERIFY(harness.click(QStringLiteral("media-export-close")));
        QVERIFY(harness.waitFor([&] { return *flow.done; }));
    }

    // A start that the limit refuses without naming a time counts from now: the next free
    // line shows today, the start stays disabled and no error shows.
    void aLimitWithoutATimeHoldsTheStart() {
        SheetsFixture f;
        testing::QmlHarness harness(QSize(1280, 900));
        QVERIFY2(harness.hostNavigator(&f.navigator), qPrintable(harness.error()));
        f.fake.route("GET", "/me/exports/media", FakeReply::json(200, R"({"items":[]})"));
        f.fake.route("POST", "/me/exports/media", FakeReply::json(429, R"({"detail":"later"})"));
        // The last argument asks for a start as soon as the sheet has listed, so the refusal comes
        // without a press.
        auto sheet = testing::startViewTask(showMediaExportSheet(f.api.get(), f.session, true));
        QVERIFY(harness.waitForShown(QStringLiteral("media-export-limit")));
        // While the button is busy the answer is still being handled; a check for "disabled" at
        // that point would say nothing about the limit.
        QVERIFY(harness.waitFor([&] { return !harness.property(QStringLiteral("media-export-start"), "busy").toBool(); }));
        // Taken from the fake clock and in the local time zone, so the expected day is the day the
        // sheet shows wherever the test runs.
        const QDate today = QDateTime::fromMSecsSinceEpoch(f.platform.clock.nowMs()).date();
        QCOMPARE(harness.property(QStringLiteral("media-export-limit"), "text").toString(),
                 l10n::t("mediaExportNextFree",
                         {{"date", QLocale(QLocale::English).toString(today, QStringLiteral("MMMM d, yyyy"))}}));
        QVERIFY(!harness.property(QStringLiteral("media-export-start"), "enabled").toBool());
        QVERIFY(!harness.isShown(QStringLiteral("media-export-error")));
        QVERIFY(!harness.isShown(QStringLiteral("media-export-retry")));
        // A limit with a named time ends when the clock reaches it. Without one the start stays
        // held even a minute after the moment that the line was counted from.
        f.platform.clock.advanceSecs(60);
        QVERIFY(!harness.property(QStringLiteral("media-export-start"), "enabled").toBool());
        QVERIFY(harness.click(QStringLiteral("media-export-close")));
        QVERIFY(harness.waitFor([&] { return *sheet.done; }));
    }

    // The import chooser hides the dive-computer row until that import is there; the
    // logbook row runs the file import, whose full-storage message carries its key.
    void importChooserRunsTheFileImport() {
        SheetsFixture f;
        QTemporaryDir dir;
        // The extension is in capitals on purpose: the request body is later searched for "uddf",
        // and that search tells capitals from small letters.
        const QString path = dir.filePath(QStringLiteral("log.UDDF"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<dives/>");
        // Closing writes the buffered bytes to disk, so the import finds the full content when it
        // opens the path itself.
        file.close();
        testing::QmlHarness harness(QSize(1280, 900));
        QVERIFY2(harness.hostNavigator(&f.navigator), qPrintable(harness.error()));
        // One dive is offered, which gives pickFirst() the entry it needs. The import then reports
        // full storage with no dive created and one left out.
        f.fake.route("POST", "/imports/preview",
                     FakeReply::json(200, R"([{"index":0,"started_at":"2025-05-01T10:00:00Z"}])"));
        f.fake.route(
            "POST", "/imports",
            FakeReply::json(
                201,
                R"({"status":"done","stats":{"storage_full":true,"dives_created":0,"dives_storage_full":1}})"));
        ImportHooks hooks;
        // The lambda passes the work on to a static coroutine, so the running task does not depend
        // on the lambda object.
        hooks.pickCandidates =
            [](QList<ImportCandidate> candidates) -> QCoro::Task<std::optional<QList<ImportPick>>> {
            return pickFirst(candidates);
        };
        // Queued before the row is pressed, as the file dialog takes its answer from this list.
        f.platform.fileDialogs.nextOpen << QStringList{path};
        auto flow = testing::startViewTask(showImportSheet(f.api.get(), f.session, hooks));
        QVERIFY(harness.waitForShown(QStringLiteral("more-import")));
        QVERIFY(!harness.isShown(QStringLiteral("more-import-computer")));
        QVERIFY(harness.click(QStringLiteral("more-import")));
        QVERIFY(harness.waitFor([&] { return *flow.done; }));
        QVERIFY(f.fake.requests("POST", "/imports").first().body.contains("uddf"));
        QVERIFY(harness.waitForShown(QStringLiteral("import-storage-full")));
        // The flow has ended and the navigator holds no sheet, while the message is still shown;
        // it does not need an open sheet to stand in.
        QCOMPARE(f.navigator.depth(), 0);
    }

private:
    // The list is taken by value, so the coroutine owns its copy while it runs. It must not be
    // empty, because first() needs an entry.
    static QCoro::Task<std::optional<QList<ImportPick>>> pickFirst(QList<ImportCandidate> candidates) {
        co_return QList<ImportPick>{ImportPick{candidates.first().index, false}};
    }
};

PELARVINDE_TEST(SheetViewsTest)
#include "tst_sheetviews.moc"
