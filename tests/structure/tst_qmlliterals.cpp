/*
 * Counts the literal sizes, colours and palette lines of the app's QML files and fails when a file
 * holds more than a stored baseline grants it. The project-wide test collects the counts in a
 * FileCounts map keyed by project-relative path, reads the baseline, and lets countsGrown sort the
 * differences into problems and lowered counts. On request through the environment it rewrites the
 * baseline instead of judging it. The data-driven tests pin the parts this relies on: what counts
 * as a literal, how growth is worded, and that a written baseline reads back the same.
 */
#include "qmlcounts.h"
#include "testregistry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace structure;

namespace {

// The order matches the three numbers of counts(): sizes first, colours second, palette lines
// third. These words also end up in the problem texts, so changing one changes the messages
// expected below.
const QStringList literalColumns = {QStringLiteral("size literals"), QStringLiteral("colour literals"),
                             QStringLiteral("palette lines")};

QString literalsBaselinePath() {
    return QStringLiteral(PELARVINDE_PROJECT_DIR "/tests/structure/qml-literals-baseline.txt");
}

const QString literalsHeader = QStringLiteral(
    "# Literal sizes, colour literals and palette lines per QML file; counts only go down.\n"
    "# Written by scripts/update-qml-baselines (see README.md beside this file).\n");

} // namespace

// Sizes and colours come from the theme: each QML file may hold at most the literals the
// baseline grants it, and new files none.
class QmlLiteralsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Growth fails the test, while a shrunken count is merely reported. A file that cannot be
    // opened ends the test at once, so a partial count never reaches the baseline.
    void everyQmlFileStaysWithinItsBaseline() {
        const QString project = QStringLiteral(PELARVINDE_PROJECT_DIR);
        FileCounts now;
        for (const QString &path : qmlFiles(QStringLiteral(PELARVINDE_APP_SOURCE_DIR), project)) {
            QFile file(project + QLatin1Char('/') + path);
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
            now.insert(path, countQmlLiterals(QString::fromUtf8(file.readAll())).counts());
        }
        // Guards against a wrong source directory: with no files found there would be no growth,
        // and the test would pass without having checked anything.
        QVERIFY(now.size() > 100);
        QStringList problems;
        // Complaints about unreadable baseline lines land in the same list as growth, so either
        // one blocks a plain rewrite. The baseline has to be read here, before the branch below
        // truncates that same file.
        const FileCounts baseline = readCounts(literalsBaselinePath(), &problems);
        QStringList lowered;
        problems += countsGrown(now, baseline, literalColumns, &lowered);
        // The update script writes the counts; a growth only when told so, for review.
        const bool growthAllowed = qEnvironmentVariableIntValue("PELARVINDE_BASELINE_GROWTH") == 1;
        // An unset variable reads as 0. With writing requested and a problem present, the file is
        // left alone and the test fails further down, unless growth is allowed as well; then the
        // new counts are written and the test passes by returning early.
        if (qEnvironmentVariableIntValue("PELARVINDE_WRITE_BASELINES") == 1 && (problems.isEmpty() || growthAllowed)) {
            QFile out(literalsBaselinePath());
            QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(formatCounts(now, literalsHeader).toUtf8());
            qInfo().noquote() << "rewrote" << literalsBaselinePath();
            return;
        }
        QVERIFY2(problems.isEmpty(),
                 qPrintable(QStringLiteral("Use AppTheme's tokens or the style components:\n") +
                            problems.join(QLatin1Char('\n'))));
        if (!lowered.isEmpty())
            qInfo().noquote() << "Fewer literals than the baseline grants (scripts/update-qml-baselines lowers it):"
                              << lowered.join(QStringLiteral(", "));
    }

    void countsTheLiteralsThatBelongInTheTheme_data() {
        QTest::addColumn<QString>("qml");
        QTest::addColumn<QList<int>>("counts");
        QTest::newRow("sizes of every kind") << "Item {\n width: 20; \n implicitHeight: 44\n radius: 4\n"
                                                " spacing: 2\n anchors.leftMargin: 12\n topPadding: 6\n"
                                                " font.pixelSize: 15\n Layout.preferredWidth: 120\n"
                                                " border.width: 1\n}"
                                             << QList<int>{9, 0, 0};
        // 440 and 18 count. The 2 in front of the token and both divisors are factors and do not,
        // which leaves 2 sizes.
        QTest::newRow("every number of an expression but its factors")
            << "Item {\n width: Math.min(parent.width - 2 * AppTheme.spaceL, 440)\n height: 18 + width / 2\n"
               " radius: height/2\n}"
            << QList<int>{2, 0, 0};
        QTest::newRow("a declared size property") << "Item {\n property int size: 18\n readonly property real thumbSize: 36\n}"
                                                  << QList<int>{2, 0, 0};
        QTest::newRow("tokens, zero, positions and other numbers")
            << "Item {\n width: AppTheme.iconLarge\n spacing: 0\n x: 12\n opacity: 0.5\n z: 2\n"
               " duration: 200\n maximumLineCount: 3\n}"
            << QList<int>{0, 0, 0};
        // Of 12, 1, 0, 40 and 20 just the 1 counts: 12 sits in a string, 40 and 20 in comments,
        // and zero is free.
        QTest::newRow("numbers in texts and comments")
            << "Item {\n width: label.text === \"12 m\" ? 1 : 0 // 40\n // height: 20\n}" << QList<int>{1, 0, 0};
        // The four are the hex string, the Qt.rgba call, the single-quoted name and the
        // eight-digit hex string. "transparent" is not counted, and the numbers inside Qt.rgba do
        // not turn up as sizes.
        QTest::newRow("colour literals") << "Rectangle {\n color: \"#1b1f24\"\n border.color: Qt.rgba(0, 0, 0, 0.45)\n"
                                            " property color ink: 'white'\n gradient: \"#80FFFFFF\"\n"
                                            " readonly property color none: \"transparent\"\n}"
                                         << QList<int>{0, 4, 0};
        QTest::newRow("tints over theme colours count as colours")
            << "Rectangle {\n color: Qt.rgba(AppTheme.colors.error.r, AppTheme.colors.error.g, AppTheme.colors.error.b, 0.14)\n}"
            << QList<int>{0, 1, 0};
        // Both lines count as palette lines whatever their value; the second also holds a colour
        // string, so one line can raise two columns.
        QTest::newRow("palette lines") << "ComboBox {\n palette.button: AppTheme.surfaces.chipFill\n"
                                          " palette.highlight: \"#000000\"\n}"
                                       << QList<int>{0, 1, 2};
        QTest::newRow("an import's version") << "import QtQuick 2.15\nItem {}" << QList<int>{0, 0, 0};
    }
    void countsTheLiteralsThatBelongInTheTheme() {
        QFETCH(QString, qml);
        QFETCH(QList<int>, counts);
        QCOMPARE(countQmlLiterals(qml).counts(), counts);
    }

    // The expected text has to match the whole message, with the new count first and the allowed
    // one after it.
    void aGrownCountNamesTheFileAndBothCounts_data() {
        QTest::addColumn<QList<int>>("now");       // of "a/X.qml"
        QTest::addColumn<QList<int>>("baseline");  // empty: not in the baseline
        QTest::addColumn<QString>("grown");
        QTest::addColumn<bool>("lowered");
        QTest::newRow("the same") << QList<int>{3, 1, 0} << QList<int>{3, 1, 0} << "" << false;
        QTest::newRow("one size more") << QList<int>{4, 1, 0} << QList<int>{3, 1, 0}
                                       << "a/X.qml: 4 size literals, the baseline allows 3" << false;
        // One file can grow in one column and shrink in another: palette lines go from 0 to 1
        // while sizes go from 3 to 2, so it shows up in both lists. A gain does not make up for a
        // loss elsewhere.
        QTest::newRow("a palette line more, a size less")
            << QList<int>{2, 1, 1} << QList<int>{3, 1, 0} << "a/X.qml: 1 palette lines, the baseline allows 0" << true;
        QTest::newRow("fewer") << QList<int>{1, 0, 0} << QList<int>{3, 1, 0} << "" << true;
        QTest::newRow("a new file with a colour") << QList<int>{0, 1, 0} << QList<int>{}
                                                  << "a/X.qml: 1 colour literals, the baseline allows 0" << false;
        // A file missing from the baseline is treated as if granted zeros, so all-zero counts are
        // neither growth nor a reduction.
        QTest::newRow("a new file without literals") << QList<int>{0, 0, 0} << QList<int>{} << "" << false;
    }
    void aGrownCountNamesTheFileAndBothCounts() {
        QFETCH(QList<int>, now);
        QFETCH(QList<int>, baseline);
        QFETCH(QString, grown);
        QFETCH(bool, lowered);
        FileCounts before;
        // An empty list leaves the file out of the map altogether, which exercises the missing
        // entry rather than an entry with no numbers.
        if (!baseline.isEmpty()) before.insert(QStringLiteral("a/X.qml"), baseline);
        QStringList lower;
        const QStringList found = countsGrown({{QStringLiteral("a/X.qml"), now}}, before, literalColumns, &lower);
        QCOMPARE(found, grown.isEmpty() ? QStringList() : QStringList{grown});
        QCOMPARE(!lower.isEmpty(), lowered);
    }

    void theBaselineReadsBackAsWritten() {
        // B stands before A here so that the check for sorted output further down means something.
        const FileCounts counts = {{QStringLiteral("src/app/B.qml"), {0, 2, 0}},
                                   {QStringLiteral("src/app/A.qml"), {5, 0, 1}},
                                   {QStringLiteral("src/app/C.qml"), {0, 0, 0}}};
        const QString text = formatCounts(counts, literalsHeader);
        QVERIFY(text.startsWith(literalsHeader));
        QVERIFY(!text.contains(QLatin1String("C.qml"))); // files without literals stay out
        QVERIFY(text.indexOf(QLatin1String("A.qml")) < text.indexOf(QLatin1String("B.qml")));
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("baseline.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The broken line follows the formatted text directly, so this also needs that text to end
        // with a line break; otherwise it would spoil the entry for B.
        file.write(text.toUtf8() + "broken line\n");
        file.close();
        QStringList problems;
        FileCounts read = readCounts(file.fileName(), &problems);
        QCOMPARE(problems.size(), 1);
        QVERIFY(problems.first().contains(QLatin1String(":5:")));
        QCOMPARE(read.value(QStringLiteral("src/app/A.qml")), (QList<int>{5, 0, 1}));
        QCOMPARE(read.value(QStringLiteral("src/app/B.qml")), (QList<int>{0, 2, 0}));
        // The broken line is reported but leaves no entry behind, and the good lines before it
        // survive.
        QCOMPARE(read.size(), 2);
    }
};

PELARVINDE_TEST(QmlLiteralsTest)
#include "tst_qmlliterals.moc"
