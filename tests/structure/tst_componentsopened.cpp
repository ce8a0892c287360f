/*
 * Checks that the app's QML components can be reached from its C++ code, and tries the search
 * behind that on small source trees. The first test compares the real tree with an allowlist. The
 * second starts from openedTree, where everything is reachable, lays a row's extra files over it,
 * writes the result to a temporary folder and compares the names reported.
 */
#include "joints.h"
#include "testregistry.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// The root view loads the signed-in page, which holds the logbook; the logbook's rows
// use a badge; a show routine pushes the editor by its type name.
structure::SourceFiles openedTree() {
    // Each component hangs on a link of its own kind: App and EditorPage are named in C++,
    // SignedIn is loaded by file, LogbookPage, Row and Badge are instantiated, and Copy is reached
    // only through `Copy.t(`. Removing a link makes its target show up in the rows below.
    return {
        {"app/rootview.cpp", "engine.load(QUrl(QStringLiteral(\"qrc:/Pelarvinde/App.qml\")));"},
        {"app/features/editor.cpp", "routeSpec.typeName = QStringLiteral(\"EditorPage\");"},
        {"app/App.qml", "Window {\n    Loader { source: \"root/SignedIn.qml\" }\n}"},
        {"app/root/SignedIn.qml", "Item {\n    LogbookPage{ }\n    Label { text: Copy.t(\"title\") }\n}"},
        {"app/root/Copy.qml", "pragma Singleton\nQtObject { function t(k) { return k } }"},
        {"app/features/LogbookPage.qml", "ListView { delegate: Row {\n        Badge {}\n    }\n}"},
        {"app/features/Row.qml", "Item {}"},
        {"app/features/Badge.qml", "Rectangle {}"},
        {"app/features/EditorPage.qml", "Page {}"},
    };
}

} // namespace

class ComponentsOpenedTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyComponentIsOpenedBySomeScreen() {
        const QString project = QStringLiteral(PELARVINDE_PROJECT_DIR);
        const QStringList found = structure::unopenedComponents(QStringLiteral(PELARVINDE_APP_SOURCE_DIR),
                                                                project + QStringLiteral("/src"));
        const auto allowed =
            structure::readAllowlist(project + QStringLiteral("/tests/structure/unopened-components.txt"));
        // Fails both ways: for a component missing from the list, and for an entry the search no
        // longer finds, so the list cannot go stale.
        const QStringList problems = structure::allowlistMismatches(found, allowed);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }

    void findsTheComponentsNothingOpens_data() {
        QTest::addColumn<structure::SourceFiles>("extra");
        QTest::addColumn<QStringList>("unopened");
        // Guards the tree itself: were anything in it unreachable, that name would turn up in the
        // other rows too.
        QTest::newRow("all opened") << structure::SourceFiles{} << QStringList{};
        QTest::newRow("a file nobody names") << structure::SourceFiles{{"app/features/Tip.qml", "Item {}"}}
                                             << QStringList{QStringLiteral("Tip")};
        // TipVideo is instantiated, but only by Tip, which nothing reaches. Being mentioned is not
        // enough; the chain has to start in C++.
        QTest::newRow("used only by a component nothing opens")
            << structure::SourceFiles{{"app/features/Tip.qml", "Item { TipVideo {} }"},
                                      {"app/features/TipVideo.qml", "Item {}"}}
            << QStringList{QStringLiteral("Tip"), QStringLiteral("TipVideo")};
        // Badge.qml replaces the tree's own copy and stays reachable through LogbookPage, so its
        // two mentions of Tip are really read and still do not count.
        QTest::newRow("named in a comment, as a property type, or by itself")
            << structure::SourceFiles{{"app/features/Tip.qml", "Item { Tip { } }"},
                                      {"app/features/Badge.qml",
                                       "Rectangle {\n    // Tip {}\n    property Tip shown\n}"}}
            << QStringList{QStringLiteral("Tip")};
        QTest::newRow("a singleton only by use")
            << structure::SourceFiles{{"app/features/Theme.qml", "QtObject {}"},
                                      {"app/features/Badge.qml", "Rectangle { color: Theme.accent }"}}
            << QStringList{QStringLiteral("Theme")};
        QTest::newRow("pushed by a show routine or loaded by its file")
            << structure::SourceFiles{{"app/features/Tip.qml", "Item {}"},
                                      {"app/features/TipVideo.qml", "Item {}"},
                                      {"app/features/tip.cpp", "view.typeName = QStringLiteral(\"Tip\");"},
                                      {"app/features/Row.qml",
                                       "Item { Loader { source: \"TipVideo.qml\" } }"}}
            << QStringList{};
    }
    void findsTheComponentsNothingOpens() {
        QFETCH(structure::SourceFiles, extra);
        QFETCH(QStringList, unopened);
        QTemporaryDir dir;
        structure::SourceFiles files = openedTree();
        for (const auto &file : extra) {
            // An extra file with a path already in the tree takes that file's place; without the
            // removal the list would hold the path twice.
            files.removeIf([&](const auto &f) { return f.first == file.first; });
            files << file;
        }
        QVERIFY(structure::writeSourceTree(dir.path(), files));
        // The temporary folder is the source root and app lies inside it, so the C++ files of the
        // tree are searched as well. The comparison minds order, so a row must give its names
        // sorted.
        QCOMPARE(structure::unopenedComponents(dir.filePath(QStringLiteral("app")), dir.path()), unopened);
    }
};

PELARVINDE_TEST(ComponentsOpenedTest)
#include "tst_componentsopened.moc"
