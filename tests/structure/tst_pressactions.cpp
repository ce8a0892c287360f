/*
 * Finds toolkit buttons in QML that handle a click but give assistive tools no press action.
 * unpressable works on text: it locates each button's opening brace, cuts out the body up to the
 * matching brace and looks for the two handler names in it. One test runs it over the
 * application's views, the other over small QML snippets with known results.
 */
#include "qmlcounts.h"
#include "testregistry.h"

#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QTest>

namespace pressscan {

using QmlFiles = QMap<QString, QString>; // path to text

// The toolkit's buttons declared as they come ("path:line"), acting on a click, whose
// declaration gives the accessibility interface's press nothing to do: the toolkit's own
// press of such a button clicks nothing.
QStringList unpressable(const QmlFiles &files) {
    // The character before the name must be a space, colon, semicolon or brace, or the text's
    // start. So PelarButton doesn't match through its ending.
    static const QRegularExpression button(
        QStringLiteral(R"((?:^|[\s:;{])(?:Button|AbstractButton|ToolButton|RoundButton|DelayButton)\s*\{)"));
    QStringList found;
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        // Handlers and braces inside comments or strings must not count. The line breaks have to
        // survive this step, because the line number below is counted in the stripped text.
        const QString s = structure::qmlCodeOnly(it.value());
        for (auto m = button.globalMatch(s); m.hasNext();) {
            const auto match = m.next();
            // The match ends with the brace, so one step back lands on it and the loop starts by
            // raising the depth to 1.
            qsizetype i = match.capturedEnd() - 1;
            int depth = 0;
            const qsizetype open = i;
            for (; i < s.size(); ++i) {
                if (s.at(i) == u'{') ++depth;
                else if (s.at(i) == u'}' && --depth == 0) break;
            }
            // The body includes nested objects, so a handler in a child counts for the button
            // around it. Without a matching closing brace the body runs to the end of the text.
            const QString body = s.mid(open, i - open);
            if (body.contains(QStringLiteral("onClicked")) &&
                !body.contains(QStringLiteral("Accessible.onPressAction")))
                found << it.key() + u':' + QString::number(s.left(open).count(u'\n') + 1);
        }
    }
    return found;
}

} // namespace pressscan

using pressscan::QmlFiles;

class PressActionsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A screen reader's press acts on every button of the views as a click does.
    void everyButtonAnswersAPress() {
        const QString project = QStringLiteral(PELARVINDE_PROJECT_DIR);
        QmlFiles files;
        for (const QString &path : structure::qmlFiles(QStringLiteral(PELARVINDE_APP_SOURCE_DIR), project)) {
            QFile file(project + u'/' + path);
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
            files.insert(path, QString::fromUtf8(file.readAll()));
        }
        // An empty or misplaced search would find no faulty button and pass, so a minimum number
        // of files is demanded first.
        QVERIFY(files.size() > 100);
        const QStringList found = pressscan::unpressable(files);
        QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("Give the button `Accessible.onPressAction: if "
                                                            "(enabled) clicked()`:\n") +
                                             found.join(u'\n')));
    }

    void findsButtonsAPressCannotReach_data() {
        QTest::addColumn<QmlFiles>("files");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("a clicked button without a press, and one with") << QmlFiles{
            {"a/A.qml", "Row {\n ToolButton {\n  onClicked: go()\n }\n"
                        " Button { Accessible.onPressAction: clicked(); onClicked: go() }\n}"}}
            << QStringList{"a/A.qml:2"};
        QTest::newRow("a button as a file's root, and one nested in a delegate") << QmlFiles{
            {"a/B.qml", "AbstractButton {\n id: b\n onClicked: b.go()\n}"},
            {"a/C.qml", "ListView {\n delegate: Item {\n  RoundButton { onClicked: x() }\n }\n}"}}
            << QStringList{"a/B.qml:1", "a/C.qml:3"};
        QTest::newRow("no click to act on, comments and strings, the application's own buttons") << QmlFiles{
            {"a/D.qml", "Column {\n ToolButton { text: \"i\"; ToolTip.visible: hovered }\n"
                        " // Button { onClicked: x() }\n property string s: \"Button { onClicked: y() }\"\n"
                        " PelarButton { onClicked: z() }\n}"}}
            << QStringList{};
    }
    void findsButtonsAPressCannotReach() {
        QFETCH(QmlFiles, files);
        QFETCH(QStringList, found);
        // The order counts too: files come sorted by path from the map, and buttons within a file
        // in text order.
        QCOMPARE(pressscan::unpressable(files), found);
    }
};

PELARVINDE_TEST(PressActionsTest)
#include "tst_pressactions.moc"
