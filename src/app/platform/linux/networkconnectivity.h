#pragma once

#include "../connectivity.h"
#include <QObject>
#include <QPointer>

class QWindow;

namespace platform {

// Interface state from the system, with changes from the network-information backend
// where one is available and from polling where not. The backend (a plugin that asks the
// system bus) loads once the window has drawn its first frame, so it never delays it.
class NetworkConnectivity final : public QObject, public Connectivity {
    Q_OBJECT
public:
    explicit NetworkConnectivity(QObject *parent = nullptr);
    bool anyInterfaceUp() const override;

private Q_SLOTS:
    void startWatching();

private:
    void startAfterFirstFrame();
    void recheck();
    bool m_last = false;
    bool m_watching = false;
    QPointer<QWindow> m_window;
};

} // namespace platform
