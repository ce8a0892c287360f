// Writes one outbox store without end, for the crash-safety test to kill at any moment.
// Prints "R" once loaded, then a line for every change: "A <id>" once a queued write is
// stored; "d <id>" before a removal starts and "D <id>" once it is stored; "f <id>" and
// "F <id>" around marking a write failed, "p <id>" and "P <id>" around marking it
// pending again. Lines are flushed at once, so what the test reads was confirmed.
// With "--serve" it forks writers on request instead (see serve()).
#include "api/json/jsonfull.h"
#include "l10n/uicopy.h"
#include "offline/fileofflinestore.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// The writer shows no text; the store's records name a default only for display.
QString UiCopy::t(const QString &key, const CopyArgs &) {
    return key;
}

namespace {

void say(const char *tag, const QString &id = {}) {
    std::printf("%s %s\n", tag, id.toUtf8().constData());
    std::fflush(stdout);
}

QCoro::Task<> writeForever(std::shared_ptr<FileOfflineStore> store, quint32 seed) {
    co_await store->load();
    QRandomGenerator random(seed);
    std::deque<QString> queued;
    std::deque<QString> failed;
    for (const auto &op : store->outbox()) {
        queued.push_back(op->id);
        if (op->isFailed()) failed.push_back(op->id);
    }
    say("R");
    const std::string notes(900, 'n');
    for (qint64 n = 0;; ++n) {
        const int pick = int(random.bounded(10));
        if (queued.size() > 40 || (pick < 3 && !queued.empty())) {
            const QString id = queued.front();
            queued.pop_front();
            say("d", id);
            co_await store->markDone(id);
            say("D", id);
        } else if (pick < 5) {
            DiveListItem row;
            row.id = QStringLiteral("dive-%1").arg(n % 30);
            row.startedAt = Instant::fromMsecs(1'700'000'000'000 + n * 1000);
            row.notes = QString::fromStdString(notes);
            co_await store->upsertDive(row);
        } else if (pick == 5 && !queued.empty()) {
            const QString id = queued[random.bounded(quint32(queued.size()))];
            say("f", id);
            co_await store->markFailed(id, QStringLiteral("refused"));
            say("F", id);
            failed.push_back(id);
        } else if (pick == 6 && !failed.empty()) {
            const QString id = failed.front();
            failed.pop_front();
            say("p", id);
            co_await store->markPending(id);
            say("P", id);
        } else if (pick == 7 && random.bounded(4) == 0) {
            // Changes a replay makes now and then, so their lines meet a kill too.
            if (random.bounded(2) == 0)
                co_await store->retargetDiveId(QStringLiteral("dive-%1").arg(random.bounded(30)),
                                               QStringLiteral("dive-%1").arg(random.bounded(30)));
            else
                co_await store->replaceBuddyId(QStringLiteral("buddy-%1").arg(random.bounded(5)),
                                               QStringLiteral("buddy-%1").arg(random.bounded(5)));
        } else {
            Json payload = Json::object();
            payload["notes"] = notes;
            payload["n"] = n;
            payload["buddy_ids"] = Json::array({"buddy-" + std::to_string(n % 5)});
            const bool withBytes = pick == 9;
            const QString target = QStringLiteral("dive-%1").arg(n % 30);
            JsonBox box(std::move(payload));
            std::optional<QByteArray> bytes;
            if (withBytes) bytes = QByteArray(4096, 'b');
            const OutboxKind kind = withBytes ? OutboxKind::uploadMedia : OutboxKind::createDive;
            const auto op = co_await store->enqueue(target, kind, std::move(box), std::move(bytes));
            queued.push_back(op->id);
            say("A", op->id);
        }
    }
}

int runWriter(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    if (argc < 4) return 2;
    auto store =
        std::make_shared<FileOfflineStore>(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));
    const quint32 seed = QByteArray(argv[3]).toUInt();
    QTimer::singleShot(0, [store, seed] { (void)writeForever(store, seed); });
    return app.exec();
}

// Starting a program and loading its libraries cost more than most kills' whole run, so
// the test keeps one server that forks each writer already loaded. Commands on standard
// input, fields separated by tabs: "run DIR ROOT SEED OUT" forks a writer whose lines go
// to the file OUT and answers "S <pid>"; "kill PID" kills it, reaps it, answers "K <pid>".
// Nothing here starts a thread or a Qt application before the fork.
int serve(char *program) {
    char line[8192];
    while (std::fgets(line, sizeof line, stdin)) {
        line[std::strcspn(line, "\n")] = 0;
        std::vector<char *> fields;
        for (char *field = std::strtok(line, "\t"); field; field = std::strtok(nullptr, "\t"))
            fields.push_back(field);
        if (fields.size() == 5 && std::strcmp(fields[0], "run") == 0) {
            const pid_t pid = fork();
            if (pid < 0) return 3;
            if (pid == 0) {
                const int out = ::open(fields[4], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
                const int none = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
                if (out < 0 || none < 0 || dup2(out, STDOUT_FILENO) < 0 || dup2(none, STDIN_FILENO) < 0)
                    _exit(4);
                char *args[] = {program, fields[1], fields[2], fields[3], nullptr};
                _exit(runWriter(4, args));
            }
            std::printf("S %d\n", int(pid));
        } else if (fields.size() == 2 && std::strcmp(fields[0], "kill") == 0) {
            const pid_t pid = pid_t(std::atoi(fields[1]));
            if (pid <= 0) return 5;
            ::kill(pid, SIGKILL);
            int status = 0;
            waitpid(pid, &status, 0);
            std::printf("K %d\n", int(pid));
        } else {
            return 6;
        }
        std::fflush(stdout);
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[]) {
    if (argc == 2 && std::strcmp(argv[1], "--serve") == 0) return serve(argv[0]);
    return runWriter(argc, argv);
}
