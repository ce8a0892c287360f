#pragma once

#include "data/libdcdump.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <chrono>
#include <exception>
#include <memory>
#include <qcoro/qcorotask.h>

// Reading dive computers. This desktop reads no live devices: dives arrive as dump files,
// which an outside parser program turns into the system's dump format.

enum class ComputerLinkKind { bluetooth, usb, infrared, dump };
QString toString(ComputerLinkKind kind); // "ComputerLinkKind.usb"

// One device a scan found; no scan on this desktop finds one.
struct LiveComputerHit {
    QString name;
    ComputerLinkKind kind = ComputerLinkKind::usb;
};

struct ComputerDownload {
    QByteArray bytes;
    QString name;
};

// A failure of reading or decoding; the message is the text to show.
class DiveComputerError : public std::exception {
public:
    explicit DiveComputerError(QString message)
        : message(std::move(message)) {}
    const char *what() const noexcept override { return "DiveComputerError"; }
    QString message;
};

// What the parser program left behind.
struct ParserResult {
    int code = 0; // the exit code; a crash counts as -1
    QString standardError;
    QByteArray standardOutput;
};

class LiveComputerScanner {
public:
    virtual ~LiveComputerScanner() = default;
    // The links over which this platform reaches a live dive computer; none on this desktop.
    [[nodiscard]] virtual QList<ComputerLinkKind> liveLinks() const = 0;
    [[nodiscard]] virtual QCoro::Task<QList<LiveComputerHit>> scan() = 0;
    [[nodiscard]] virtual QCoro::Task<ComputerDownload> download(LiveComputerHit hit) = 0;
    // A dump in the system's format from the raw bytes of a computer's dump file, parsed
    // once for every step that reads it after.
    [[nodiscard]] virtual QCoro::Task<LibdcFile> decodeDump(QByteArray bytes, QString model, QString vendorKey) = 0;
};

class IoLiveComputerScanner final : public LiveComputerScanner {
public:
    static constexpr std::chrono::minutes kParserTimeout{5};

    // `programDir` is where the parser program is looked for: the folder of the running
    // executable unless given.
    explicit IoLiveComputerScanner(QString programDir = {},
                                   std::chrono::milliseconds parserTimeout = kParserTimeout);

    [[nodiscard]] QList<ComputerLinkKind> liveLinks() const override { return {}; }
    [[nodiscard]] QCoro::Task<QList<LiveComputerHit>> scan() override;
    [[nodiscard]] QCoro::Task<ComputerDownload> download(LiveComputerHit hit) override;
    [[nodiscard]] QCoro::Task<LibdcFile> decodeDump(QByteArray bytes, QString model, QString vendorKey) override;

    // The parser program beside the executable, else the first helper form that starts.
    [[nodiscard]] QCoro::Task<ParserResult> runParseCli(QString model, QString inputPath, QString vendorKey);
    [[nodiscard]] QCoro::Task<ParserResult> runHelper(QStringList arguments);
    [[nodiscard]] QCoro::Task<ParserResult> launchHelper(QStringList arguments);

private:
    struct Started;
    [[nodiscard]] QCoro::Task<Started> run(QString program, QStringList arguments);

    QString m_programDir;
    std::chrono::milliseconds m_timeout;
};

std::unique_ptr<LiveComputerScanner> createLiveComputerScanner();

// The failure text of a parser run that ended with a non-zero code.
QString helperError(const QByteArray &standardOutput, const QString &standardError);

// Whether a model is read over infrared rather than USB; only where the platform reads
// infrared at all, which this desktop does not.
bool useInfraredInsteadOfUsb(bool platformReadsInfrared, const QString &model, const QString &vendorKey);
bool modelSupportsIrda(const QString &vendorKey, const QString &model);
