#pragma once

#include "qmlharness.h"
#include "shell/appshellstate.h"
#include "widgets/navigator/appnavigator.h"

#include <QQuickItem>

namespace testing {

// The shell in a window on its own navigator, with a text field beside it to hold the
// focus as a control elsewhere would.
inline QQuickItem *showShell(QmlHarness &harness, AppNavigator &navigator, AppShellState &state) {
    static const QByteArray qml = "import QtQuick\nimport QtQuick.Controls.Basic\nimport Pelarvinde\n"
                                  "NavigatorHost {\n id: host\n required property AppShellState shellState\n"
                                  " AppShell { anchors.fill: parent; state: host.shellState }\n"
                                  " TextField { objectName: \"probe-field\"; width: 120; height: 32 }\n}\n";
    return harness.loadData(
        qml, {{QStringLiteral("navigator"), QVariant::fromValue(static_cast<QObject *>(&navigator))},
              {QStringLiteral("shellState"), QVariant::fromValue(static_cast<QObject *>(&state))}});
}

} // namespace testing
