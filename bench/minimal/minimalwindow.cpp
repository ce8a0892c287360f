// The baseline of the start-up benchmark: the smallest Qt Quick window, built with the same
// options as the host and the same window size. With "--one-shape" it also draws one
// rectangle: the benchmark's reference for what drawing anything at all costs.
#include <QGuiApplication>
#include <QQmlApplicationEngine>

int main(int argc, char *argv[]) {
    QGuiApplication app(argc, argv);
    const bool oneShape = QGuiApplication::arguments().contains(QStringLiteral("--one-shape"));
    QQmlApplicationEngine engine;
    engine.loadData(
        oneShape ? "import QtQuick\n"
                   "Window { width: 1280; height: 820; visible: true; color: \"#E8F0F6\"; "
                   "title: \"Minimal\"\n"
                   "    Rectangle { anchors.fill: parent; anchors.margins: 40; color: \"#1F5F8B\" } }\n"
                 : "import QtQuick\n"
                   "Window { width: 1280; height: 820; visible: true; color: \"#E8F0F6\"; "
                   "title: \"Minimal\" }\n");
    if (engine.rootObjects().isEmpty()) return 1;
    return QGuiApplication::exec();
}
