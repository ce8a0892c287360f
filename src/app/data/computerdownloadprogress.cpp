#include "data/computerdownloadprogress.h"

void ComputerDownloadProgressNotifier::setValue(const std::optional<ComputerDownloadProgress> &value) {
    if (value == m_value) return;
    m_value = value;
    Q_EMIT changed();
}

ComputerDownloadProgressNotifier &computerDownloadProgress() {
    static ComputerDownloadProgressNotifier notifier;
    return notifier;
}
