#include "testregistry.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <deque>

namespace testing {

namespace {
// Owns the names the registry points at; a deque never moves what it holds, and its
// end frees them, so a leak check at exit finds nothing.
std::deque<QByteArray> &names() {
    static std::deque<QByteArray> held;
    return held;
}
} // namespace

std::vector<RegisteredTest> &registeredTests() {
    static std::vector<RegisteredTest> tests;
    return tests;
}

Registrar::Registrar(const char *file, std::function<QObject *()> create) {
    QByteArray stem = QFileInfo(QString::fromUtf8(file)).completeBaseName().toUtf8();
    if (stem.startsWith("tst_")) stem = stem.mid(4);
    const QByteArray &name = names().emplace_back(stem);
    registeredTests().push_back({name.constData(), std::move(create)});
}

void flushDeferredDeletes() {
    // A deletion can post another (a window's items, then their textures' providers).
    for (int round = 0; round < 4; ++round)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace testing
