/*
 * Loads small QML scenes built from the Pelarvinde controls and checks the fonts, colours, focus
 * and accessible names they end up with, in a few places by reading pixels from a grabbed image.
 * Each test makes its own FakePlatform, then a QmlHarness, then loads a scene, so no state passes
 * from one test or data row to the next. The platform is declared first and therefore outlives the
 * harness. Expected theme colours are exposed as properties on the scene's root and read back from
 * there, so a changed palette needs no edit here. Within a test the steps build on each other:
 * typing, key presses and property changes leave the state that the next check relies on.
 */
#include "fakeplatform.h"
#include "qmlharness.h"
#include "testregistry.h"

#include <QColor>
#include <QFont>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using namespace testing;

// The style components as a screen shows them: text roles, the text field's frame, the
// combo box's palette and name.
class StyleControlsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The ink column holds the first part of a property name, not a colour; the test adds "Ink" to
    // it, so only text, muted and label have a match in the scene. The last row passes a role that
    // none of the other rows use and expects the same values as body: 14 pixels, normal weight,
    // text ink.
    void eachTextRoleHasItsSizeWeightAndInk_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<int>("weight");
        QTest::addColumn<QString>("ink"); // text, muted or label
        QTest::newRow("display") << "display" << 24 << int(QFont::Normal) << "text";
        QTest::newRow("title") << "title" << 22 << int(QFont::Normal) << "text";
        QTest::newRow("subtitle") << "subtitle" << 16 << int(QFont::Medium) << "text";
        QTest::newRow("heading") << "heading" << 15 << int(QFont::Bold) << "text";
        QTest::newRow("bodyLarge") << "bodyLarge" << 16 << int(QFont::Normal) << "text";
        QTest::newRow("body") << "body" << 14 << int(QFont::Normal) << "text";
        QTest::newRow("strong") << "strong" << 14 << int(QFont::DemiBold) << "text";
        QTest::newRow("label") << "label" << 14 << int(QFont::Medium) << "text";
        QTest::newRow("fieldLabel") << "fieldLabel" << 12 << int(QFont::Medium) << "label";
        QTest::newRow("muted") << "muted" << 14 << int(QFont::Normal) << "muted";
        QTest::newRow("caption") << "caption" << 12 << int(QFont::Normal) << "muted";
        QTest::newRow("captionStrong") << "captionStrong" << 12 << int(QFont::DemiBold) << "text";
        QTest::newRow("badge") << "badge" << 11 << int(QFont::DemiBold) << "text";
        QTest::newRow("an unknown role reads as body") << "headline" << 14 << int(QFont::Normal) << "text";
    }
    // Builds one PelarText in the row's role and reads its resolved font and colour back. The
    // three possible inks are declared in the same scene, so the text and the expected colour come
    // from the same theme.
    void eachTextRoleHasItsSizeWeightAndInk() {
        QFETCH(QString, role);
        QFETCH(int, pixelSize);
        QFETCH(int, weight);
        QFETCH(QString, ink);
        FakePlatform platform;
        QmlHarness harness(QSize(300, 100), true);
        // The role is pasted between single quotes in the QML source, so a role with a quote in it
        // would break the scene. A scene that fails to load ends the test here with the harness's
        // error as the message.
        QVERIFY2(harness.loadData("import QtQuick\nimport Pelarvinde\nItem {\n"
                                  " PelarText { objectName: 'line'; text: 'Blue hole'; role: '" +
                                  role.toUtf8() +
                                  "' }\n"
                                  " readonly property color textInk: AppTheme.colors.text\n"
                                  " readonly property color mutedInk: AppTheme.surfaces.textMuted\n"
                                  " readonly property color labelInk: AppTheme.colors.inputLabel\n}"),
                 qPrintable(harness.error()));
        const QFont font = harness.property(QStringLiteral("line"), "font").value<QFont>();
        // QFont::pixelSize() gives -1 for a font that was sized in points, so this also holds the
        // roles to pixel sizes.
        QCOMPARE(font.pixelSize(), pixelSize);
        QCOMPARE(int(font.weight()), weight);
        // For the muted row this reads "mutedInk" from the root. A prefix without such a property
        // would give an invalid colour, so a new ink needs both a row value and a property in the
        // scene above.
        const QColor expected = harness.root()->property((ink + QStringLiteral("Ink")).toLatin1()).value<QColor>();
        QCOMPARE(harness.property(QStringLiteral("line"), "color").value<QColor>(), expected);
        QCOMPARE(harness.text(QStringLiteral("line")), QStringLiteral("Blue hole"));
    }

    // Bold, another weight, italic and wider letters keep the role's size and family; a
    // `font.bold` or the like of the text's own would not.
    void aRestyledTextKeepsItsRolesSize_data() {
        // The style column is a piece of QML placed inside the PelarText, holding the role and the
        // one thing that is changed. The other columns give the whole expected result, including
        // the parts the role must still supply.
        QTest::addColumn<QByteArray>("style");
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<int>("weight");
        QTest::addColumn<bool>("italic");
        QTest::newRow("bold title") << QByteArray("role: 'display'; bold: true") << 24 << int(QFont::Bold) << false;
        QTest::newRow("bold caption") << QByteArray("role: 'caption'; bold: true") << 12 << int(QFont::Bold) << false;
        QTest::newRow("heavier") << QByteArray("role: 'display'; weight: Font.ExtraBold") << 24 << int(QFont::ExtraBold)
                                 << false;
        // Italic comes on top of the role: bodyLarge stays at 16 pixels and normal weight, as in
        // the table of roles above.
        QTest::newRow("italic") << QByteArray("role: 'bodyLarge'; italic: true") << 16 << int(QFont::Normal) << true;
        QTest::newRow("spaced") << QByteArray("role: 'captionStrong'; letterSpacing: 1") << 12 << int(QFont::DemiBold)
                                << false;
        // Another size keeps the role's weight; underlined keeps all of it.
        QTest::newRow("larger") << QByteArray("role: 'strong'; pixelSize: 30") << 30 << int(QFont::DemiBold) << false;
        QTest::newRow("underlined") << QByteArray("role: 'subtitle'; underline: true") << 16 << int(QFont::Medium)
                                    << false;
    }
    // Puts the restyled text next to a plain one, which serves as the reference for the family, so
    // no font name has to be written here.
    void aRestyledTextKeepsItsRolesSize() {
        QFETCH(QByteArray, style);
        QFETCH(int, pixelSize);
        QFETCH(int, weight);
        QFETCH(bool, italic);
        FakePlatform platform;
        QmlHarness harness(QSize(300, 100), true);
        QVERIFY2(harness.loadData("import QtQuick\nimport Pelarvinde\nColumn {\n"
                                  " PelarText { objectName: 'styled'; text: 'Horizon'; " + style + " }\n"
                                  " PelarText { objectName: 'plain'; text: 'Horizon' }\n}"),
                 qPrintable(harness.error()));
        const QFont font = harness.property(QStringLiteral("styled"), "font").value<QFont>();
        QCOMPARE(font.pixelSize(), pixelSize);
        QCOMPARE(int(font.weight()), weight);
        QCOMPARE(font.italic(), italic);
        // The expected underline is derived from the row's QML and not from a column: any style
        // that contains the word "underline" is expected to be underlined, so a row that switches
        // it off would need another check.
        QCOMPARE(font.underline(), style.contains("underline"));
        QCOMPARE(font.family(), harness.property(QStringLiteral("plain"), "font").value<QFont>().family());
    }

    // The menu in the dark theme: its entries in the theme's ink on its surface, the entry the
    // keyboard is on in the accent's tint; the arrows move it, Enter takes it, Escape closes.
    void aMenuReadsInTheDarkTheme() {
        FakePlatform platform;
        QmlHarness harness(QSize(400, 400), true);
        // The root repeats the menu's fill and open state as its own properties, because the menu
        // is known only by an id inside the scene. Both entries write to the same chosen property,
        // so its value tells which one was triggered last.
        QVERIFY2(harness.loadData("import QtQuick\nimport Pelarvinde\nItem {\n id: root\n"
                                  " readonly property color ink: AppTheme.colors.text\n"
                                  " readonly property color surface: AppTheme.colors.surface\n"
                                  " readonly property color tint: AppTheme.accentTint\n"
                                  " readonly property color menuFill: menu.background.color\n"
                                  " readonly property bool menuOpen: menu.opened\n"
                                  " property string chosen: ''\n"
                                  " PelarButton { id: opener; objectName: 'opener'; text: 'Tools'\n"
                                  "  onClicked: menu.popupBelow(opener, false)\n"
                                  "  PelarMenu { id: menu\n"
                                  "   PelarMenuItem { objectName: 'print'; text: 'Print'; lineIcon: 'print'\n"
                                  "    onTriggered: root.chosen = 'print' }\n"
                                  "   PelarMenuItem { objectName: 'export'; text: 'Export'\n"
                                  "    onTriggered: root.chosen = 'export' }\n"
                                  "  }\n"
                                  " }\n}"),
                 qPrintable(harness.error()));
        const auto colour = [&](const char *name) { return harness.root()->property(name).value<QColor>(); };
        // The dark theme's ink is light, so the toolkit's light grey would not carry it.
        QVERIFY(colour("ink").lightness() > 160);
        // Lightness runs from 0 to 255. With the ink above 160 and the surface below 96, the
        // colour checks that follow cannot pass on a light theme.
        QVERIFY(colour("surface").lightness() < 96);
        // Opens the menu the way a keyboard user does: focus on the button, then Space, which
        // clicks it. It is used twice, and waits for the second entry to be shown before anything
        // is read from the menu.
        const auto open = [&] {
            harness.find(QStringLiteral("opener"))->forceActiveFocus(Qt::TabFocusReason);
            harness.press(Qt::Key_Space);
            return harness.waitForShown(QStringLiteral("export"));
        };
        QVERIFY(open());
        QCOMPARE(colour("menuFill"), colour("surface"));
        // The visible text of an entry is a separate item, found under the entry's key with
        // "-text" added, such as "print-text". The entry itself reports the wording, the inner
        // item the colour.
        for (const QString &key : {QStringLiteral("print"), QStringLiteral("export")}) {
            QCOMPARE(harness.text(key), key == u"print" ? QStringLiteral("Print") : QStringLiteral("Export"));
            QCOMPARE(harness.property(key + QStringLiteral("-text"), "color").value<QColor>(), colour("ink"));
        }
        // Reads the colour of the entry's background item afresh on each call, so it follows the
        // highlight as it moves.
        const auto fill = [&](const QString &key) {
            return harness.find(key)->property("background").value<QQuickItem *>()->property("color").value<QColor>();
        };
        // Opened from the keyboard, the first entry is the one Enter takes.
        QVERIFY(harness.property(QStringLiteral("print"), "highlighted").toBool());
        QCOMPARE(fill(QStringLiteral("print")), colour("tint"));
        // An entry without the highlight has a fully transparent background, so the menu's own
        // surface shows behind it.
        QCOMPARE(fill(QStringLiteral("export")).alpha(), 0);
        harness.press(Qt::Key_Down);
        QVERIFY(harness.waitFor([&] { return harness.property(QStringLiteral("export"), "highlighted").toBool(); }));
        QCOMPARE(fill(QStringLiteral("export")), colour("tint"));
        // Return must both trigger the highlighted entry and close the menu. The two are awaited
        // separately, so the test does not depend on which happens first.
        harness.press(Qt::Key_Return);
        QVERIFY(harness.waitFor([&] { return harness.root()->property("chosen").toString() == u"export"; }));
        QVERIFY(harness.waitFor([&] { return !harness.root()->property("menuOpen").toBool(); }));
        QVERIFY(open());
        // Starts from the window's content item and not from the scene's root: Qt Quick Controls
        // shows an open popup in the window's overlay, outside the item that declares it. The menu
        // has to be open at this point for its entries to be covered.
        QVERIFY_ACCESSIBLE_NAMES(harness.window()->contentItem());
        harness.press(Qt::Key_Escape);
        QVERIFY(harness.waitFor([&] { return !harness.root()->property("menuOpen").toBool(); }));
        // The choice from the first opening is still there. Had Escape triggered "print", this
        // would have changed.
        QCOMPARE(harness.root()->property("chosen").toString(), QStringLiteral("export"));
    }

    // A filled button's label reads on its accent (4.5 : 1) in both themes, as drawn.
    void aFilledButtonsLabelReadsOnItsAccent_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    // Draws the button, grabs the window and works out the contrast ratio from the pixels, so what
    // counts is the colours that reach the screen and not the ones the theme names.
    void aFilledButtonsLabelReadsOnItsAccent() {
        QFETCH(bool, dark);
        FakePlatform platform;
        QmlHarness harness(QSize(300, 120), dark);
        QVERIFY2(harness.loadData("import QtQuick\nimport Pelarvinde\nItem {\n"
                                  " PelarButton { objectName: 'save'; x: 20; y: 20; text: 'Save'; lineIcon: 'check' }\n}"),
                 qPrintable(harness.error()));
        harness.settle();
        QQuickItem *button = harness.find(QStringLiteral("save"));
        QVERIFY(button);
        // The colours on screen: the middle of the fill beside the label, and the label's darkest
        // or lightest pixels, whichever stand out from the fill.
        const QImage shot = harness.grab();
        // The button's rectangle in scene coordinates is used directly as pixel positions in the
        // grabbed image, which relies on one image pixel per scene unit.
        const QRect box = button->mapRectToScene(QRectF(0, 0, button->width(), button->height())).toAlignedRect();
        // Six pixels in from the left edge, at mid height, is fill with no label on it. With the
        // button at x 20 that is column 26.
        const QColor fill = shot.pixelColor(box.left() + 6, box.center().y());
        // Relative luminance as WCAG defines it: each channel is made linear first, then weighted
        // by how bright it looks. Black gives 0 and white gives 1, as the three weights add up to
        // 1.
        const auto luminance = [](const QColor &c) {
            const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
            return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
        };
        const double ground = luminance(fill);
        // Starting from the fill's own luminance means that a button with no visible label gives a
        // ratio of 1 and fails.
        double farthest = ground;
        // The margins, 4 pixels above and below and 10 at the sides, keep the button's edge and
        // what lies behind its corners out of the search. Smoothed letter edges lie between ink
        // and fill, so taking the value farthest from the fill finds the solid part of the
        // strokes.
        for (int y = box.top() + 4; y < box.bottom() - 4; ++y)
            for (int x = box.left() + 10; x < box.right() - 10; ++x) {
                const double l = luminance(shot.pixelColor(x, y));
                if (std::abs(l - ground) > std::abs(farthest - ground)) farthest = l;
            }
        // The lighter value goes on top whichever of the two it is, so dark on light and light on
        // dark are measured alike. White on a fill of luminance 0.18 gives 1.05 / 0.23, about
        // 4.57, and passes; on 0.19 it gives 1.05 / 0.24, about 4.38, and fails.
        const double ratio = (std::max(farthest, ground) + 0.05) / (std::min(farthest, ground) + 0.05);
        QVERIFY2(ratio >= 4.5, qPrintable(fill.name() + QStringLiteral(" ") + QString::number(ratio, 'f', 2)));
    }

    // Walks one field through its states in order: at rest, focused, focused with an error, then
    // an error without focus. Each step starts from the state the last one left, so the order
    // matters. The second field is there to take the focus away.
    void theTextFieldsFrameShowsFocusAndError() {
        FakePlatform platform;
        QmlHarness harness(QSize(400, 200));
        QVERIFY2(harness.loadData("import QtQuick\nimport Pelarvinde\nColumn {\n"
                                  " readonly property color accent: AppTheme.surfaces.accent\n"
                                  " readonly property color error: AppTheme.colors.error\n"
                                  " readonly property color outline: AppTheme.colors.outline\n"
                                  " width: 300\n"
                                  " PelarTextField { objectName: 'site'; label: 'Dive site'; width: 300 }\n"
                                  " PelarTextField { objectName: 'depth'; label: 'Depth'; width: 300 }\n}"),
                 qPrintable(harness.error()));
        // A function and not a stored value, since the frame's colour is read again after every
        // change.
        const auto frame = [&] { return harness.property(QStringLiteral("site"), "frameColor").value<QColor>(); };
        const auto ink = [&](const char *name) { return harness.root()->property(name).value<QColor>(); };
        QCOMPARE(frame(), ink("outline"));
        QVERIFY(harness.type(QStringLiteral("site"), QStringLiteral("Blue")));
        QCOMPARE(harness.text(QStringLiteral("site")), QStringLiteral("Blue"));
        // Typing leaves the focus in the field, and that is what turns the frame to the accent.
        QCOMPARE(frame(), ink("accent"));
        harness.find(QStringLiteral("site"))->setProperty("error", true);
        // The field still has the focus here, so this shows that the error colour wins over the
        // accent.
        QCOMPARE(frame(), ink("error"));
        // The error shows without the focus too; the field stays as tall as the theme says.
        harness.press(Qt::Key_Tab);
        // Makes sure the focus has really left the first field; without that, the next check would
        // only repeat the one above.
        QCOMPARE(harness.focusedKey(), QStringLiteral("depth"));
        QCOMPARE(frame(), ink("error"));
        QCOMPARE(harness.find(QStringLiteral("site"))->height(), 44.0);
        QVERIFY_ACCESSIBLE_NAMES(harness.root());
    }

    // A filled form still says what each value is: the label moves onto the frame, which
    // stops either side of it, once the field holds text, or at once beside a hint of the
    // field's own; a field labelled beside it, or told not to, keeps the frame whole.
    void aFieldKeepsItsLabelOnItsFrame_data() {
        // control is the QML type and field its properties, both pasted into the scene. The two
        // flags say whether the label is expected on the frame before any text is entered and
        // after.
        QTest::addColumn<QByteArray>("control");
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<bool>("whileEmpty");
        QTest::addColumn<bool>("whenFilled");
        QTest::newRow("the placeholder is the label") << QByteArray("PelarTextField")
                                                      << QByteArray("label: 'Tank size'; placeholderText: label")
                                                      << false << true;
        QTest::newRow("a hint of its own") << QByteArray("PelarTextField")
                                           << QByteArray("label: 'Purchase date'; placeholderText: 'YYYY-MM-DD'")
                                           << true << true;
        // A one-line field with a label but no placeholder is taken as labelled elsewhere, so
        // nothing moves onto its frame. A PelarTextArea with only a label does label itself, which
        // is why its last row needs floatingLabel: false to get the same result.
        QTest::newRow("labelled beside it") << QByteArray("PelarTextField") << QByteArray("label: 'Region'")
                                            << false << false;
        QTest::newRow("told not to") << QByteArray("PelarTextField")
                                     << QByteArray("label: 'Position'; placeholderText: '27.2, 33.8'; floatingLabel: false")
                                     << false << false;
        // The texts of several lines label themselves by their placeholder, as the dossier's,
        // a group post's and a dive school's do.
        QTest::newRow("a text of several lines") << QByteArray("PelarTextArea") << QByteArray("label: 'Allergies'")
                                                 << false << true;
        QTest::newRow("a text of several lines labelled beside it")
            << QByteArray("PelarTextArea") << QByteArray("label: 'Notes'; floatingLabel: false") << false << false;
    }
    // A text of several lines keeps to its length as a one-line field does: what is typed or
    // set past it is cut, and the text it reports is the cut one.
    void aTextOfSeveralLinesKeepsToItsLength() {
        FakePlatform platform;
        QmlHarness harness(QSize(400, 200), false);
        // The edited handler copies the reported text to the scene's root, so the test can compare
        // what the control holds with what it tells others.
        QVERIFY2(harness.loadData("import QtQuick\nimport Pelarvinde\nItem {\n property string got: ''\n"
                                  " PelarTextArea { objectName: 'note'; width: 300; label: 'Note'; maximumLength: 5;"
                                  " onEdited: text => parent.got = text }\n}"),
                 qPrintable(harness.error()));
        // Eight letters against a limit of five: "fgh" is dropped, and the reported text must be
        // "abcde" as well, not the longer one.
        QVERIFY(harness.type(QStringLiteral("note"), QStringLiteral("abcdefgh")));
        QQuickItem *note = harness.find(QStringLiteral("note"));
        QCOMPARE(note->property("text").toString(), QStringLiteral("abcde"));
        QCOMPARE(harness.root()->property("got").toString(), QStringLiteral("abcde"));
        // A line break counts towards the length, so Return adds nothing to a text that is already
        // full.
        harness.press(Qt::Key_Return);
        QCOMPARE(note->property("text").toString(), QStringLiteral("abcde"));
        note->setProperty("text", QStringLiteral("line one\nline two"));
        // Text set from code is cut by the same limit. The first five characters of "line one" are
        // "line" and the space after it, so the space stays.
        QCOMPARE(note->property("text").toString(), QStringLiteral("line "));
    }

    // Checks the label in two ways: whether its item is shown, and whether the frame's top line is
    // really interrupted in the drawn image.
    void aFieldKeepsItsLabelOnItsFrame() {
        QFETCH(QByteArray, control);
        QFETCH(QByteArray, field);
        QFETCH(bool, whileEmpty);
        QFETCH(bool, whenFilled);
        FakePlatform platform;
        QmlHarness harness(QSize(400, 200), false);
        // The field sits at x 20, y 40 on the theme's surface colour. The pixel checks below use
        // those two numbers, so moving the field means changing them too. The other field gives
        // Tab somewhere to go.
        QVERIFY2(harness.loadData("import QtQuick\nimport Pelarvinde\nRectangle {\n color: AppTheme.colors.surface\n"
                                  " readonly property color line: AppTheme.colors.outline\n"
                                  " readonly property color errorInk: AppTheme.colors.error\n " + control +
                                      " { objectName: 'gear'; x: 20; y: 40; width: 300; " + field + " }\n"
                                  " PelarTextField { objectName: 'other'; x: 20; y: 120; width: 300; label: 'Depth' }\n}"),
                 qPrintable(harness.error()));
        const QString label = QStringLiteral("gear-floating-label");
        // Tells whether the outline is drawn at a point on the field's top edge, given in the
        // field's own x. It takes a new grab each time, so it sees the current state, and allows a
        // lightness difference of under 40 from the outline colour, so the match need not be
        // exact.
        const auto lineAt = [&](qreal fieldX) {
            const QImage shot = harness.grab();
            const QColor pixel = shot.pixelColor(QPoint(int(20 + fieldX), 40));
            const QColor line = harness.root()->property("line").value<QColor>();
            return qAbs(pixel.lightness() - line.lightness()) < 40;
        };
        QCOMPARE(harness.isShown(label), whileEmpty);
        QVERIFY(harness.type(QStringLiteral("gear"), QStringLiteral("12")));
        // Moving the focus on puts the frame back to its resting outline, the colour lineAt
        // compares with; a focused field would draw its frame in the accent.
        harness.press(Qt::Key_Tab);
        QCOMPARE(harness.focusedKey(), QStringLiteral("other"));
        QCOMPARE(harness.isShown(label), whenFilled);
        // The far end of the top line is drawn either way; just after the rounded corner,
        // where the label's gap begins, only while the label is on the frame.
        QVERIFY(lineAt(260));
        // Column 34 of the image, 14 in from the field's left edge. No line there must go together
        // with the label being shown, and an unbroken line with its absence.
        QCOMPARE(!lineAt(14), whenFilled);
        if (whenFilled) {
            // Compared with the field's own label property, as the wording differs from row to
            // row.
            QCOMPARE(harness.text(label), harness.property(QStringLiteral("gear"), "label").toString());
            // The label follows the field after it came: a new text and an error reach it.
            harness.find(QStringLiteral("gear"))->setProperty("label", QStringLiteral("Cylinder"));
            harness.find(QStringLiteral("gear"))->setProperty("error", true);
            QCOMPARE(harness.text(label), QStringLiteral("Cylinder"));
            QCOMPARE(harness.property(label, "color").value<QColor>(),
                     harness.root()->property("errorInk").value<QColor>());
        }
        QVERIFY_ACCESSIBLE_NAMES(harness.root());
    }

    // Uses one box with a label and one without, to cover both sources of the accessible name. The
    // highlight colour is compared through the box's palette, which must carry the theme's primary
    // colour.
    void theComboBoxCarriesThePaletteAndItsLabel() {
        FakePlatform platform;
        QmlHarness harness(QSize(400, 300), true);
        QVERIFY2(harness.loadData("import QtQuick\nimport Pelarvinde\nItem {\n"
                                  " readonly property color highlight: AppTheme.colors.primary\n"
                                  " readonly property color boxHighlight: water.palette.highlight\n"
                                  " PelarComboBox { id: water; objectName: 'water'; label: 'Water'; model: ['Salt', 'Fresh'] }\n"
                                  " PelarComboBox { objectName: 'unit'; y: 60; model: ['Metric', 'Imperial'] }\n}"),
                 qPrintable(harness.error()));
        QCOMPARE(harness.root()->property("boxHighlight").value<QColor>(),
                 harness.root()->property("highlight").value<QColor>());
        QVERIFY(harness.click(QStringLiteral("water")));
        // A popup is not a visual item in Qt Quick Controls, so it is fetched as a plain QObject.
        // Its opened property turns true only once the popup is fully open, hence the wait after
        // the click.
        QVERIFY(harness.waitFor([&] { return harness.find(QStringLiteral("water"))->property("popup").value<QObject *>()->property("opened").toBool(); }));
        // The label stays the box's name while the list is open, in preference to the current
        // entry.
        QCOMPARE(nameAScreenReaderHears(harness.find(QStringLiteral("water"))), QStringLiteral("Water"));
        // Without a label the chosen entry is what a screen reader hears.
        QCOMPARE(nameAScreenReaderHears(harness.find(QStringLiteral("unit"))), QStringLiteral("Metric"));
        // The open list's entries are named too.
        QVERIFY_ACCESSIBLE_NAMES(harness.window()->contentItem());
    }
};

// The class uses Q_OBJECT inside a source file, so the generated moc code has to be included after
// the class definition; without it the meta-object would be undefined at link time.
PELARVINDE_TEST(StyleControlsTest)
#include "tst_stylecontrols.moc"
