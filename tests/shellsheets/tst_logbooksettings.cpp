/*
 * Checks the logbook settings sheet's state object: which numbers may be typed, what each control
 * sends, and how the fields react to a refused save. The tests load stored settings through the
 * fixture, change one control, let the event loop run until `saving()` is false, then compare the
 * last PATCH body and the reload count. The close signal is watched with a spy, since it comes
 * only after a successful save.
 */
#include "l10n/uicopy.h"
#include "sheetsfixture.h"
#include "shell/sheets/logbooksettingssheetstate.h"
#include "testregistry.h"
#include "widgets/feedback/snackbars.h"

#include <QSignalSpy>
#include <QTest>

using testing::FakeReply;
using testing::SheetsFixture;

namespace {

// The number 40 differs from the default of 1, so finding it in the field proves that it was
// loaded.
const QByteArray storedSettings = R"({"first_dive_number":40,"units":"metric","temp_scale":"c"})";

// Gives the latest body only. Before any request it returns an empty string, so a comparison fails
// cleanly instead of reading the last entry of an empty list.
QString patchBody(const SheetsFixture &f) {
    const auto sent = f.fake.requests("PATCH", "/me/logbook");
    return sent.isEmpty() ? QString() : QString::fromUtf8(sent.last().body);
}

} // namespace

class LogbookSettingsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Typing may leave the field empty or hold a whole number from 1 to 9999999, without sign or
    // leading zero; blanks around it are allowed.
    void firstNumberInput_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("empty") << "" << true;
        QTest::newRow("one") << "1" << true;
        QTest::newRow("seven nines") << "9999999" << true;
        QTest::newRow("blanks around") << " 12 " << true;
        QTest::newRow("zero") << "0" << false;
        QTest::newRow("leading zero") << "012" << false;
        QTest::newRow("letter") << "1a" << false;
        QTest::newRow("minus") << "-3" << false;
        QTest::newRow("plus") << "+3" << false;
        QTest::newRow("eighth digit") << "12345678" << false;
        QTest::newRow("decimal") << "1.5" << false;
    }
    void firstNumberInput() {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QCOMPARE(FirstDiveNumberValidator::accepts(text), accepted);
        LogbookSettingsSheetState state(nullptr, {});
        // A known good value goes in first, so a refused text can be seen to leave the field as it
        // was. An accepted text is kept as typed: " 12 " keeps its blanks.
        state.setFirstText(QStringLiteral("5"));
        state.setFirstText(text);
        QCOMPARE(state.firstText(), accepted ? text : QStringLiteral("5"));
    }

    // The fields start from the stored settings; each switch sends only its own value and
    // never reloads the globe; the number sends only itself and reloads once.
    void eachControlSendsOnlyItsValue() {
        SheetsFixture f;
        auto prefs = f.loadedPrefs(storedSettings);
        int reloads = 0;
        LogbookSettingsSheetState state(prefs.get(), [&] { ++reloads; });
        QCOMPARE(state.firstText(), QStringLiteral("40"));
        QVERIFY(!state.imperial());
        QVERIFY(!state.fahrenheit());

        f.fake.route("PATCH", "/me/logbook",
                     FakeReply::json(200, R"({"first_dive_number":40,"units":"imperial","temp_scale":"c"})"));
        state.setImperial(true);
        QVERIFY(state.imperial());
        // The switch moves and saving begins within the call itself, before the service has
        // answered.
        QVERIFY(state.saving());
        QVERIFY(testing::settleUntil([&] { return !state.saving(); }));
        // The whole body is compared, so an extra field sent along would fail here.
        QCOMPARE(patchBody(f), QStringLiteral(R"({"units":"imperial"})"));
        QVERIFY(prefs->imperial());

        f.fake.route("PATCH", "/me/logbook",
                     FakeReply::json(200, R"({"first_dive_number":40,"units":"imperial","temp_scale":"f"})"));
        state.setFahrenheit(true);
        QVERIFY(testing::settleUntil([&] { return !state.saving(); }));
        QCOMPARE(patchBody(f), QStringLiteral(R"({"temp_scale":"f"})"));
        QCOMPARE(reloads, 0);

        f.fake.route("PATCH", "/me/logbook",
                     FakeReply::json(200, R"({"first_dive_number":7,"units":"imperial","temp_scale":"f"})"));
        state.setFirstText(QStringLiteral("7"));
        QSignalSpy closes(&state, &LogbookSettingsSheetState::closeRequested);
        state.submitFirst();
        // Enter fires both the field's done action and its editing end: one request.
        state.submitFirst();
        QVERIFY(testing::settleUntil([&] { return !state.saving(); }));
        // Two switches and one number make three; the second `submitFirst()` added nothing.
        QCOMPARE(f.sent("PATCH", "/me/logbook"), 3);
        QCOMPARE(patchBody(f), QStringLiteral(R"({"first_dive_number":7})"));
        QCOMPARE(reloads, 1);
        QCOMPARE(closes.count(), 0);

        // Saving on close reloads again although the number is still 7, hence two reloads in all.
        // `wait()` only counts a signal that arrives after it is called, so the close has to come
        // later through the event loop.
        state.saveAndClose();
        QVERIFY(closes.wait());
        QCOMPARE(reloads, 2);
        QCOMPARE(prefs->firstDiveNumber(), 7);
    }

    // A refused save shows the failure, keeps the sheet open with the typed number and puts
    // the switches back to what the service keeps.
    void refusedSaveRevertsTheSwitches() {
        SheetsFixture f;
        auto prefs = f.loadedPrefs(storedSettings);
        int reloads = 0;
        LogbookSettingsSheetState state(prefs.get(), [&] { ++reloads; });
        f.fake.route("PATCH", "/me/logbook", FakeReply::json(500, "{}"));
        state.setImperial(true);
        QVERIFY(testing::settleUntil([&] { return !state.saving(); }));
        // The stored units are metric, so the switch falls back from imperial once the refusal is
        // in.
        QVERIFY(!state.imperial());
        QCOMPARE(f.navigator.snackBars()->text(), l10n::t("logbookSettingsFailed"));

        state.setFirstText(QStringLiteral("9"));
        QSignalSpy closes(&state, &LogbookSettingsSheetState::closeRequested);
        state.saveAndClose();
        QVERIFY(testing::settleUntil([&] { return !state.saving(); }));
        // A close that trails the end of the save gets 20 ms to show up before the count is taken
        // as final.
        QTest::qWait(20);
        QCOMPARE(closes.count(), 0);
        QCOMPARE(state.firstText(), QStringLiteral("9"));
        QCOMPARE(reloads, 0);
    }

    // An empty field is refused with a snack bar and sends nothing; without settings every
    // save does nothing and the fields show the defaults.
    void invalidOrMissingSettingsSendNothing() {
        SheetsFixture f;
        auto prefs = f.loadedPrefs(storedSettings);
        LogbookSettingsSheetState state(prefs.get(), {});
        state.setFirstText(QString());
        // Empty is accepted while typing, so the field can be cleared, but it is not valid for
        // saving. The two checks are separate.
        QVERIFY(!state.firstValid());
        state.saveAndClose();
        state.submitFirst();
        QCOMPARE(f.navigator.snackBars()->text(), l10n::t("logbookInvalidNumber"));
        // The refusal comes before any save begins, so there is nothing to wait for.
        QVERIFY(!state.saving());

        LogbookSettingsSheetState bare(nullptr, {});
        QCOMPARE(bare.firstText(), QStringLiteral("1"));
        QVERIFY(!bare.imperial());
        QVERIFY(!bare.fahrenheit());
        // Even explicit values are turned down with false when there are no settings to save them
        // to.
        QCOMPARE(testing::await(bare.save(3, true, std::nullopt)), false);
        QTest::qWait(20);
        // The count covers both state objects, the one with the empty field and the one without
        // settings.
        QCOMPARE(f.sent("PATCH", "/me/logbook"), 0);
    }
};

PELARVINDE_TEST(LogbookSettingsTest)
#include "tst_logbooksettings.moc"
