#include "joints.h"
#include "qmlcounts.h"
#include "testregistry.h"

#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <optional>

namespace plaintextscan {

using QmlFiles = QMap<QString, QString>; // path to text

// The toolkit's text items: Text and Label guess markup unless told otherwise.
const QSet<QString> &textTypes() {
    static const QSet<QString> types{QStringLiteral("Text"), QStringLiteral("Label"), QStringLiteral("TextEdit"),
                                     QStringLiteral("TextArea")};
    return types;
}

// The toolkit's controls whose own label is such a text.
const QSet<QString> &labelledControls() {
    static const QSet<QString> types{
        QStringLiteral("Button"),         QStringLiteral("ToolButton"),     QStringLiteral("RoundButton"),
        QStringLiteral("DelayButton"),    QStringLiteral("ItemDelegate"),   QStringLiteral("CheckDelegate"),
        QStringLiteral("RadioDelegate"),  QStringLiteral("SwitchDelegate"), QStringLiteral("CheckBox"),
        QStringLiteral("RadioButton"),    QStringLiteral("Switch"),         QStringLiteral("TabButton"),
        QStringLiteral("MenuItem"),       QStringLiteral("ToolTip")};
    return types;
}

struct Declaration {
    QString type;
    int ordinal = 0;                // among the declarations of its type in the file, from 1
    std::optional<QString> text;    // the `text:` binding, as far as its line goes
    std::optional<QString> format;  // the `textFormat:` binding
    bool ownContent = false;        // `contentItem:`
    bool ownDelegate = false;       // `delegate:`
};

QList<Declaration> declarations(const QString &qml) {
    static const QRegularExpression object(
        QStringLiteral(R"((?:^|[\s:;{])([A-Z]\w*(?:\.[A-Z]\w*)*)\s*(?:on\s+[\w.]+\s*)?$)"));
    static const QRegularExpression binding(QStringLiteral(R"(\G(text|textFormat|contentItem|delegate)\s*:)"));
    const QString s = structure::qmlCodeOnly(qml);
    QList<std::optional<Declaration>> stack;
    QList<Declaration> found;
    QMap<QString, int> ordinals;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c == u'{') {
            const qsizetype from = qMax<qsizetype>(0, i - 200);
            const auto type = object.match(s.mid(from, i - from));
            if (type.hasMatch()) {
                const QString name = type.captured(1).section(u'.', -1);
                Declaration d;
                d.type = name;
                d.ordinal = ++ordinals[name];
                stack << d;
            } else {
                stack << std::nullopt;
            }
        } else if (c == u'}') {
            if (!stack.isEmpty())
                if (const std::optional<Declaration> closed = stack.takeLast()) found << *closed;
        } else if (!stack.isEmpty() && stack.last() && c.isLetter()) {
            // Only a binding's start: after a brace, a semicolon or a line's start.
            qsizetype j = i - 1;
            while (j >= 0 && (s.at(j) == u' ' || s.at(j) == u'\t')) --j;
            if (j >= 0 && !QStringView(u"\n{;}").contains(s.at(j))) continue;
            const auto m = binding.match(s, i);
            if (!m.hasMatch()) continue;
            qsizetype end = s.indexOf(u'\n', m.capturedEnd());
            if (end < 0) end = s.size();
            QString value = s.mid(m.capturedEnd(), end - m.capturedEnd());
            static const QRegularExpression stop(QStringLiteral("[;}]"));
            value = value.section(stop, 0, 0).trimmed();
            Declaration &d = *stack.last();
            if (m.captured(1) == u"text") d.text = value;
            else if (m.captured(1) == u"textFormat") d.format = value;
            else if (m.captured(1) == u"contentItem") d.ownContent = true;
            else d.ownDelegate = true;
        }
    }
    return found;
}

// What draws outside text in a way that may read markup, as "path:Type#n" with n the
// declaration's place among those of its type in the file: a Text, Label, TextEdit or
// TextArea whose text is anything but a plain literal without `textFormat: Text.PlainText`;
// a control whose bound label the toolkit draws, or a combo box whose entries it draws;
// and, as "path:Type#n=Format", any text that asks for a format other than plain.
QStringList markupReaders(const QmlFiles &files) {
    QStringList found;
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        for (const Declaration &d : declarations(it.value())) {
            const QString where = it.key() + u':' + d.type + u'#' + QString::number(d.ordinal);
            const bool plain = d.format == u"Text.PlainText" || d.format == u"TextEdit.PlainText";
            const bool literal = d.text == u"\"\"";
            if (d.format && !plain) found << where + u'=' + *d.format;
            if (textTypes().contains(d.type) && !plain && !literal) found << where;
            if (labelledControls().contains(d.type) && d.text && !literal && !d.ownContent) found << where;
            if (d.type == u"ComboBox" && !d.ownDelegate) found << where;
        }
    }
    found.sort();
    return found;
}

} // namespace plaintextscan

using plaintextscan::QmlFiles;

// What people and the service wrote shows as written: every text item of the views that
// shows a bound value draws plain text, and the few that may draw otherwise are reviewed.
class PlainTextTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theViewsDrawBoundTextPlain() {
        const QString project = QStringLiteral(PELARVINDE_PROJECT_DIR);
        QmlFiles files;
        for (const QString &path : structure::qmlFiles(QStringLiteral(PELARVINDE_APP_SOURCE_DIR), project)) {
            QFile file(project + u'/' + path);
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
            files.insert(path, QString::fromUtf8(file.readAll()));
        }
        QVERIFY(files.size() > 100);
        const auto allowed = structure::readAllowlist(project + QStringLiteral("/tests/structure/plain-text.txt"));
        const QStringList problems = structure::allowlistMismatches(plaintextscan::markupReaders(files), allowed);
        QVERIFY2(problems.isEmpty(),
                 qPrintable(QStringLiteral("Give the text `textFormat: Text.PlainText`, use PelarText, or draw the "
                                           "control's label with one:\n") +
                            problems.join(u'\n')));
    }

    void findsTextsThatMayReadMarkup_data() {
        QTest::addColumn<QmlFiles>("files");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("bound texts and labels, each") << QmlFiles{
            {"a/A.qml", "Item {\n Text { text: row.name }\n Label {\n  text: Copy.t(\"k\", {name: n})\n }\n"
                        " TextArea { text: note }\n T.Label { text: x }\n}"}}
            << QStringList{"a/A.qml:Label#1", "a/A.qml:Label#2", "a/A.qml:Text#1", "a/A.qml:TextArea#1"};
        QTest::newRow("plain, a literal, or a style text") << QmlFiles{
            {"a/A.qml", "Item {\n Text { text: row.name; textFormat: Text.PlainText }\n"
                        " Label {\n  textFormat: Text.PlainText\n  text: a\n     + b\n }\n"
                        " Text { text: \"Fixed <b>\" }\n TextEdit { textFormat: TextEdit.PlainText; text: n }\n"
                        " PelarText { text: row.name }\n}"}}
            << QStringList{};
        QTest::newRow("a text given its text from elsewhere") << QmlFiles{
            {"a/A.qml", "Item {\n property alias text: shown.text\n Text { id: shown }\n}"}}
            << QStringList{"a/A.qml:Text#1"};
        QTest::newRow("a format asked for") << QmlFiles{
            {"a/A.qml", "Column {\n PelarText { textFormat: Text.StyledText; text: built }\n"
                        " Text { textFormat: Text.RichText; text: \"<b>x</b>\" }\n}"}}
            << QStringList{"a/A.qml:PelarText#1=Text.StyledText", "a/A.qml:Text#1=Text.RichText"};
        QTest::newRow("texts in comments and strings, and a child's binding") << QmlFiles{
            {"a/A.qml", "Item {\n // Text { text: x }\n property string s: \"Label { text: y }\"\n"
                        " Text {\n  text: \"\"\n  Item { Text { textFormat: Text.PlainText; text: z } }\n }\n}"}}
            << QStringList{};
        QTest::newRow("controls the toolkit labels") << QmlFiles{
            {"a/A.qml", "Row {\n Button { text: person.name }\n ItemDelegate {\n  text: hit.name\n"
                        "  contentItem: PelarText { text: hit.name }\n }\n CheckBox { text: \"x\" }\n"
                        " ComboBox { model: names }\n ComboBox { model: names; delegate: Row {} }\n"
                        " Button { onClicked: { text = 1 } }\n}"}}
            << QStringList{"a/A.qml:Button#1", "a/A.qml:ComboBox#1"};
    }
    void findsTextsThatMayReadMarkup() {
        QFETCH(QmlFiles, files);
        QFETCH(QStringList, found);
        QCOMPARE(plaintextscan::markupReaders(files), found);
    }
};

PELARVINDE_TEST(PlainTextTest)
#include "tst_plaintext.moc"
