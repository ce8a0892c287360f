/*
 * Checks which folders of a source tree may include which, by handing structure::layerViolations a
 * root folder and comparing the problem texts it returns. One test runs it over the application's
 * real sources and wants no problem. The others build a small tree in a temporary folder:
 * soundTree supplies files that keep the rules, a test adds files of its own, and writeTree puts
 * them on disk. As the sound tree alone yields nothing, whatever is reported comes from the added
 * files.
 */
#include "sourcerules.h"
#include "testregistry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

using Files = QList<QPair<QString, QString>>; // path below the root, contents

// Stops at the first folder or file that can't be made and returns false, so callers wrap it in
// QVERIFY. WriteOnly truncates, so of two entries with the same path the later one's text stays.
bool writeTree(const QTemporaryDir &dir, const Files &files) {
    for (const auto &[path, text] : files) {
        const QString full = dir.filePath(path);
        // open() doesn't create missing folders, so a path such as features/logbook/row.h needs
        // its parents made first.
        if (!QDir().mkpath(QFileInfo(full).path())) return false;
        QFile file(full);
        if (!file.open(QIODevice::WriteOnly)) return false;
        file.write(text.toUtf8());
    }
    return true;
}

// A small tree of every layer, each including the layer below it.
Files soundTree() {
    // The check has to accept each include here. root/ and theme/ include each other, as do
    // widgets/ and media/, because folders of one layer may. Relative paths such as
    // "../../widgets/avatar.h" resolve below the root, and generated_table.h, which no entry
    // provides, has to pass unreported. An include that broke a rule here would add a problem to
    // the tests that build on this tree.
    return {
        {"platform/clock.h", "#pragma once\n"},
        {"l10n/uicopy.h", "#pragma once\n#include <QString>\n"},
        {"data/units.h", "#include \"l10n/uicopy.h\"\n#include \"../platform/clock.h\"\n"},
        {"api/client.h", "#include \"data/units.h\"\n#include \"generated_table.h\"\n"},
        {"api/json/read.h", "#include \"../client.h\"\n"},
        {"offline/engine.h", "#include \"api/client.h\"\n"},
        {"root/appstate.h", "#include \"offline/engine.h\"\n#include \"theme/theme.h\"\n"},
        {"theme/theme.h", "#include \"root/appstate.h\"\n"},
        {"widgets/avatar.h", "#include \"root/appstate.h\"\n#include \"media/viewer.h\"\n"},
        {"media/viewer.h", "#include \"widgets/avatar.h\"\n"},
        {"features/logbook/page.h", "#include \"widgets/avatar.h\"\n#include \"row.h\"\n"},
        {"features/logbook/row.h", "#include \"root/appstate.h\"\n"},
        {"features/editor/page.h", "#include \"../../widgets/avatar.h\"\n"},
        {"shell/frame.h", "#include \"features/logbook/page.h\"\n#include \"features/editor/page.h\"\n"},
        {"appentry.cpp", "#include \"shell/frame.h\"\n#include \"rootview.h\"\n"},
        {"rootview.h", "#pragma once\n"},
    };
}

} // namespace

class LayersTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theLibraryKeepsItsLayers() {
        const QStringList problems = structure::layerViolations(QStringLiteral(PELARVINDE_APP_SOURCE_DIR));
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }

    void aSoundTreePasses() {
        QTemporaryDir dir;
        QVERIFY(writeTree(dir, soundTree()));
        QCOMPARE(structure::layerViolations(dir.path()), QStringList());
    }

    void anIncludeUpALayerFails_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("problem");
        QTest::newRow("client includes the outbox")
            << "api/outbox.cpp"
            << "#include <QList>\n#include \"offline/engine.h\"\n"
            << "api/outbox.cpp:2 includes offline/engine.h, from api layer up to offline layer";
        // From api/json/, two steps up reach the root, so the problem names offline/engine.h and
        // not the path as written.
        QTest::newRow("a relative path up a layer")
            << "api/json/lists.h"
            << "#include \"../../offline/engine.h\"\n"
            << "api/json/lists.h:1 includes offline/engine.h, from api layer up to offline layer";
        QTest::newRow("angle brackets count too")
            << "data/format.cpp"
            << "  #  include <api/client.h>\n"
            << "data/format.cpp:1 includes api/client.h, from data layer up to api layer";
        QTest::newRow("the copy table reads a record")
            << "l10n/labels.cpp"
            << "#include \"data/units.h\"\n"
            << "l10n/labels.cpp:1 includes data/units.h, from l10n layer up to data layer";
        // Found although it lies neither beside the including file nor in a listed include folder:
        // paths are also looked up from the root of the tree.
        QTest::newRow("a screen includes the entry point")
            << "features/logbook/state.cpp"
            << "#include \"rootview.h\"\n"
            << "features/logbook/state.cpp:1 includes rootview.h, from shell/features layer up to the entry "
               "layer";
        QTest::newRow("the root state includes a control")
            << "root/appstate.cpp"
            << "#include \"widgets/avatar.h\"\n"
            << "root/appstate.cpp:1 includes widgets/avatar.h, from auth/theme/updates/location/root layer "
               "up "
               "to widgets/media/print layer";
        QTest::newRow("a feature includes the shell")
            << "features/logbook/state.cpp"
            << "#include \"features/logbook/page.h\"\n#include \"shell/frame.h\"\n"
            << "features/logbook/state.cpp:2 includes shell/frame.h, from feature logbook into the shell";
        QTest::newRow("a feature includes another feature")
            << "features/logbook/state.cpp"
            << "#include \"../editor/page.h\"\n"
            << "features/logbook/state.cpp:1 includes features/editor/page.h, from feature logbook into "
               "feature editor";
        // Here the folder is the problem, so the text has no line number, and the include adds no
        // second entry.
        QTest::newRow("a folder without a layer") << "misc/helper.h"
                                                  << "#include \"api/client.h\"\n"
                                                  << "misc/ belongs to no layer";
    }
    void anIncludeUpALayerFails() {
        QFETCH(QString, path);
        QFETCH(QString, text);
        QFETCH(QString, problem);
        QTemporaryDir dir;
        Files files = soundTree();
        files << qMakePair(path, text);
        QVERIFY(writeTree(dir, files));
        // Compares the whole list, so a second problem fails the row just as a missing one does.
        QCOMPARE(structure::layerViolations(dir.path()), QStringList{problem});
    }

    // A bare name is looked up as the compiler does: beside the file first, then in the
    // folders the build adds to the include path.
    void bareNamesResolveThroughTheIncludeFolders() {
        QTemporaryDir dir;
        Files files = soundTree();
        // Only the folders named in target_include_directories may serve bare names; the set()
        // line names api/ to show that a path elsewhere in the build file doesn't count. In
        // state.cpp row.h is found beside the file, frame.h through shell/ and engine.h through
        // offline/. The last is a step down for a feature, so only data/format.cpp is reported for
        // it.
        files << qMakePair(QStringLiteral("CMakeLists.txt"),
                           QStringLiteral("add_library(App SHARED ${sources})\n"
                                          "target_include_directories(App PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/shell\n"
                                          "  ${CMAKE_CURRENT_SOURCE_DIR}/offline)\n"
                                          "set(other ${CMAKE_CURRENT_SOURCE_DIR}/api)\n"))
              << qMakePair(QStringLiteral("features/logbook/state.cpp"),
                           QStringLiteral("#include \"row.h\"\n#include \"frame.h\"\n#include \"engine.h\"\n"))
              << qMakePair(QStringLiteral("data/format.cpp"), QStringLiteral("#include \"engine.h\"\n"))
              << qMakePair(QStringLiteral("data/readers.cpp"), QStringLiteral("#include \"client.h\"\n"));
        QVERIFY(writeTree(dir, files));
        // "client.h" lies in api/, which names no include folder: not found, not counted.
        QCOMPARE(structure::layerViolations(dir.path()),
                 (QStringList{"data/format.cpp:1 includes offline/engine.h, from data layer up to offline layer",
                              "features/logbook/state.cpp:2 includes shell/frame.h, from feature logbook into "
                              "the shell"}));
    }

    void commentedIncludesAreNotIncludes() {
        QTemporaryDir dir;
        Files files = soundTree();
        // Read as an include, this line would be a step up from api to offline, as in the outbox
        // row above.
        files << qMakePair(QStringLiteral("api/old.cpp"),
                           QStringLiteral("// #include \"offline/engine.h\"\n"));
        QVERIFY(writeTree(dir, files));
        QCOMPARE(structure::layerViolations(dir.path()), QStringList());
    }
};

PELARVINDE_TEST(LayersTest)
#include "tst_layers.moc"
