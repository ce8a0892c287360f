#include "data/divecomputers.h"

#include "data/computerdownloadprogress.h"
#include "data/jsonparse.h"
#include "data/libdcdump.h"
#include "l10n/uicopy.h"
#include "platform/signalwait.h"
#include <nlohmann/json.hpp>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryFile>

namespace {

// Worded when they happen, in the interface's language then.
QString liveUnavailable() { return l10n::t("computerLiveUnavailable"); }
QString decodeFailed() { return l10n::t("computerDecodeFailed"); }
QString noHelper() { return l10n::t("computerNoHelper"); }
QString readFailed() { return l10n::t("computerReadFailed"); }
QString parserTimedOut() { return l10n::t("computerParserTimedOut"); }

QStringList parserArguments(const QString &vendorKey, const QString &model, const QString &inputPath) {
    return {QStringLiteral("--vendor"), vendorKey, QStringLiteral("--model"), model,
            QStringLiteral("--in"),     inputPath};
}

#ifndef PELARVINDE_RELEASE
// A helper script in a checkout, for running from the source tree; release builds never
// look in the working directory.
QString repoHelperPath() {
    return QDir::currentPath() + QStringLiteral("/helper/libdc_helper.py");
}
#endif

QString norm(const QString &text) {
    return text.trimmed().toLower();
}

const QHash<QString, QStringList> &infraredModels() {
    static const QHash<QString, QStringList> models{
        {"uwatec",
         {"Smart Pro", "Galileo Sol", "Galileo Luna", "Galileo Terra", "Aladin Tec", "Aladin Prime",
          "Aladin One", "Aladin Tec 2G", "Aladin 2G", "Smart Com", "Aladin Tec 3G", "Aladin Sport",
          "Smart Tec", "Galileo Trimix", "Smart Z"}},
        {"subgear", {"XP-10", "XP-3G", "XP Air"}},
    };
    return models;
}

// The parser may tell how far it has come on its error output, one line at a time:
// "progress <bytes read>" or "progress <bytes read>/<bytes total>". Such a line moves the
// progress notifier and is not part of the error text.
bool takeParserProgress(const QByteArray &line) {
    static const QRegularExpression progress(QStringLiteral("^progress (\\d+)(?:/(\\d+))?\\s*$"));
    const QRegularExpressionMatch m = progress.match(QString::fromLatin1(line));
    if (!m.hasMatch()) return false;
    ComputerDownloadProgress value;
    value.bytesRead = m.captured(1).toLongLong();
    if (m.hasCaptured(2)) value.bytesTotal = m.captured(2).toLongLong();
    computerDownloadProgress().setValue(value);
    return true;
}

// Keeps the error output apart from the progress lines in it.
struct ParserErrorOutput {
    QByteArray pending;
    QByteArray kept;
    void add(const QByteArray &bytes) {
        pending += bytes;
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            const QByteArray line = pending.left(end + 1);
            pending.remove(0, end + 1);
            if (!takeParserProgress(line.trimmed())) kept += line;
        }
    }
    QByteArray finish() {
        if (!pending.isEmpty() && !takeParserProgress(pending.trimmed())) kept += pending;
        pending.clear();
        return kept;
    }
};

} // namespace

// A run that started; `error` holds the start failure of one that did not.
struct IoLiveComputerScanner::Started {
    std::optional<ParserResult> result;
    QString error;
};

QString toString(ComputerLinkKind kind) {
    switch (kind) {
    case ComputerLinkKind::bluetooth:
        return QStringLiteral("ComputerLinkKind.bluetooth");
    case ComputerLinkKind::usb:
        return QStringLiteral("ComputerLinkKind.usb");
    case ComputerLinkKind::infrared:
        return QStringLiteral("ComputerLinkKind.infrared");
    case ComputerLinkKind::dump:
        return QStringLiteral("ComputerLinkKind.dump");
    }
    return {};
}

IoLiveComputerScanner::IoLiveComputerScanner(QString programDir, std::chrono::milliseconds parserTimeout)
    : m_programDir(programDir.isEmpty() ? QCoreApplication::applicationDirPath() : std::move(programDir))
    , m_timeout(parserTimeout) {}

QCoro::Task<QList<LiveComputerHit>> IoLiveComputerScanner::scan() {
    co_return {};
}

QCoro::Task<ComputerDownload> IoLiveComputerScanner::download(LiveComputerHit hit) {
    Q_UNUSED(hit);
    throw DiveComputerError(liveUnavailable());
    co_return {};
}

QCoro::Task<LibdcFile> IoLiveComputerScanner::decodeDump(QByteArray bytes, QString model, QString vendorKey) {
    if (LibdcFile file(bytes); file.isDump()) co_return file;

    // Created exclusively and readable by the owner only; a new name for every run.
    const qint64 micros = QDateTime::currentMSecsSinceEpoch() * 1000;
    QTemporaryFile input(QDir::tempPath() + QStringLiteral("/pelarvinde-libdc-") + QString::number(micros) +
                         QStringLiteral("-XXXXXX.bin"));
    if (!input.open()) throw DiveComputerError(input.errorString());
    if (input.write(bytes) != bytes.size() || !input.flush()) throw DiveComputerError(input.errorString());
    input.close();

    std::optional<ParserResult> result;
    std::exception_ptr failure;
    try {
        result = co_await runParseCli(model, input.fileName(), vendorKey);
    } catch (...) {
        failure = std::current_exception();
    }
    input.remove();
    // What the parser reported ends with its run.
    computerDownloadProgress().setValue(std::nullopt);
    if (failure) std::rethrow_exception(failure);

    if (result->code != 0)
        throw DiveComputerError(helperError(result->standardOutput, result->standardError));
    if (LibdcFile decoded(result->standardOutput); decoded.isDump()) co_return decoded;
    const QString standardError = result->standardError.trimmed();
    throw DiveComputerError(standardError.isEmpty() ? decodeFailed() : standardError);
}

QCoro::Task<ParserResult> IoLiveComputerScanner::runParseCli(QString model, QString inputPath,
                                                             QString vendorKey) {
    const QString parser = QDir(m_programDir).filePath(QStringLiteral("pelarvinde-libdc-parse"));
    QStringList arguments = parserArguments(vendorKey, model, inputPath);
    if (!QFileInfo::exists(parser)) {
        arguments.prepend(QStringLiteral("parse"));
        co_return co_await runHelper(arguments);
    }
    Started run = co_await this->run(parser, arguments);
    if (!run.result) throw DiveComputerError(run.error);
    co_return *run.result;
}

QCoro::Task<ParserResult> IoLiveComputerScanner::runHelper(QStringList arguments) {
    co_return co_await launchHelper(std::move(arguments));
}

QCoro::Task<ParserResult> IoLiveComputerScanner::launchHelper(QStringList arguments) {
    const QDir dir(m_programDir);
    QList<std::pair<QString, QStringList>> commands;
    if (const QString helper = dir.filePath(QStringLiteral("libdc-helper")); QFileInfo::exists(helper))
        commands.push_back({helper, arguments});
    if (const QString script = dir.filePath(QStringLiteral("libdc_helper.py")); QFileInfo::exists(script))
        commands.push_back({QStringLiteral("py"), QStringList{QStringLiteral("-3"), script} + arguments});
#ifndef PELARVINDE_RELEASE
    if (const QString script = repoHelperPath(); QFileInfo::exists(script)) {
        commands.push_back({QStringLiteral("py"), QStringList{QStringLiteral("-3"), script} + arguments});
        commands.push_back({QStringLiteral("python3"), QStringList{script} + arguments});
        commands.push_back({QStringLiteral("python"), QStringList{script} + arguments});
    }
#endif
    if (commands.isEmpty()) throw DiveComputerError(noHelper());
    QString lastError;
    for (const auto &[program, args] : commands) {
        Started run = co_await this->run(program, args);
        if (run.result) co_return *run.result;
        lastError = run.error;
    }
    throw DiveComputerError(lastError);
}

QCoro::Task<IoLiveComputerScanner::Started> IoLiveComputerScanner::run(QString program,
                                                                       QStringList arguments) {
    // Started directly, never through a shell: no argument is ever read as a command.
    // Declared first so that it outlives the process, which may still report while it goes.
    ParserErrorOutput errors;
    QProcess process;
    QObject::connect(&process, &QProcess::readyReadStandardError, &process,
                     [&errors, &process] { errors.add(process.readAllStandardError()); });
    process.start(program, arguments);
    // Waiting for "started" alone would sit out a long time-out when the program cannot
    // start at all; the state tells either way.
    while (process.state() == QProcess::Starting)
        co_await platform::nextSignal(&process, &QProcess::stateChanged);
    if (process.state() != QProcess::Running) co_return Started{std::nullopt, process.errorString()};
    process.closeWriteChannel();
    const bool finished = process.state() == QProcess::NotRunning ||
                          (co_await platform::nextSignal(&process, &QProcess::finished, m_timeout)).has_value();
    if (!finished && process.state() != QProcess::NotRunning) {
        process.kill();
        if (process.state() != QProcess::NotRunning)
            co_await platform::nextSignal(&process, &QProcess::finished, std::chrono::seconds(5));
        throw DiveComputerError(parserTimedOut());
    }
    ParserResult result;
    result.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    errors.add(process.readAllStandardError());
    result.standardError = QString::fromLocal8Bit(errors.finish());
    result.standardOutput = process.readAllStandardOutput();
    co_return Started{result, {}};
}

std::unique_ptr<LiveComputerScanner> createLiveComputerScanner() {
    return std::make_unique<IoLiveComputerScanner>();
}

QString helperError(const QByteArray &standardOutput, const QString &standardError) {
    const QString out = QString::fromUtf8(standardOutput).trimmed();
    if (out.startsWith(QLatin1Char('{'))) {
        Json parsed;
        if (parseJsonText(out.toUtf8(), parsed) && parsed.is_object()) {
            const auto it = parsed.find("error");
            if (it != parsed.end() && it->is_string()) return QString::fromStdString(it->get<std::string>());
        }
    }
    if (const QString err = standardError.trimmed(); !err.isEmpty()) return err;
    if (!out.isEmpty()) return out;
    return readFailed();
}

bool useInfraredInsteadOfUsb(bool platformReadsInfrared, const QString &model, const QString &vendorKey) {
    if (!platformReadsInfrared || model.isNull() || vendorKey.isNull()) return false;
    return modelSupportsIrda(vendorKey, model);
}

bool modelSupportsIrda(const QString &vendorKey, const QString &model) {
    const auto it = infraredModels().constFind(norm(vendorKey));
    if (it == infraredModels().constEnd()) return false;
    const QString wanted = norm(model);
    return std::any_of(it->cbegin(), it->cend(), [&](const QString &m) { return norm(m) == wanted; });
}
