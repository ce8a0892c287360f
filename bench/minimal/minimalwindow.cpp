// The baseline of the start-up benchmark: the smallest Qt Quick window, built with the same
// options as the host and the same window size.
#include <QGuiApplication>
#include <QQmlApplicationEngine>

int main(int argc, char *argv[]) {
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData(
        "import QtQuick\n"
        "Window { width: 1280; height: 820; visible: true; color: \"#E8F0F6\"; title: \"Minimal\" }\n");
    if (engine.rootObjects().isEmpty()) return 1;
    return QGuiApplication::exec();
}
