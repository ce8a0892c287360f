/*
 * Opens the editor page in English, switches the copy table to Dutch while the page stands, and
 * waits for one of its texts to follow. Each data row names a control, the property to read and
 * the Dutch text expected there, and runs with a fixture, state and page of its own. The English
 * text is read before the switch, since a text that was Dutch from the start would prove nothing.
 */
#include "features/dive_edit/editor/newdivepagestate.h"
#include "l10n/uicopy.h"
#include "qmlharness.h"
#include "sheetfixture.h"
#include "testregistry.h"

#include <QTest>

using testing::QmlHarness;
using testing::SheetFixture;

// The texts the editor formats itself follow a language switch while it is open, like the
// texts its page takes from the copy table.
class TestEditorLanguage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs after each row, also after a failed one, so the Dutch binding does not carry over into
    // the next test.
    void cleanup() { UiCopy::bind(QStringLiteral("en")); }

    void textsFollowTheLanguage_data() {
        QTest::addColumn<bool>("readOnly");
        // Pressed after the switch, for a text that only then appears; empty for none.
        QTest::addColumn<QString>("press");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("property");
        QTest::addColumn<QString>("dutch");
        const QString nl = QStringLiteral("nl");
        const auto dutch = [&nl](const char *key) { return UiCopy::translate(nl, QString::fromLatin1(key)); };
        // The number line is read up to its date, which the locale formats.
        QTest::newRow("dive number")
            << false << QString() << QStringLiteral("dive-number") << QByteArray("text")
            << UiCopy::translate(nl, QStringLiteral("diveNumberOnDate"),
                                 {{QStringLiteral("number"), QStringLiteral("1")}, {QStringLiteral("date"), QString()}});
        // The name put into the hint is itself a translated word, so the sentence and the word
        // inside it both have to change.
        QTest::newRow("shared dive's owner")
            << true << QString() << QStringLiteral("shared-dive-hint") << QByteArray("text")
            << UiCopy::translate(nl, QStringLiteral("sharedDiveHint"),
                                 {{QStringLiteral("name"), dutch("diver")}});
        QTest::newRow("title") << false << QString() << QStringLiteral("dive-title") << QByteArray("text")
                               << dutch("newDive");
        QTest::newRow("shown dive's title") << true << QString() << QStringLiteral("dive-title")
                                            << QByteArray("text") << dutch("viewDive");
        QTest::newRow("footer's privacy hint") << false << QString() << QStringLiteral("dive-save-hint")
                                               << QByteArray("text") << dutch("onlyYouSeeDive");
        QTest::newRow("save") << false << QString() << QStringLiteral("dive-save") << QByteArray("text")
                              << dutch("save");
        QTest::newRow("repetitive") << false << QString() << QStringLiteral("dive-repetitive")
                                    << QByteArray("text") << dutch("diveRepetitive");
        // The one row with a press: the dialog is opened by the save button after the switch, so
        // there is no English title to read first.
        QTest::newRow("save check's title") << false << QStringLiteral("dive-save")
                                            << QStringLiteral("dive-missing-fields") << QByteArray("title")
                                            << dutch("incomplete");
    }
    void textsFollowTheLanguage() {
        QFETCH(bool, readOnly);
        QFETCH(QString, press);
        QFETCH(QString, key);
        QFETCH(QByteArray, property);
        QFETCH(QString, dutch);
        UiCopy::bind(QStringLiteral("en"));
        SheetFixture f;
        NewDivePageOptions options;
        options.readOnly = readOnly;
        // Declared before the harness and so destroyed after it, which keeps the state alive as
        // long as the page bound to it.
        NewDivePageState state(f.editorServices(), options);
        QmlHarness h(QSize(900, 700));
        QVERIFY2(h.load(QStringLiteral("NewDivePage"), {{QStringLiteral("state"), QVariant::fromValue(&state)}}),
                 qPrintable(h.error()));
        state.scheduleHydration();
        QTRY_VERIFY(!state.loading());
        QVERIFY_ACCESSIBLE_NAMES(h.root());
        // Reads the property anew at each call, which the retrying check at the end depends on.
        const auto shown = [&] { return h.property(key, property.constData()).toString(); };
        if (press.isEmpty()) {
            const QString english = shown();
            // An empty expected text is caught here too, because every string starts with the
            // empty one.
            QVERIFY2(!english.isEmpty() && !english.startsWith(dutch), qPrintable(english));
        }
        UiCopy::bind(QStringLiteral("nl"));
        if (!press.isEmpty()) QVERIFY(h.click(press));
        // Compares the beginning only, since the expected number line stops where its date would
        // follow. It retries because the text may change a moment after the switch or the click.
        QTRY_VERIFY2(shown().startsWith(dutch), qPrintable(shown()));
    }
};

PELARVINDE_TEST(TestEditorLanguage)
#include "tst_editorlanguage.moc"
