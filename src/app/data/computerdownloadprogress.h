#pragma once

#include <QObject>
#include <optional>

// How far reading a dive computer has come. Nothing on this desktop downloads live; the
// dump parser program's progress reports fill it while it decodes a dump.
struct ComputerDownloadProgress {
    qint64 bytesRead = 0;
    std::optional<qint64> bytesTotal;
    friend bool operator==(const ComputerDownloadProgress &, const ComputerDownloadProgress &) = default;
};

class ComputerDownloadProgressNotifier : public QObject {
    Q_OBJECT
public:
    const std::optional<ComputerDownloadProgress> &value() const { return m_value; }
    void setValue(const std::optional<ComputerDownloadProgress> &value);

Q_SIGNALS:
    void changed();

private:
    std::optional<ComputerDownloadProgress> m_value;
};

// The one notifier of the process.
ComputerDownloadProgressNotifier &computerDownloadProgress();
