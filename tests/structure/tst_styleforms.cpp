/*
 * Searches the app's QML for forms that the style components replace: font bindings set directly
 * on a PelarText or a component built on it, and the plain Menu and MenuItem. styleForms first
 * reduces the files to code, then derives the set of text types from all of them together, and
 * last scans each file brace by brace with a stack of what it is inside. The findings are
 * "path:form" strings that the project test compares with an allowlist. The data rows feed small
 * made-up files through the same function.
 */
#include "joints.h"
#include "qmlcounts.h"
#include "testregistry.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

namespace {

using QmlFiles = QMap<QString, QString>; // path to text

// Gives the type of the file's outermost object, or an empty string when there is none. It takes
// the first line that starts with a capitalised name and an opening brace; children come later in
// the text, so the root wins. The text is copied because replace() works in place.
QString rootType(const QString &code) {
    static const QRegularExpression root(QStringLiteral(R"(^\s*([A-Z][\w.]*)\s*\{)"),
                                         QRegularExpression::MultilineOption);
    static const QRegularExpression header(QStringLiteral(R"(^\s*(import|pragma)\b[^\n]*)"),
                                           QRegularExpression::MultilineOption);
    return root.match(QString(code).replace(header, QString())).captured(1);
}

// PelarText and the components built on it: files whose root is one, and inline components.
QSet<QString> textTypes(const QMap<QString, QString> &code) {
    // Captures the new name and the type it is based on, so "component Tag: Note" gives Tag and
    // Note.
    static const QRegularExpression inline_(QStringLiteral(R"(\bcomponent\s+(\w+)\s*:\s*([A-Z][\w.]*))"));
    QSet<QString> types{QStringLiteral("PelarText")};
    // Repeats until a pass adds nothing, as a file may build on one that sorts after it. With
    // B.qml (Tag: Note), Caption.qml and Note.qml, the first pass adds Caption and Note, the
    // second adds Tag and the third ends the loop. The set only grows and the names are finite, so
    // it terminates.
    for (bool grew = true; grew;) {
        grew = false;
        for (auto it = code.cbegin(); it != code.cend(); ++it) {
            // Types are known by file name alone; the directory plays no part.
            const QString name = QFileInfo(it.key()).baseName();
            if (!types.contains(name) && types.contains(rootType(it.value()))) {
                types.insert(name);
                grew = true;
            }
            for (auto m = inline_.globalMatch(it.value()); m.hasNext();) {
                const auto found = m.next();
                if (!types.contains(found.captured(1)) && types.contains(found.captured(2))) {
                    types.insert(found.captured(1));
                    grew = true;
                }
            }
        }
    }
    return types;
}

// Forms the style layer replaces, as "path:form": a `font.…` binding (or `font { … }` group)
// of a PelarText's own, which replaces the role's font as a whole, size and all; and the
// toolkit's Menu and MenuItem, whose light grey does not carry the dark theme's ink, outside
// the style components that build on them.
QStringList styleForms(const QmlFiles &files) {
    QMap<QString, QString> code;
    // The scan below trusts braces and line starts, so braces or "font.bold:" inside strings and
    // comments have to be gone before it begins.
    for (auto it = files.cbegin(); it != files.cend(); ++it) code.insert(it.key(), structure::qmlCodeOnly(it.value()));
    const QSet<QString> texts = textTypes(code);
    // Applied to the text in front of a brace and anchored at its end. It accepts "PelarText", a
    // qualified name such as "Controls.Menu", and "Behavior on opacity", where the type comes
    // before the "on" part.
    static const QRegularExpression object(
        QStringLiteral(R"((?:^|[\s:;{])([A-Z]\w*(?:\.[A-Z]\w*)*)\s*(?:on\s+[\w.]+\s*)?$)"));
    static const QRegularExpression fontGroup(QStringLiteral(R"((?:^|[\s;{])font\s*$)"));
    // \G ties the match to the offset passed in, so the name has to begin exactly at the current
    // character and is not searched for further on.
    static const QRegularExpression fontPart(QStringLiteral(R"(\Gfont\.(\w+)\s*:)"));
    static const QRegularExpression groupPart(QStringLiteral(R"(\G(\w+)\s*:)"));
    QStringList found;
    for (auto it = code.cbegin(); it != code.cend(); ++it) {
        const QString &s = it.value();
        const bool styleLayer = it.key().contains(QStringLiteral("/widgets/style/"));
        enum Kind { Text, FontOfText, Other };
        // One entry per open brace, innermost last: Text directly inside a text type, FontOfText
        // inside its font group, Other for the rest, JavaScript blocks included. Other has to be
        // pushed as well, or its closing brace would remove the entry of the object around it.
        QList<Kind> stack;
        for (qsizetype i = 0; i < s.size(); ++i) {
            const QChar c = s.at(i);
            if (c == u'{') {
                // A short window keeps the matching cheap on long files; the type name has to lie
                // within the 200 characters before its brace.
                const qsizetype from = qMax<qsizetype>(0, i - 200);
                const QString before = s.mid(from, i - from);
                const auto type = object.match(before);
                if (type.hasMatch()) {
                    // Drops the qualifier, so "Controls.Menu" is treated as Menu.
                    const QString name = type.captured(1).section(u'.', -1);
                    // The exemption covers the menus alone; font bindings are reported in the
                    // style directory too.
                    if (!styleLayer && (name == u"Menu" || name == u"MenuItem"))
                        found << it.key() + u':' + name;
                    stack << (texts.contains(name) ? Text : Other);
                } else {
                    // A font group matters just when its direct parent is a text type. The font
                    // group of a plain Text becomes Other, and its parts are not looked at.
                    stack << (fontGroup.match(before).hasMatch() && !stack.isEmpty() && stack.last() == Text
                                  ? FontOfText : Other);
                }
            } else if (c == u'}') {
                if (!stack.isEmpty()) stack.removeLast();
            } else if (!stack.isEmpty() && stack.last() != Other && c.isLetter()) {
                // Only a binding's start: after a brace, a semicolon or a line's start.
                qsizetype j = i - 1;
                while (j >= 0 && (s.at(j) == u' ' || s.at(j) == u'\t')) --j;
                // In "width: x ? font.pixelSize : 0" the character before "font" is a question
                // mark, so it is skipped although the pattern would match. At the start of the
                // text j is -1 and the position counts as a binding's start.
                if (j >= 0 && !QStringView(u"\n{;}").contains(s.at(j))) continue;
                const auto m = (stack.last() == Text ? fontPart : groupPart).match(s, i);
                // Inside a group the part stands alone, so "font { italic: true }" and
                // "font.italic: true" both give "font.italic".
                if (m.hasMatch()) found << it.key() + QStringLiteral(":font.") + m.captured(1);
            }
        }
    }
    // A file's repeated use of one form is a single finding, so an allowlist entry covers all its
    // uses there. Sorting makes the result independent of where in the file a form occurs.
    found.removeDuplicates();
    found.sort();
    return found;
}

} // namespace

// A PelarText is restyled through its own properties (bold, weight, italic, letterSpacing,
// pixelSize, underline), and every menu is the themed one of the style components.
class StyleFormsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theAppUsesTheStyleComponentsForms() {
        const QString project = QStringLiteral(PELARVINDE_PROJECT_DIR);
        QmlFiles files;
        for (const QString &path : structure::qmlFiles(QStringLiteral(PELARVINDE_APP_SOURCE_DIR), project)) {
            QFile file(project + u'/' + path);
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
            files.insert(path, QString::fromUtf8(file.readAll()));
        }
        // An empty or misplaced source directory would otherwise give no findings from the sources
        // and hide that nothing was scanned.
        QVERIFY(files.size() > 100);
        const auto allowed = structure::readAllowlist(project + QStringLiteral("/tests/structure/style-forms.txt"));
        const QStringList problems = structure::allowlistMismatches(styleForms(files), allowed);
        QVERIFY2(problems.isEmpty(),
                 qPrintable(QStringLiteral("Use PelarText's bold, weight, italic, letterSpacing, pixelSize or "
                                           "underline, and PelarMenu with PelarMenuItem:\n") +
                            problems.join(u'\n')));
    }

    void findsTheFormsTheStyleReplaces_data() {
        QTest::addColumn<QmlFiles>("files");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("plain texts and labels may") << QmlFiles{
            {"a/A.qml", "Item {\n Text { font.bold: true }\n Label { font.italic: true; font.weight: Font.Bold }\n"
                        " Text { font { letterSpacing: 1 } }\n}"}} << QStringList{};
        QTest::newRow("a text's own font parts, each") << QmlFiles{
            {"a/A.qml", "Item {\n PelarText {\n  role: \"title\"\n  font.bold: true\n }\n"
                        " PelarText { text: \"x\"; font.letterSpacing: 2 }\n"
                        " PelarText { font.pixelSize: 20 }\n}"}}
            << QStringList{"a/A.qml:font.bold", "a/A.qml:font.letterSpacing", "a/A.qml:font.pixelSize"};
        QTest::newRow("a font group") << QmlFiles{{"a/A.qml", "PelarText {\n font { italic: true }\n}"}}
                                      << QStringList{"a/A.qml:font.italic"};
        // A whole "font:" binding passes because the pattern asks for a dot after "font". The
        // assignment in onClicked passes because its block is Other.
        QTest::newRow("the role's own properties, a whole font, texts and comments")
            << QmlFiles{{"a/A.qml", "PelarText {\n bold: true\n weight: Font.Bold\n font: AppTheme.bodyLarge\n"
                                    " text: \"font.bold: true\" // font.italic: true\n /* font.weight: 1 */\n"
                                    " onClicked: { font.bold = true }\n"
                                    " width: x ? font.pixelSize : 0\n}"}}
            << QStringList{};
        // Ownership follows the innermost brace: the outer font.bold belongs to the plain Text
        // once the PelarText has closed, and the inner one to a Text child.
        QTest::newRow("a child's or a parent's font") << QmlFiles{
            {"a/A.qml", "Text {\n PelarText { text: \"a\" }\n font.bold: true\n"
                        " PelarText {\n  Text { font.bold: true }\n  Behavior on opacity { NumberAnimation {} }\n }\n}"}}
            << QStringList{};
        // Note reaches PelarText through Caption, and Tag through Note, so this needs more than
        // one pass over the files.
        QTest::newRow("components built on it") << QmlFiles{
            {"a/Caption.qml", "import QtQuick\nPelarText {\n role: \"caption\"\n}"},
            {"a/Note.qml", "Caption { }"},
            {"a/B.qml", "Item {\n component Tag: Note { }\n Note { font.italic: true }\n Tag { font.bold: true }\n}"}}
            << QStringList{"a/B.qml:font.bold", "a/B.qml:font.italic"};
        QTest::newRow("the toolkit's menus outside the style components") << QmlFiles{
            {"app/features/A.qml", "Item {\n Menu {\n  MenuItem { text: \"a\" }\n  PelarMenuItem { }\n }\n"
                                   " PelarMenu { }\n}"},
            {"app/widgets/style/PelarMenu.qml", "Menu {\n}"}}
            << QStringList{"app/features/A.qml:Menu", "app/features/A.qml:MenuItem"};
    }
    void findsTheFormsTheStyleReplaces() {
        QFETCH(QmlFiles, files);
        QFETCH(QStringList, found);
        QCOMPARE(styleForms(files), found);
    }
};

PELARVINDE_TEST(StyleFormsTest)
#include "tst_styleforms.moc"
