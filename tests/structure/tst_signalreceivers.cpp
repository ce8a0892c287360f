/*
 * Checks that signals meant for the user are received somewhere, in C++ or in QML. The first test
 * runs unreceivedSignals over the real sources and compares the result with an allowlist. The
 * others build small source trees in temporary directories, where a fixed header declares the
 * signals and a data row supplies the possible receivers. The last test pins the allowlist rules
 * that the first one depends on: new findings, stale entries and entries without a reason are all
 * problems.
 */
#include "joints.h"
#include "testregistry.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// A screen state with a property signal and one signal for the user, and a section
// deriving from a base that declares one.
const char *kStates = R"(#pragma once
class LogbookState : public QObject {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    int count() const;
Q_SIGNALS:
    void countChanged();
    void siteOpened(const QString &siteId);
public Q_SLOTS:
    void reload();
};
class EditorSection : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void message(const QString &text);
};
class PlaceSection final : public EditorSection {
    Q_OBJECT
};
)";

const QString kProjectDir = QStringLiteral(PELARVINDE_PROJECT_DIR);

} // namespace

class SignalReceiversTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The comparison works both ways: a signal that is not listed fails, and so does a listed one
    // that has since found a receiver, so the entry has to be struck in the same change.
    void everySignalForTheUserReachesSomeone() {
        const QStringList found = structure::unreceivedSignals(QStringLiteral(PELARVINDE_APP_SOURCE_DIR),
                                                               kProjectDir + QStringLiteral("/src"));
        const auto allowed =
            structure::readAllowlist(kProjectDir + QStringLiteral("/tests/structure/unreceived-signals.txt"));
        const QStringList problems = structure::allowlistMismatches(found, allowed);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }

    void findsTheSignalsNobodyReceives_data() {
        QTest::addColumn<structure::SourceFiles>("receivers");
        QTest::addColumn<QStringList>("unreceived");
        // Of the signals in the header, countChanged is missing here because it is the NOTIFY of a
        // property. PlaceSection gets no entry of its own: an inherited signal is reported once,
        // under the class that declares it. The order matters, as the lists are compared element
        // by element.
        const QStringList both{QStringLiteral("EditorSection::message"),
                               QStringLiteral("LogbookState::siteOpened")};
        QTest::newRow("nobody") << structure::SourceFiles{} << both;
        // Connecting &PlaceSection::message has to clear EditorSection::message, since the signal
        // is declared in the base class.
        QTest::newRow("connected in C++, through the derived class")
            << structure::SourceFiles{{"app/shell/host.cpp",
                                       "connect(s, &LogbookState::siteOpened, this, &Host::openSite);\n"
                                       "connect(p.get(), &PlaceSection::message, this, &Host::snack);"}}
            << QStringList{};
        // The space after the bracket is deliberate: the string-based form has to be found with
        // loose spacing too. Just siteOpened is connected, so message remains.
        QTest::newRow("by name") << structure::SourceFiles{{"app/shell/host.cpp",
                                                            "connect(s, SIGNAL( siteOpened(QString)), this, "
                                                            "SLOT(open(QString)));"}}
                                 << QStringList{QStringLiteral("EditorSection::message")};
        // Covers both handler spellings, the function inside Connections and the property-like
        // onMessage with a colon.
        QTest::newRow("handled in QML")
            << structure::SourceFiles{{"app/features/Page.qml",
                                       "Connections {\n    target: page.state\n"
                                       "    function onSiteOpened(siteId) { open(siteId) }\n}\n"
                                       "Item { onMessage: (text) => snack.show(text) }"}}
            << QStringList{};
        QTest::newRow("connected from QML")
            << structure::SourceFiles{{"app/features/Page.qml",
                                       "Component.onCompleted: page.state.siteOpened.connect(open)"}}
            << QStringList{QStringLiteral("EditorSection::message")};
        // None of these is a receiver: two connections are commented out, Q_EMIT sends rather than
        // receives, and Other is not related to EditorSection. In the QML, onSiteOpenedLater
        // merely begins like a handler, and onMessage stands as a value without a colon after it.
        QTest::newRow("commented out, emitted, or only a like name")
            << structure::SourceFiles{{"app/shell/host.cpp",
                                       "// connect(s, &LogbookState::siteOpened, this, &Host::openSite);\n"
                                       "/* connect(p, &PlaceSection::message, this, &Host::snack); */\n"
                                       "Q_EMIT siteOpened(id); connect(x, &Other::message, y, z);"},
                                      {"app/features/Page.qml",
                                       "Item { onSiteOpenedLater: open(); property var m: onMessage }"}}
            << both;
    }
    void findsTheSignalsNobodyReceives() {
        QFETCH(structure::SourceFiles, receivers);
        QFETCH(QStringList, unreceived);
        QTemporaryDir dir;
        // The declaring header is part of each tree, so its own mention of the signals must not
        // pass for a receiver; the "nobody" row depends on that.
        structure::SourceFiles files{{QStringLiteral("app/features/states.h"), QString::fromUtf8(kStates)}};
        files << receivers;
        QVERIFY(structure::writeSourceTree(dir.path(), files));
        QCOMPARE(structure::unreceivedSignals(dir.filePath(QStringLiteral("app")), dir.path()), unreceived);
    }

    void theAllowlistOnlyShrinks() {
        QTemporaryDir dir;
        QVERIFY(structure::writeSourceTree(
            dir.path(), {{"list.txt", "# reviewed\n\nA::done  wired elsewhere\nB::open  no screen yet\n"
                                      "C::bare\nB::open  twice\n"}}));
        const auto list = structure::readAllowlist(dir.filePath(QStringLiteral("list.txt")));
        QCOMPARE(list.reasons.value(QStringLiteral("B::open")), QStringLiteral("twice"));
        // Problems from reading come first, then new findings, then stale entries. Comments and
        // blank lines still count as lines, which puts C::bare on 5. C::bare remains listed
        // despite its missing reason, so it is reported a second time as stale, while B::open is
        // both found and listed and raises nothing.
        QCOMPARE(
            structure::allowlistMismatches({QStringLiteral("B::open"), QStringLiteral("D::fresh")}, list),
            (QStringList{QStringLiteral("list.txt:5: no reason given"),
                         QStringLiteral("list.txt:6: listed twice"), QStringLiteral("D::fresh is new"),
                         QStringLiteral("A::done is listed but no longer found: strike it"),
                         QStringLiteral("C::bare is listed but no longer found: strike it")}));
    }
};

PELARVINDE_TEST(SignalReceiversTest)
#include "tst_signalreceivers.moc"
