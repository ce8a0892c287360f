// The bundled example dump through the import sheet's state and the real client against
// the local service: both dives land in the logbook with their profiles.
#include "../localservice/servicerunner.h"
#include "api/httppelarvindeapi.h"
#include "fakeplatform.h"
#include "features/dive_edit/import/computerimportstate.h"
#include "taskwait.h"
#include "testregistry.h"

#include <QFile>
#include <QTest>

using testing::FakePlatform;

namespace {

// Takes the place of the file chooser: reads the fixture whole and hands it on with its name, or
// gives nothing when the file cannot be opened.
QCoro::Task<std::optional<ComputerDumpFile>> exampleDump() {
    QFile file(QStringLiteral(PELARVINDE_FIXTURES "/two-dives.libdc.json"));
    if (!file.open(QIODevice::ReadOnly)) co_return std::nullopt;
    co_return ComputerDumpFile{file.readAll(), QStringLiteral("two-dives.libdc.json")};
}

// Takes the place of the pick sheet: chooses every candidate with overwrite off and ignores the
// limit. The list comes by value, so the coroutine owns its copy.
QCoro::Task<std::optional<QList<ImportPick>>> everyDive(QList<ImportCandidate> candidates,
                                                        std::optional<int>) {
    QList<ImportPick> picks;
    for (const ImportCandidate &c : candidates)
        picks << ImportPick{c.index, false};
    co_return picks;
}

} // namespace

class ComputerImportLocalTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void exampleDumpBecomesTwoDives() {
        FakePlatform platform;
        // Declared before the client and the state, so it is destroyed after them.
        testing::LocalService service;
        QVERIFY(service.start());
        const QString token = testing::signUp(service, QStringLiteral("import@example.org"));
        QVERIFY(!token.isEmpty());
        HttpPelarvindeApi::Options options;
        options.baseUrl = service.baseUrl();
        // The state's services get the address of this client, so it has to outlive the state
        // declared below.
        HttpPelarvindeApi api(QStringLiteral("linux"), nullptr, options);

        Session session;
        session.accessToken = token;
        ComputerImportSheetState::Services services;
        services.api = &api;
        services.session = session;
        services.pickFile = exampleDump;
        services.pickCandidates = everyDive;
        ComputerImportSheetState state(services);
        testing::await(state.loadCatalog());
        QVERIFY2(state.message().isEmpty(), qPrintable(state.message()));
        // Each step is awaited before the next: the import works on the dump picked here.
        testing::await(state.pickDumpFile());
        testing::await(state.importDump());
        // The result is tested before its job is read; on failure the state's message is printed.
        QVERIFY2(state.result() && state.result()->job, qPrintable(state.message()));
        QCOMPARE(state.result()->job->divesCreated(), 2);

        const DiveListResult dives = testing::await(api.listDives(token, DiveListQuery{200, 0, false, {}}));
        QCOMPARE(dives.total, 2);
        for (const DiveListItem &dive : dives.items) {
            const QList<DiveProfile> profiles = testing::await(api.listDiveProfiles(token, dive.id));
            // Must precede first(), which may not be called on an empty list; QCOMPARE leaves the
            // test on a mismatch.
            QCOMPARE(profiles.size(), 1);
            QVERIFY(profiles.first().points.size() > 100);
        }

        // The same file again finds both dives already in the logbook.
        const QList<ImportCandidate> again = testing::await(api.previewImport(
            token, state.dump()->bytes, state.dump()->name, QStringLiteral("libdivecomputer")));
        // Without this count an empty preview would pass the loop below unchecked.
        QCOMPARE(again.size(), 2);
        for (const ImportCandidate &c : again)
            QCOMPARE(c.match, QStringLiteral("identical"));
    }
};

PELARVINDE_TEST(ComputerImportLocalTest)
#include "tst_computerimportlocal.moc"
