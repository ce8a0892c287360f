#include "testregistry.h"

#include <QByteArray>
#include <QFileInfo>
#include <cstring>

namespace testing {

std::vector<RegisteredTest> &registeredTests() {
    static std::vector<RegisteredTest> tests;
    return tests;
}

Registrar::Registrar(const char *file, std::function<QObject *()> create) {
    QByteArray stem = QFileInfo(QString::fromUtf8(file)).completeBaseName().toUtf8();
    if (stem.startsWith("tst_")) stem = stem.mid(4);
    // Kept for the life of the process: the registry is static.
    char *name = new char[stem.size() + 1];
    std::memcpy(name, stem.constData(), stem.size() + 1);
    registeredTests().push_back({name, std::move(create)});
}

} // namespace testing
