/*
 * Keeps `co_await` and a conditional operator out of the same statement across the project's
 * sources, and checks the scanner that enforces this on small samples. The samples are string
 * literals, which the scanner blanks, so this file passes its own scan although it lies under
 * tests.
 */
#include "sourcerules.h"
#include "testregistry.h"

#include <QDirIterator>
#include <QFile>

class AwaitConditionalsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Collects the findings of all three folders before failing, so that one run lists them all. A
    // file that cannot be opened ends the test at once.
    void noStatementAwaitsBesideAConditional() {
        QStringList problems;
        for (const char *folder : {"src", "tests", "bench"}) {
            const QString root = QStringLiteral(PELARVINDE_PROJECT_DIR "/") + QLatin1String(folder);
            QDirIterator it(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                QFile file(it.next());
                QVERIFY(file.open(QIODevice::ReadOnly));
                for (int line : structure::awaitsWithConditionals(QString::fromUtf8(file.readAll())))
                    problems << QStringLiteral("%1:%2").arg(file.fileName()).arg(line);
            }
        }
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }

    void findsTheStatements_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QList<int>>("lines");
        QTest::newRow("argument") << "co_await send(a ? b : QList<int>());" << QList<int>{1};
        // The expected line is that of the `co_await`, 3, not the statement's first line, 2, or
        // the conditional's, 4.
        QTest::newRow("assigned, over two lines")
            << "int x = 0;\nconst auto r =\n    co_await f(x,\n        y ? s : QString());" << QList<int>{3};
        QTest::newRow("before the await in the statement")
            << "auto n = (ok ? a : b).size() + co_await count();" << QList<int>{1};
        // The semicolon parts the two, so neither statement holds both.
        QTest::newRow("a conditional in a statement of its own")
            << "const auto list = ok ? a : QList<int>();\nco_await send(list);" << QList<int>{};
        QTest::newRow("inside literals and comments")
            << "co_await ask(QStringLiteral(\"why?\"), '?'); // really?\n/* a ? b : c */ co_await go();"
            << QList<int>{};
        QTest::newRow("in a raw string") << "co_await parse(R\"(a ? b : c)\");" << QList<int>{};
    }
    void findsTheStatements() {
        QFETCH(QString, source);
        QFETCH(QList<int>, lines);
        QCOMPARE(structure::awaitsWithConditionals(source), lines);
    }
};

PELARVINDE_TEST(AwaitConditionalsTest)
#include "tst_awaitconditionals.moc"
