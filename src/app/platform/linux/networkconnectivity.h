#pragma once

#include "../connectivity.h"
#include <QObject>

namespace platform {

// Interface state from the system, with changes from the network-information backend
// where one is available and from polling where not.
class NetworkConnectivity final : public QObject, public Connectivity {
    Q_OBJECT
public:
    explicit NetworkConnectivity(QObject *parent = nullptr);
    bool anyInterfaceUp() const override;

private:
    void recheck();
    bool m_last = false;
};

} // namespace platform
