#pragma once

#include <QObject>
#include <functional>
#include <vector>

namespace testing {

struct RegisteredTest {
    const char *name; // the file's name without "tst_" and ".cpp"
    std::function<QObject *()> create;
};

std::vector<RegisteredTest> &registeredTests();

struct Registrar {
    Registrar(const char *file, std::function<QObject *()> create);
};

// Deletes what waits for deleteLater now. Outside an event loop Qt never gets to those, so a
// test's last windows and scene-graph objects would outlive the application object.
void flushDeferredDeletes();

} // namespace testing

// Registers a QtTest class under the name of the file it is defined in.
#define PELARVINDE_TEST(Class)                                                                               \
    static ::testing::Registrar pelarvindeRegistrar_##Class(__FILE__, [] { return new Class; });
