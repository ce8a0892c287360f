// The dive editor driven by keyboard alone (Tab, typing, Enter, Space) against the local
// service: a dive with two tanks and a kit set is made, closed, reopened and changed, and
// the service holds exactly the change.
#include "../localservice/servicerunner.h"
#include "savecheck.h"
#include "api/accountrequests.h"
#include "api/httppelarvindeapi.h"
#include "api/json/jsonfull.h"
#include "api/records/divedetail.h"
#include "features/dive_edit/editor/newdivepagestate.h"
#include "l10n/uicopy.h"
#include "qmlharness.h"
#include "taskwait.h"
#include "testregistry.h"

#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <cstdio>
#include <memory>

using testing::QmlHarness;

namespace {

// Presses Tab until the keyed control holds the focus; false when it is never reached.
bool keyboardTabTo(QmlHarness &h, const QString &key, int limit = 160) {
    // The focus is tested before each Tab, so a control that already holds it costs no key press.
    // With the default limit there are up to 160 presses and 161 tests, the last one after the
    // loop.
    for (int i = 0; i < limit; ++i) {
        if (h.focusedKey() == key) return true;
        h.press(Qt::Key_Tab);
    }
    return h.focusedKey() == key;
}

// Types into whatever holds the focus, one key press per character.
void keyboardType(QmlHarness &h, const QString &text) {
    // Each character travels as the text of the key event, with no key code and no modifier, so
    // capitals and spaces need no mapping to keys.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, h.window(), Qt::Key_unknown, c, Qt::NoModifier);
}

// Empties the focused text field with End and Backspace.
void keyboardClear(QmlHarness &h, int length) {
    // The cursor goes behind the last character first, because Backspace removes only what stands
    // before it. The length must be at least that of the present text, or its beginning stays in
    // the field.
    h.press(Qt::Key_End);
    for (int i = 0; i < length; ++i)
        h.press(Qt::Key_Backspace);
}

// Waits for the service's answer and returns its JSON instead of the parsed record, so that two
// reads of one dive can be compared key by key.
nlohmann::ordered_json serviceDive(HttpPelarvindeApi &api, const QString &token, const QString &id) {
    const DiveDetail detail = testing::await(api.getDive(token, id));
    return detail.source.get();
}

// An editor page on its own window, loaded as a page opened from the shell is.
struct KeyboardEditor {
    // Members are destroyed in reverse order, so the harness with its page goes before the state
    // the page is bound to. Keep this one declared first.
    std::unique_ptr<NewDivePageState> state;
    std::unique_ptr<QmlHarness> harness;
    // Filled by the saved signal. saveByKeyboard takes a non-empty list as its sign of success, so
    // one editor serves for one save; a second call would succeed at once on the old id.
    QStringList savedIds;
    QStringList dialogs; // every save-check dialog that opened

    // The connections below capture this, so an editor has to stay where it was built and must not
    // be moved.
    KeyboardEditor(const DiveEditorServices &services, NewDivePageOptions options) {
        state = std::make_unique<NewDivePageState>(services, std::move(options));
        QObject::connect(state.get(), &NewDivePageState::saved,
                         [this](const QString &id) { savedIds << id; });
        // Connected before the page loads, so a dialog that opens early is noted too. A change
        // that leaves no check open adds nothing.
        QObject::connect(state->saveCheck(), &EditorQuestion::openChanged, [this] {
            if (!openCheck(*state).isEmpty())
                dialogs << openCheck(*state) + QStringLiteral(": ") + state->saveCheck()->text();
        });
        harness = std::make_unique<QmlHarness>(QSize(1600, 1000));
        harness->load(QStringLiteral("NewDivePage"),
                      {{QStringLiteral("state"), QVariant::fromValue(state.get())}});
        // Loading is asked for only once the page is bound to the state. It goes on after the
        // constructor returns, so callers wait for ready() before pressing keys.
        state->scheduleHydration();
    }
    bool ready() {
        return harness->waitFor([this] { return !state->loading() && !state->listsLoading(); }, 20'000);
    }
    // Saves from the keyboard: Space on the save button, and the answer "solo" to the
    // who-dived question when it comes.
    bool saveByKeyboard() {
        if (!keyboardTabTo(*harness, QStringLiteral("dive-save"))) return false;
        harness->press(Qt::Key_Space);
        // Ends at whichever comes first, the saved dive or the who-dived question. Another dialog
        // satisfies neither, so it runs into the 20 second limit and the save counts as failed.
        const bool settled = harness->waitFor(
            [this] { return !savedIds.isEmpty() || openCheck(*state) == QLatin1String("dive-who-check"); },
            20'000);
        if (!settled) return false;
        if (savedIds.isEmpty()) {
            // The question can be open before its answer has the focus. A Space pressed too soon
            // would go to whatever control holds the focus at that moment.
            if (!harness->waitFor(
                    [this] { return harness->focusedKey() == QLatin1String("dive-who-solo"); })) {
                std::fprintf(stderr, "dialog %s focus %s\n", qPrintable(openCheck(*state)),
                             qPrintable(harness->focusedKey()));
                return false;
            }
            harness->press(Qt::Key_Space);
            if (!harness->waitFor([this] { return !savedIds.isEmpty(); }, 20'000)) {
                std::fprintf(stderr, "not saved; saving %d dialog %s message %s\n", int(state->saving()),
                             qPrintable(openCheck(*state)), qPrintable(state->message()));
                return false;
            }
        }
        // A save that closes the page stays "saving" until the page is gone.
        return true;
    }
};

} // namespace

class EditorKeyboardTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { UiCopy::bind(QStringLiteral("en")); }

    void makeReopenAndChangeByKeyboard() {
        // Declared before the api and the editors, so the service is still there while they are
        // destroyed.
        testing::LocalService service;
        QVERIFY(service.start());
        const QString token = testing::signUp(service, QStringLiteral("keys@example.org"));
        QVERIFY(!token.isEmpty());
        HttpPelarvindeApi::Options apiOptions;
        apiOptions.baseUrl = service.baseUrl();
        HttpPelarvindeApi api(QStringLiteral("linux"), nullptr, apiOptions);

        // The diver's gear and one kit set, made beforehand.
        QStringList gearIds;
        for (const char *name : {"Wing", "Regulator"}) {
            EquipmentFields fields;
            fields.name = QString::fromLatin1(name);
            gearIds << testing::await(api.createEquipment(token, fields)).id;
        }
        const QString setId =
            testing::await(api.createEquipmentSet(token, gearIds, false, QStringLiteral("Travel set"))).id;

        DiveEditorServices services;
        services.api = &api;
        Session session;
        session.accessToken = token;
        session.emailVerified = true;
        // The function holds its own copy of the session, so later changes to the local variable
        // would not reach the editors. The api is passed as a pointer and has to outlive them.
        services.session = [session] { return session; };

        // A new dive, by keyboard alone.
        QString diveId;
        {
            KeyboardEditor editor(services, NewDivePageOptions{});
            QmlHarness &h = *editor.harness;
            QVERIFY(editor.ready());
            QVERIFY(keyboardTabTo(h, QStringLiteral("dive-level-explorer")));
            h.press(Qt::Key_Space);
            // The control keyed dive-level-explorer leads to the professional level here, whatever
            // its key suggests. The test goes on only when the state has changed.
            QTRY_COMPARE(editor.state->logLevel(), QStringLiteral("professional"));
            QVERIFY(keyboardTabTo(h, QStringLiteral("dive-site")));
            keyboardType(h, QStringLiteral("Blue Hole"));
            QVERIFY(keyboardTabTo(h, QStringLiteral("dive-depth")));
            keyboardType(h, QStringLiteral("30"));
            QVERIFY(keyboardTabTo(h, QStringLiteral("dive-duration")));
            keyboardType(h, QStringLiteral("45"));
            // The kit set is chosen by typing its first letter into the closed list.
            QVERIFY(keyboardTabTo(h, QStringLiteral("dive-kit-set")));
            keyboardType(h, QStringLiteral("T"));
            // No gear is picked singly on the page, so this choice is what has to bring the wing
            // and the regulator into the saved dive.
            QTRY_VERIFY(h.property(QStringLiteral("dive-kit-set"), "displayText").toString() ==
                        QStringLiteral("Travel set"));
            // No step here adds a tank: the fields of the second one have to be within reach of
            // Tab by the time the first is filled in.
            const QList<std::pair<const char *, QString>> tankTexts = {
                {"dive-tank-0-size", QStringLiteral("12")},   {"dive-tank-0-start", QStringLiteral("200")},
                {"dive-tank-0-end", QStringLiteral("50")},    {"dive-tank-1-size", QStringLiteral("7")},
                {"dive-tank-1-start", QStringLiteral("200")}, {"dive-tank-1-end", QStringLiteral("120")}};
            for (const auto &[key, text] : tankTexts) {
                QVERIFY2(keyboardTabTo(h, QString::fromLatin1(key)), key);
                keyboardType(h, text);
            }
            // Tab only moves forward and the depth was passed before the tanks, so this also shows
            // that the focus order comes round again.
            QVERIFY(keyboardTabTo(h, QStringLiteral("dive-depth")));
            QVERIFY2(editor.saveByKeyboard(),
                     qPrintable(editor.state->message() + QStringLiteral(" / ") +
                                editor.dialogs.join(QStringLiteral("; ")) + QStringLiteral(" / ") +
                                editor.harness->focusedKey()));
            // One save has to report exactly one id; a save that ran twice would give two.
            QCOMPARE(editor.savedIds.size(), 1);
            diveId = editor.savedIds.first();
        }

        const nlohmann::ordered_json created = serviceDive(api, token, diveId);
        QCOMPARE(created.value("max_depth_m", 0.0), 30.0);
        // The duration is typed in minutes and stored in seconds: 45 times 60 is 2700. A missing
        // key gives the default 0 and fails the comparison.
        QCOMPARE(created.value("duration_s", 0), 2700);
        QVERIFY(created.contains("cylinders"));
        QCOMPARE(created["cylinders"].size(), std::size_t(2));
        QStringList equipment;
        // Without the key the loop runs over an empty array, and the comparison below then fails.
        // Both lists are sorted because the order of the gear is not under test.
        for (const auto &id : created.value("equipment_ids", nlohmann::ordered_json::array()))
            equipment << QString::fromStdString(id.get<std::string>());
        equipment.sort();
        gearIds.sort();
        QCOMPARE(equipment, gearIds);
        Q_UNUSED(setId);

        // Reopened, only the depth changes.
        {
            // The first editor is gone with its block, so this one has to take its values from the
            // service.
            NewDivePageOptions options;
            options.existingDiveId = diveId;
            KeyboardEditor editor(services, options);
            QmlHarness &h = *editor.harness;
            QVERIFY(editor.ready());
            QVERIFY(editor.state->storedCopyApplied());
            // The typed 30 comes back with one decimal, as four characters, which is the length
            // given to keyboardClear below.
            QCOMPARE(editor.state->depth(), QStringLiteral("30.0"));
            QVERIFY(keyboardTabTo(h, QStringLiteral("dive-depth")));
            keyboardClear(h, 4);
            keyboardType(h, QStringLiteral("32"));
            QCOMPARE(editor.state->depth(), QStringLiteral("32"));
            QVERIFY2(editor.saveByKeyboard(),
                     qPrintable(editor.state->message() + QStringLiteral(" / ") +
                                editor.dialogs.join(QStringLiteral("; ")) + QStringLiteral(" / ") +
                                editor.harness->focusedKey()));
            // The same id has to come back: the change is stored in the existing dive and not as a
            // second one.
            QCOMPARE(editor.savedIds, QStringList{diveId});
        }

        const nlohmann::ordered_json changed = serviceDive(api, token, diveId);
        QStringList differing;
        // The first pass finds added and changed keys, the second removed ones. The key is looked
        // up before it is read, because indexing a const JSON object with a missing key is
        // undefined.
        for (auto it = changed.begin(); it != changed.end(); ++it)
            if (!created.contains(it.key()) || created[it.key()] != it.value())
                differing << QString::fromStdString(it.key());
        for (auto it = created.begin(); it != created.end(); ++it)
            if (!changed.contains(it.key())) differing << QString::fromStdString(it.key());
        differing.removeAll(QStringLiteral("updated_at")); // the service's own bookkeeping
        // The air consumption is worked out from the depth, so it follows the edit.
        differing.removeAll(QStringLiteral("sac_ml_min"));
        // The depth has to be the one key left. An empty list fails as well, so a save that
        // changed nothing does not pass.
        QVERIFY2(differing == QStringList{QStringLiteral("max_depth_m")},
                 qPrintable(differing.join(QLatin1Char(',')) + QLatin1Char(' ') +
                            QString::fromStdString(created.dump()) + QLatin1Char(' ') +
                            QString::fromStdString(changed.dump())));
        QCOMPARE(changed.value("max_depth_m", 0.0), 32.0);
    }
};

PELARVINDE_TEST(EditorKeyboardTest)
#include "tst_editorkeyboard.moc"
