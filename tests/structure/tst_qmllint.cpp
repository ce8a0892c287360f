/*
 * Runs qmllint once over the application's QML files and compares its warnings per file with a
 * stored baseline. The JSON report goes to a temporary file, warningsByFile turns it into counts
 * and readable lines, and countsGrown sets the counts against the baseline. Growth fails the test
 * and shows the lines of the files concerned; a drop is only noted. With
 * PELARVINDE_WRITE_BASELINES set to 1 the test rewrites the baseline instead.
 */
#include "qmlcounts.h"
#include "testregistry.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace structure;

namespace {

QString lintBaselinePath() {
    return QStringLiteral(PELARVINDE_PROJECT_DIR "/tests/structure/qmllint-baseline.txt");
}

// Passed to formatCounts at each rewrite, which truncates the baseline first. Change the wording
// here, as an edit made in the baseline would be lost.
const QString lintHeader = QStringLiteral(
    "# qmllint's warnings per QML file; counts only go down.\n"
    "# Written by scripts/update-qml-baselines (see README.md beside this file).\n");

// qmllint's warnings per file of its JSON report, by path below the project; files
// without warnings count zero.
FileCounts warningsByFile(const QJsonDocument &report, const QString &projectRoot, QStringList *details) {
    // The keys must take the form qmlFiles returns, relative to the project: with the root /p,
    // /p/src/app/A.qml becomes src/app/A.qml.
    FileCounts counts;
    const QDir project(projectRoot);
    for (const QJsonValue &file : report.object().value(QLatin1String("files")).toArray()) {
        const QString path = project.relativeFilePath(file[QLatin1String("filename")].toString());
        int warnings = 0;
        for (const QJsonValue &w : file[QLatin1String("warnings")].toArray()) {
            const QString type = w[QLatin1String("type")].toString();
            // Other types, such as info, add neither to the count nor to the details.
            if (type != QLatin1String("warning") && type != QLatin1String("critical")) continue;
            ++warnings;
            // Callers that need only the counts may pass null.
            if (details)
                *details << QStringLiteral("%1:%2: %3").arg(path).arg(w[QLatin1String("line")].toInt())
                                .arg(w[QLatin1String("message")].toString());
        }
        // A list with a single entry, matching the one column name "warnings" given to
        // countsGrown. It runs for files with no warnings too, which the size comparison in the
        // test relies on.
        counts.insert(path, {warnings});
    }
    return counts;
}

} // namespace

// qmllint over every QML file of the module, in one run: no file may warn more than the
// baseline grants it, and new files not at all.
class QmllintTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyQmlFileStaysWithinItsBaseline() {
        const QString project = QStringLiteral(PELARVINDE_PROJECT_DIR);
        const QStringList files = qmlFiles(QStringLiteral(PELARVINDE_APP_SOURCE_DIR), project);
        QVERIFY(files.size() > 100);
        // The import folder handed to qmllint must hold the built module, so a missing build is
        // reported as such before the run starts.
        QVERIFY2(QFile::exists(QStringLiteral(PELARVINDE_QML_IMPORT_DIR "/Pelarvinde/qmldir")),
                 "the application's QML module is not built");
        QTemporaryDir dir;
        const QString json = dir.filePath(QStringLiteral("lint.json"));
        QStringList arguments = {QStringLiteral("-I"), QStringLiteral(PELARVINDE_QML_IMPORT_DIR),
                                 QStringLiteral("--resource"), QStringLiteral(PELARVINDE_QML_RESOURCE),
                                 QStringLiteral("--json"), json};
        for (const QString &file : files) arguments << project + QLatin1Char('/') + file;
        QProcess lint;
        // Errors and ordinary output share one channel, so the message below can quote whichever
        // qmllint wrote if there is no report.
        lint.setProcessChannelMode(QProcess::MergedChannels);
        lint.start(QStringLiteral(PELARVINDE_QMLLINT), arguments);
        // Waits up to five minutes. A program that can't be started fails here too, with the
        // reason in errorString().
        QVERIFY2(lint.waitForFinished(300000), qPrintable(lint.errorString()));
        QFile out(json);
        QVERIFY2(out.open(QIODevice::ReadOnly), qPrintable(QString::fromUtf8(lint.readAll()).left(2000)));
        const QJsonDocument report = QJsonDocument::fromJson(out.readAll());
        QStringList details;
        const FileCounts now = warningsByFile(report, project, &details);
        // A file absent from the report would otherwise go unnoticed, as it has no count to
        // compare.
        QCOMPARE(now.size(), files.size());

        QStringList problems;
        const FileCounts baseline = readCounts(lintBaselinePath(), &problems);
        QStringList lowered;
        // Appends to the list readCounts was given, so trouble from either step blocks a plain
        // rewrite and fails the test.
        problems += countsGrown(now, baseline, {QStringLiteral("warnings")}, &lowered);
        // The update script writes the counts; a growth only when told so, for review.
        const bool growthAllowed = qEnvironmentVariableIntValue("PELARVINDE_BASELINE_GROWTH") == 1;
        // Unset variables read as 0, so a normal run doesn't write. With problems present, the
        // rewrite also needs PELARVINDE_BASELINE_GROWTH set to 1; without it the test goes on to
        // fail below.
        if (qEnvironmentVariableIntValue("PELARVINDE_WRITE_BASELINES") == 1 && (problems.isEmpty() || growthAllowed)) {
            QFile written(lintBaselinePath());
            QVERIFY(written.open(QIODevice::WriteOnly | QIODevice::Truncate));
            written.write(formatCounts(now, lintHeader).toUtf8());
            qInfo().noquote() << "rewrote" << lintBaselinePath();
            return;
        }
        if (!problems.isEmpty()) {
            // What the grown files report, so that the fault shows without running qmllint again.
            QStringList shown;
            // A problem is taken to start with its file's path and a colon. Keeping the colon in
            // the comparison stops one path from matching a longer one that begins alike, and the
            // break keeps a line from showing twice when two problems name the same file.
            for (const QString &line : details)
                for (const QString &problem : problems)
                    if (line.startsWith(problem.section(QLatin1Char(':'), 0, 0) + QLatin1Char(':'))) {
                        shown << line;
                        break;
                    }
            QFAIL(qPrintable(problems.join(QLatin1Char('\n')) + QStringLiteral("\nqmllint says:\n") +
                             shown.join(QLatin1Char('\n'))));
        }
        if (!lowered.isEmpty())
            qInfo().noquote() << "Fewer warnings than the baseline grants (scripts/update-qml-baselines lowers it):"
                              << lowered.join(QStringLiteral(", "));
    }

    void countsWarningsPerFileLeavingInfosAside() {
        const QByteArray report = R"({"files": [
            {"filename": "/p/src/app/A.qml", "success": false, "warnings": [
                {"type": "warning", "line": 3, "message": "Unqualified access"},
                {"type": "info", "line": 1, "message": "Unused import"},
                {"type": "critical", "line": 9, "message": "Type not found"}]},
            {"filename": "/p/src/app/B.qml", "success": true, "warnings": []}]})";
        QStringList details;
        const FileCounts counts = warningsByFile(QJsonDocument::fromJson(report), QStringLiteral("/p"), &details);
        // The warning and the critical entry make 2; the info entry between them is left out here
        // and in the details.
        QCOMPARE(counts.value(QStringLiteral("src/app/A.qml")), QList<int>{2});
        QCOMPARE(counts.value(QStringLiteral("src/app/B.qml")), QList<int>{0});
        QCOMPARE(details, (QStringList{QStringLiteral("src/app/A.qml:3: Unqualified access"),
                                       QStringLiteral("src/app/A.qml:9: Type not found")}));
    }
};

PELARVINDE_TEST(QmllintTest)
#include "tst_qmllint.moc"
