/*
 * Requires [[nodiscard]] on functions that return a QCoro::Task, so that the compiler can warn
 * when a caller drops the task. The search itself is structure::taskDeclarationsWithoutNodiscard,
 * which takes source text and returns the names that lack the mark. One test feeds it the
 * application's headers and wants no names; the other feeds it short snippets and compares the
 * names exactly, which pins down what counts as a declaration.
 */
#include "sourcerules.h"
#include "testregistry.h"

#include <QDirIterator>
#include <QFile>

class NodiscardTasksTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyTaskOperationOfTheLibraryIsNodiscard() {
        QStringList problems;
        // Reads headers in all subfolders. Implementation files are left out, as the mark belongs
        // on the declaration callers see.
        QDirIterator it(QStringLiteral(PELARVINDE_APP_SOURCE_DIR), {QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            // Names from all headers are gathered before the verdict, so one run shows the whole
            // list. fileName() is the name without its folder.
            for (const QString &name :
                 structure::taskDeclarationsWithoutNodiscard(QString::fromUtf8(file.readAll())))
                problems << it.fileName() + QStringLiteral(": ") + name;
        }
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }

    void findsTheDeclarationsThatLackIt_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QStringList>("missing");
        QTest::newRow("plain") << "QCoro::Task<> flush();" << QStringList{"flush"};
        QTest::newRow("marked") << "[[nodiscard]] QCoro::Task<int> count(QString a);" << QStringList{};
        QTest::newRow("nested type, virtual")
            << "class A {\npublic:\n    virtual QCoro::Task<QList<QPair<int, int>>> rows() = 0;\n};"
            << QStringList{"rows"};
        QTest::newRow("marked virtual after an access label")
            << "class A {\npublic:\n    [[nodiscard]] virtual QCoro::Task<> go() = 0;\nprivate:\n    "
               "[[nodiscard]] static QCoro::Task<> run(int x);\n};"
            << QStringList{};
        // The mark and the name may stand on different lines: longName is covered by the mark
        // above it, which must not carry over to other.
        QTest::newRow("return type on its own line")
            << "struct B {\n    [[nodiscard]] QCoro::Task<QList<int>>\n    longName(int a);\n    "
               "QCoro::Task<QList<int>>\n    other(int a);\n};"
            << QStringList{"other"};
        QTest::newRow("templates") << "template <typename T> QCoro::Task<T> a(T x);\ntemplate <typename T>\n"
                                      "[[nodiscard]] QCoro::Task<T> b(T x);"
                                   << QStringList{"a"};
        // The definition outside the class needs no mark of its own, since the declaration inside
        // carries it.
        QTest::newRow("a member defined outside its class")
            << "class C {\n    template <typename T> [[nodiscard]] QCoro::Task<T> load(T x);\n};\n"
               "template <typename T>\nQCoro::Task<T> C::load(T x) {\n    co_return x;\n}"
            << QStringList{};
        QTest::newRow("parameters, callbacks, members and lambdas are not operations")
            << "void keep(QCoro::Task<> task);\nstd::function<QCoro::Task<int>(QString)> read;\n"
               "QCoro::Task<> m_running;\nauto f = [](int x) -> QCoro::Task<> { co_return; };\n"
               "using Sender = std::function<QCoro::Task<>(int)>;\nQCoro::Task<> t = go();"
            << QStringList{};
        // A mark inside a comment doesn't cover the declaration below it, so a is reported, and b,
        // commented out whole, is not.
        QTest::newRow("comments do not count")
            << "// [[nodiscard]]\nQCoro::Task<> a();\n/* QCoro::Task<> b(); */" << QStringList{"a"};
    }
    void findsTheDeclarationsThatLackIt() {
        QFETCH(QString, source);
        QFETCH(QStringList, missing);
        QCOMPARE(structure::taskDeclarationsWithoutNodiscard(source), missing);
    }
};

PELARVINDE_TEST(NodiscardTasksTest)
#include "tst_nodiscardtasks.moc"
