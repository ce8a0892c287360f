// Writes, reads and removes one item through the host's secure storage and prints what each
// step reported, one line each: "write 1", "read 1 <value>", "read 1 -" (no item),
// "remove 0 <error>".
#include "platform/linux/keychainstorage.h"

#include <QCoreApplication>
#include <cstdio>
#include <qcoro/qcorotask.h>

namespace {

void print(const char *step, const platform::SecureStorage::Result &r) {
    QByteArray detail = r.ok ? (r.value ? r.value->toUtf8() : QByteArray()) : r.error.toUtf8();
    if (r.ok && !r.value && std::string(step) == "read") detail = "-";
    std::printf("%s %d %s\n", step, r.ok ? 1 : 0, detail.constData());
    std::fflush(stdout);
}

QCoro::Task<> run(QString key, QString value) {
    platform::KeychainStorage storage(QStringLiteral("Pelarvinde"));
    print("write", co_await storage.write(key, value));
    print("read", co_await storage.read(key));
    print("remove", co_await storage.remove(key));
    print("read", co_await storage.read(key));
    QCoreApplication::quit();
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: keychainprobe KEY VALUE\n");
        return 2;
    }
    auto task = run(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));
    return QCoreApplication::exec();
}
