/*
 * Drives the dive-computer import sheet, from choosing a brand and type to a finished result. The
 * catalogue fills the list, a choice of computer is remembered in the store, and the bytes come
 * either from a picked file or from a device found by a scan. importSteps() then brings those
 * bytes into the dump format, previews them on the service, lets the diver pick dives and starts
 * the import. The visible step, labels and enabled buttons are worked out from the members on each
 * call, so code that changes a member must emit `changed` afterwards. The busy flag keeps most
 * actions out while an import runs.
 */
#include "features/dive_edit/import/computerimportstate.h"

#include "api/errortexts.h"
#include "api/httppelarvindeapi.h"
#include "data/computerdownloadprogress.h"
#include "data/fingerprintstore.h"
#include "data/libdcdump.h"
#include "features/dive_edit/import/importpicksheet.h"
#include "features/dive_edit/import/readers/dumpprofile.h"
#include "features/dive_edit/import/readers/htmprofile.h"
#include "l10n/uicopy.h"
#include "media/mediapick.h"
#include "platform/detached.h"
#include "widgets/navigator/appnavigator.h"
#include "widgets/navigator/routeresult.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QVariantMap>

namespace {

// A query of nothing but blanks becomes empty and so counts as no search at all.
QString normalisedQuery(const QString &text) {
    return text.trimmed().toLower();
}

// selectSource() reads these names back, except "infrared", which it ignores.
QString linkKindName(ComputerLinkKind kind) {
    switch (kind) {
    case ComputerLinkKind::bluetooth:
        return QStringLiteral("bluetooth");
    case ComputerLinkKind::usb:
        return QStringLiteral("usb");
    case ComputerLinkKind::infrared:
        return QStringLiteral("infrared");
    case ComputerLinkKind::dump:
        return QStringLiteral("dump");
    }
    return {};
}

} // namespace

QStringList computerDumpFileExtensions() {
    return {QStringLiteral("json"), QStringLiteral("libdc"), QStringLiteral("dump"), QStringLiteral("dlf"),
            QStringLiteral("bin"),  QStringLiteral("htm"),   QStringLiteral("html")};
}

QCoro::Task<std::optional<ComputerDumpFile>> pickComputerDumpFile() {
    const std::optional<PlatformFile> file = co_await pickPlatformFiles(computerDumpFileExtensions(), true);
    if (!file) co_return std::nullopt;
    QByteArray bytes = file->bytes.value_or(QByteArray());
    // The picker may hand over the content itself or just a path; the disk is read only when no
    // content came along. An empty file ends up the same as no choice.
    if (bytes.isEmpty() && !file->path.isEmpty()) {
        QFile disk(file->path);
        if (!disk.open(QIODevice::ReadOnly)) co_return std::nullopt;
        bytes = disk.readAll();
    }
    if (bytes.isEmpty()) co_return std::nullopt;
    const QString name = file->name.isEmpty() ? QFileInfo(file->path).fileName() : file->name;
    co_return ComputerDumpFile{bytes, name};
}

// Fills in whatever the services leave out, so a caller can bring its own scanner, file dialog or
// pick list. The other methods call these three without checking them again.
ComputerImportSheetState::ComputerImportSheetState(Services services, QObject *parent)
    : ScreenState(parent)
    , m_services(std::move(services))
    , m_listRows(new KeyedListModel("key", {"kind", "key", "title", "subtitle", "vendor", "computer"}, this)) {
    // The list narrows while the diver types: keyed changes keep the rows that stay.
    const auto refresh = [this] { m_listRows->setRows(listRows()); };
    connect(this, &ComputerImportSheetState::changed, this, refresh);
    connect(this, &ComputerImportSheetState::queryChanged, this, refresh);
    if (!m_services.scanner)
        m_services.scanner = std::shared_ptr<LiveComputerScanner>(createLiveComputerScanner());
    if (!m_services.pickFile) m_services.pickFile = [] { return pickComputerDumpFile(); };
    if (!m_services.pickCandidates)
        m_services.pickCandidates = [](QList<ImportCandidate> candidates, std::optional<int> limit) {
            return showImportPickSheet(std::move(candidates), limit);
        };
    // The download progress is kept outside this sheet, so its changes are passed on as the
    // sheet's own signal.
    connect(&computerDownloadProgress(), &ComputerDownloadProgressNotifier::changed, this,
            &ComputerImportSheetState::progressChanged);
    // The button's label and the progress bar follow the import's busy flag.
    connect(this, &ScreenState::busyChanged, this, &ComputerImportSheetState::changed);
    // progressShown() depends on busy() as well, so the bar must be told about both.
    connect(this, &ScreenState::busyChanged, this, &ComputerImportSheetState::progressChanged);
}

ComputerImportSheetState::~ComputerImportSheetState() = default;

// Derived from the vendor and model instead of being stored: clearing the model leads back to
// "type", clearing the vendor back to "brand".
QString ComputerImportSheetState::step() const {
    if (m_loading) return QStringLiteral("loading");
    if (!m_vendor) return QStringLiteral("brand");
    if (!m_model) return QStringLiteral("type");
    return QStringLiteral("source");
}

QString ComputerImportSheetState::searchHint() const {
    return m_vendor ? l10n::t("searchAType") : l10n::t("searchBrandOrType");
}

QList<DiveComputerVendor> ComputerImportSheetState::filteredVendors() const {
    const QString query = normalisedQuery(m_query);
    if (query.isEmpty()) return m_catalogue;
    QList<DiveComputerVendor> out;
    for (const DiveComputerVendor &vendor : m_catalogue)
        if (vendor.label.toLower().contains(query)) out << vendor;
    return out;
}

QStringList ComputerImportSheetState::filteredModels() const {
    if (!m_vendor) return {};
    const QString query = normalisedQuery(m_query);
    if (query.isEmpty()) return m_vendor->models;
    QStringList out;
    for (const QString &model : m_vendor->models)
        if (model.toLower().contains(query)) out << model;
    return out;
}

// An empty query gives no hits, whereas filteredVendors() then gives the whole catalogue. Without
// a search the first list therefore shows brands alone.
QList<std::pair<DiveComputerVendor, QString>>
ComputerImportSheetState::modelHitsFor(const QString &text) const {
    const QString query = normalisedQuery(text);
    QList<std::pair<DiveComputerVendor, QString>> out;
    if (query.isEmpty()) return out;
    for (const DiveComputerVendor &vendor : m_catalogue)
        for (const QString &model : vendor.models)
            if (model.toLower().contains(query)) out.push_back({vendor, model});
    return out;
}

// Before a brand is chosen, matching models from all brands come first and matching brands after
// them. Each kind of row has its own key prefix, so a brand and a model with the same text stay
// distinct in the keyed model. While loading, and once a model is chosen, there are no rows.
QList<QVariantMap> ComputerImportSheetState::listRows() const {
    QList<QVariantMap> rows;
    if (m_loading) return rows;
    if (!m_vendor) {
        for (const auto &[vendor, model] : modelHitsFor(m_query))
            rows << QVariantMap{{QStringLiteral("kind"), QStringLiteral("hit")},
                                {QStringLiteral("key"), QStringLiteral("computer-import-model-hit-") +
                                                            vendor.id + QLatin1Char('-') + model},
                                {QStringLiteral("title"), model},
                                {QStringLiteral("subtitle"), vendor.label},
                                {QStringLiteral("vendor"), vendor.id},
                                {QStringLiteral("computer"), model}};
        for (const DiveComputerVendor &vendor : filteredVendors())
            rows << QVariantMap{
                {QStringLiteral("kind"), QStringLiteral("vendor")},
                {QStringLiteral("key"), QStringLiteral("computer-import-vendor-") + vendor.id},
                {QStringLiteral("title"), vendor.label},
                {QStringLiteral("subtitle"),
                 l10n::t("computerModelCount", {{QStringLiteral("count"), QString::number(vendor.models.size())}})},
                {QStringLiteral("vendor"), vendor.id},
                {QStringLiteral("computer"), QString()}};
    } else if (!m_model) {
        for (const QString &model : filteredModels())
            rows << QVariantMap{{QStringLiteral("kind"), QStringLiteral("model")},
                                {QStringLiteral("key"), QStringLiteral("computer-import-model-") + model},
                                {QStringLiteral("title"), model},
                                {QStringLiteral("subtitle"), QString()},
                                {QStringLiteral("vendor"), m_vendor->id},
                                {QStringLiteral("computer"), model}};
    }
    return rows;
}

QString ComputerImportSheetState::emptyText() const {
    if (m_loading || m_model) return {};
    if (!listRows().isEmpty()) return {};
    if (m_vendor) return l10n::t("noTypesForQuery");
    return normalisedQuery(m_query).isEmpty() ? l10n::t("noBrands") : l10n::t("noBrandsForQuery");
}

// Infrared holds only while the chosen model calls for it; otherwise it reads as USB. `m_source`
// itself stays as it was, so code that needs the link in use should ask here and not read the
// field.
ComputerLinkKind ComputerImportSheetState::activeSource() const {
    const bool irda = useInfraredInsteadOfUsb(false, model(), vendorId());
    if (m_source == ComputerLinkKind::infrared && !irda) return ComputerLinkKind::usb;
    return m_source;
}

QString ComputerImportSheetState::sourceName() const {
    return linkKindName(activeSource());
}

QStringList ComputerImportSheetState::liveSources() const {
    QStringList out;
    if (offers(ComputerLinkKind::bluetooth)) out << QStringLiteral("bluetooth");
    if (offers(ComputerLinkKind::usb)) out << QStringLiteral("usb");
    return out;
}

bool ComputerImportSheetState::offers(ComputerLinkKind kind) const {
    if (kind == ComputerLinkKind::dump) return true;
    const QList<ComputerLinkKind> links = m_services.scanner->liveLinks();
    // Infrared stands in for USB, so either reaches a computer chosen for the other.
    if (kind == ComputerLinkKind::usb || kind == ComputerLinkKind::infrared)
        return links.contains(ComputerLinkKind::usb) || links.contains(ComputerLinkKind::infrared);
    return links.contains(kind);
}

// Infrared is labelled USB too, since it is offered in place of USB.
QString ComputerImportSheetState::busLabel() const {
    return activeSource() == ComputerLinkKind::bluetooth ? QStringLiteral("Bluetooth")
                                                         : QStringLiteral("USB");
}

QString ComputerImportSheetState::noHitsText() const {
    return l10n::t("noModelOnBus",
                   {{QStringLiteral("model"), model()}, {QStringLiteral("bus"), busLabel()}}) +
           QLatin1Char(' ') + l10n::t("putInPairing");
}

// A hit's name doubles as its id, and chooseDevice() finds the hit again by it.
QVariantList ComputerImportSheetState::hitRows() const {
    QVariantList rows;
    for (const LiveComputerHit &hit : m_hits)
        rows << QVariantMap{{QStringLiteral("id"), hit.name}, {QStringLiteral("name"), hit.name}};
    return rows;
}

bool ComputerImportSheetState::noNewDives() const {
    return !m_message.isEmpty() && isNoNewDivesMessage(m_message);
}

// While a device is being read there is no dump yet, so the label says reading; it turns to
// importing once importSteps() has stored the download.
QString ComputerImportSheetState::submitLabel() const {
    if (!busy()) return l10n::t("importDives");
    return m_dump ? l10n::t("importing") : l10n::t("reading");
}

// A dump is enough whichever source is active, but a device counts only while a live link is
// selected.
bool ComputerImportSheetState::submitEnabled() const {
    if (busy()) return false;
    return m_dump || (m_device && activeSource() != ComputerLinkKind::dump);
}

bool ComputerImportSheetState::readAllShown() const {
    return m_device && activeSource() != ComputerLinkKind::dump && !noNewDives();
}

bool ComputerImportSheetState::readAllEnabled() const {
    return !busy() && m_device;
}

// `m_reading` narrows busy() to the download and decoding steps, so the bar is gone during the
// preview and the import.
bool ComputerImportSheetState::progressShown() const {
    return busy() && m_reading && computerDownloadProgress().value().has_value();
}

// Returns -1 when the total is unknown or not positive, which also avoids dividing by zero.
// Otherwise 512 of 2048 bytes gives 0.25, and reading more than was announced stays at 1.
double ComputerImportSheetState::progressValue() const {
    const std::optional<ComputerDownloadProgress> &value = computerDownloadProgress().value();
    if (!value || !value->bytesTotal || *value->bytesTotal <= 0) return -1;
    return std::clamp(double(value->bytesRead) / double(*value->bytesTotal), 0.0, 1.0);
}

std::optional<DiveComputerVendor> ComputerImportSheetState::vendorOf(const QString &id) const {
    for (const DiveComputerVendor &vendor : m_catalogue)
        if (vendor.id == id) return vendor;
    return std::nullopt;
}

void ComputerImportSheetState::setMessage(const QString &text) {
    m_message = text;
}

// Replaces just the last extension: "dive.01.bin" becomes "dive.01.libdc.json". A name without an
// extension comes back unchanged.
QString ComputerImportSheetState::libdcJsonName(const QString &name) {
    static const QRegularExpression lastExtension(QStringLiteral("\\.[^.]+$"));
    const QRegularExpressionMatch match = lastExtension.match(name);
    if (!match.hasMatch()) return name;
    return name.left(match.capturedStart()) + QStringLiteral(".libdc.json");
}

QCoro::Task<> ComputerImportSheetState::loadCatalog() {
    const std::optional<QString> token = m_services.session.accessToken;
    if (!token || token->isEmpty()) {
        // Loading has to end here as well, or step() would stay at "loading" and hide the list.
        m_loading = false;
        setMessage(l10n::t("notSignedInDot"));
        emit changed();
        co_return;
    }
    QCoro::Task<QList<DiveComputerVendor>> listed = m_services.api->listComputerVendors(*token);
    std::function<void(QList<DiveComputerVendor>)> take = [this](QList<DiveComputerVendor> catalogue) {
        applyCatalogue(std::move(catalogue));
    };
    // The sheet's message line, not the failure line: it also tells of an empty catalogue.
    RunStyle inMessage{false, nullptr, [this](const QString &text) {
                           m_loading = false;
                           setMessage(text);
                           emit changed();
                       }};
    const bool taken = co_await load(std::move(listed), std::move(take), std::move(inMessage));
    Q_UNUSED(taken);
}

// Restores the remembered computer as far as the new catalogue still knows it. If the brand is
// there but the model is not, the sheet opens on that brand's types. The stored link is taken only
// when the scanner offers it here; otherwise the source stays as it was.
void ComputerImportSheetState::applyCatalogue(QList<DiveComputerVendor> catalogue) {
    m_loading = false;
    m_catalogue = std::move(catalogue);
    if (const std::optional<LastComputerChoice> stored = m_store.read()) {
        if (const std::optional<DiveComputerVendor> vendor = vendorOf(stored->vendorId)) {
            m_vendor = vendor;
            if (vendor->models.contains(stored->model)) {
                m_model = stored->model;
                m_remembered = true;
                if (stored->linkKind && *stored->linkKind != ComputerLinkKind::dump && offers(*stored->linkKind))
                    m_source = *stored->linkKind;
            }
        }
    }
    setMessage(m_catalogue.isEmpty() ? l10n::t("noBrands") : QString());
    emit changed();
}

// Typing can choose the computer outright: the text needs at least two characters, must match a
// single model in the whole catalogue, and that model must begin with it. Typing "xy" picks "XY
// 200" if no other model contains "xy", but a lone "Max XY" is just listed. Once a brand is
// chosen, typing only filters.
void ComputerImportSheetState::setQuery(const QString &text) {
    if (!m_vendor) {
        const auto hits = modelHitsFor(text);
        const QString query = normalisedQuery(text);
        if (hits.size() == 1 && query.size() >= 2 && hits.first().second.toLower().startsWith(query)) {
            selectComputer(hits.first().first, hits.first().second);
            return;
        }
    }
    if (m_query == text) return;
    m_query = text;
    emit queryChanged();
    emit changed();
}

// Dropping the model moves the sheet to the type list, and clearing the query keeps the brand
// search from filtering the types. An id that isn't in the catalogue is ignored.
void ComputerImportSheetState::chooseVendor(const QString &vendorId) {
    const std::optional<DiveComputerVendor> vendor = vendorOf(vendorId);
    if (!vendor || busy()) return;
    m_vendor = vendor;
    m_model.reset();
    m_query.clear();
    emit queryChanged();
    emit listReset();
    emit changed();
}

void ComputerImportSheetState::chooseModel(const QString &model) {
    if (!m_vendor || busy()) return;
    selectComputer(*m_vendor, model);
}

void ComputerImportSheetState::chooseHit(const QString &vendorId, const QString &model) {
    const std::optional<DiveComputerVendor> vendor = vendorOf(vendorId);
    if (!vendor || busy()) return;
    selectComputer(*vendor, model);
}

// Found devices were scanned for the earlier computer, so they go, while a picked dump stays.
// Vendor and model must be set before persistChoice(), because the link it saves comes from
// activeSource(), which looks at both.
void ComputerImportSheetState::selectComputer(const DiveComputerVendor &vendor, const QString &model) {
    m_vendor = vendor;
    m_model = model;
    m_query.clear();
    m_hits.clear();
    m_device.reset();
    emit queryChanged();
    emit listReset();
    persistChoice(vendor.id, model);
    emit changed();
}

void ComputerImportSheetState::chooseDevice(const QString &hitId) {
    for (const LiveComputerHit &hit : m_hits)
        if (hit.name == hitId) {
            m_device = hit;
            emit changed();
            return;
        }
}

// Leaves clearing the rest and the signals to clearModel(). The remembered choice stays in the
// store; only forget() removes it.
void ComputerImportSheetState::clearVendor() {
    if (busy()) return;
    m_vendor.reset();
    clearModel();
}

void ComputerImportSheetState::clearModel() {
    if (busy()) return;
    m_model.reset();
    m_query.clear();
    m_hits.clear();
    m_device.reset();
    emit queryChanged();
    emit listReset();
    emit changed();
}

// Goes further than clearVendor(): it also empties the store, drops the dump and returns the
// source to the file choice.
void ComputerImportSheetState::forget() {
    if (busy()) return;
    m_store.clear();
    m_remembered = false;
    m_vendor.reset();
    m_model.reset();
    m_query.clear();
    m_hits.clear();
    m_device.reset();
    m_dump.reset();
    m_source = ComputerLinkKind::dump;
    emit queryChanged();
    emit listReset();
    emit changed();
}

// A dump is not a link, so it is saved as none, and the next sheet then restores the computer
// without a link.
std::optional<ComputerLinkKind> ComputerImportSheetState::persistableLinkKind() const {
    const ComputerLinkKind kind = activeSource();
    if (kind == ComputerLinkKind::dump) return std::nullopt;
    return kind;
}

void ComputerImportSheetState::persistChoice(const QString &vendorId, const QString &model) {
    m_store.save(LastComputerChoice{vendorId, model, persistableLinkKind()});
    m_remembered = true;
}

// Names other than the three are ignored, and so is a link the scanner doesn't offer. Asking for
// "usb" also succeeds when only infrared is available, as offers() treats the two alike.
void ComputerImportSheetState::selectSource(const QString &name) {
    if (busy()) return;
    ComputerLinkKind kind;
    if (name == QLatin1String("bluetooth"))
        kind = ComputerLinkKind::bluetooth;
    else if (name == QLatin1String("usb"))
        kind = ComputerLinkKind::usb;
    else if (name == QLatin1String("dump"))
        kind = ComputerLinkKind::dump;
    else
        return;
    if (!offers(kind)) return;
    m_source = kind;
    m_hits.clear();
    m_device.reset();
    // Switching to the dump saves nothing here, so a link stored earlier survives a mere look at
    // the file option.
    if (m_vendor && m_model && m_source != ComputerLinkKind::dump) persistChoice(m_vendor->id, *m_model);
    emit changed();
}

void ComputerImportSheetState::scan() {
    if (!m_vendor || !m_model || m_scanning || busy()) return;
    runDetached(scanBus(), "dive computer scan");
}

// Old hits and the chosen device are dropped before the scan starts, so the list never mixes two
// scans. Both callbacks reset `m_scanning`; while it is set, scan() refuses to start another.
QCoro::Task<> ComputerImportSheetState::scanBus() {
    m_scanning = true;
    m_hits.clear();
    m_device.reset();
    setMessage({});
    emit changed();
    QCoro::Task<QList<LiveComputerHit>> scanning = m_services.scanner->scan();
    std::function<void(QList<LiveComputerHit>)> found = [this](QList<LiveComputerHit> hits) {
        m_scanning = false;
        m_hits = std::move(hits);
        // A single hit is chosen at once. With two or more, the diver has to pick through
        // chooseDevice().
        if (m_hits.size() == 1) m_device = m_hits.first();
        emit changed();
    };
    RunStyle inMessage{false, nullptr, [this](const QString &text) {
                           m_scanning = false;
                           stop(text);
                       }};
    (void)co_await act(std::move(scanning), std::move(found), std::move(inMessage));
}

void ComputerImportSheetState::pickDump() {
    if (m_picking || busy()) return;
    runDetached(pickDumpFile(), "dump file dialog");
}

// `m_picking` keeps a second file dialog from opening while one is up. It is checked here again
// because pickDump() is not the only possible way in.
QCoro::Task<> ComputerImportSheetState::pickDumpFile() {
    if (m_picking || busy()) co_return;
    m_picking = true;
    emit changed();
    QCoro::Task<std::optional<ComputerDumpFile>> picking = m_services.pickFile();
    std::function<void(std::optional<ComputerDumpFile>)> take = [this](std::optional<ComputerDumpFile> file) {
        // A dialog closed without a choice keeps the earlier dump and source.
        if (file) {
            m_dump = std::move(file);
            m_source = ComputerLinkKind::dump;
        }
        m_picking = false;
        emit changed();
    };
    // A dialog that failed says so in the message line, and may be tried again.
    RunStyle inMessage{false, nullptr, [this](const QString &text) {
                           m_picking = false;
                           stop(text);
                       }};
    (void)co_await act(std::move(picking), std::move(take), std::move(inMessage));
}

void ComputerImportSheetState::submit() {
    if (busy()) return;
    runDetached(importDump(), "dive computer import");
}

// importSteps() downloads only when no dump is held, so the dump is dropped first to force a new
// reading; submit() would import the one already there.
void ComputerImportSheetState::readAll() {
    if (busy()) return;
    m_dump.reset();
    setMessage({});
    emit changed();
    runDetached(importDump(), "dive computer import");
}

// Ends a step with a message, or with an empty text to end it silently. The reading flag is
// cleared first, so that the progress bar hides when the signals go out.
void ComputerImportSheetState::stop(const QString &text) {
    m_reading = false;
    setMessage(text);
    emit changed();
    emit progressChanged();
}

// The result must be stored before `completed` is emitted, because showComputerImportSheet()
// copies it while handling that signal.
void ComputerImportSheetState::finish(ComputerImportResult result) {
    m_result = std::move(result);
    emit changed();
    emit completed();
}

// Wraps importSteps() in the screen's run handling: a thrown-up failure text goes to stop(), and
// only a real result finishes the sheet. When the steps end with none, the sheet is not completed
// and the diver can go on from there.
QCoro::Task<> ComputerImportSheetState::importDump() {
    const std::optional<QString> token = m_services.session.accessToken;
    if (!token || token->isEmpty()) {
        setMessage(l10n::t("notSignedInDot"));
        emit changed();
        co_return;
    }
    if (busy()) co_return;
    QCoro::Task<std::optional<ComputerImportResult>> importing = importSteps(*token);
    std::function<void(std::optional<ComputerImportResult>)> done =
        [this](std::optional<ComputerImportResult> r) {
            if (r) finish(std::move(*r));
        };
    RunStyle inMessage{true, nullptr, [this](const QString &text) { stop(text); }};
    (void)co_await act(std::move(importing), std::move(done), std::move(inMessage));
}

// Runs the whole import in order: read the device if needed, convert or decode, preview, pick,
// import. Whenever whileOpen() comes back empty the steps end at once, without touching the
// sheet's state again. The token is taken by value so that it lives in the coroutine across its
// suspensions.
QCoro::Task<std::optional<ComputerImportResult>> ComputerImportSheetState::importSteps(QString token) {
    if (!m_dump && m_device && activeSource() != ComputerLinkKind::dump) {
        setMessage({});
        m_reading = true;
        emit changed();
        QCoro::Task<ComputerDownload> downloading = m_services.scanner->download(*m_device);
        const std::optional<ComputerDownload> download = co_await whileOpen(std::move(downloading));
        if (!download) co_return std::nullopt;
        // Keeping the download as the dump means that a new submit() after a later failure starts
        // from these bytes and doesn't read the device again.
        m_dump = ComputerDumpFile{download->bytes, download->name};
        m_reading = false;
    }
    if (!m_dump) co_return std::nullopt;
    setMessage({});
    emit changed();

    QByteArray bytes = m_dump->bytes;
    QString name = m_dump->name;
    // An HTML profile is tested for first, since it completes the sheet locally: it needs no
    // chosen computer, no preview and no picking.
    if (looksLikePelarvindeHtmProfile(bytes)) {
        const std::optional<QByteArray> converted = pelarvindeHtmToLibdcDump(bytes);
        if (!converted) {
            stop(l10n::t("errProfileFile"));
            co_return std::nullopt;
        }
        ComputerImportResult direct;
        direct.dump = *converted;
        direct.direct = true;
        co_return direct;
    }
    // Recognising and enriching a dump share one parse.
    std::optional<QByteArray> enriched = enrichIfLibdcDump(bytes);
    // Bytes that aren't a dump yet are raw computer data. The scanner can decode them only when it
    // knows brand and model, so the import stops with a message if either is missing.
    if (!enriched) {
        if (!m_vendor || !m_model) {
            stop(l10n::t("decodeDumpNeedModel"));
            co_return std::nullopt;
        }
        m_reading = true;
        emit progressChanged();
        QCoro::Task<LibdcFile> decoding = m_services.scanner->decodeDump(bytes, *m_model, m_vendor->id);
        const std::optional<LibdcFile> decoded = co_await whileOpen(std::move(decoding));
        if (!decoded) co_return std::nullopt;
        m_reading = false;
        emit progressChanged();
        enriched = enrichLibdcDump(decoded->bytes());
        // The content is now a decoded dump, so the name sent along changes with it: "log.bin"
        // goes out as "log.libdc.json".
        name = libdcJsonName(name);
    }
    bytes = *enriched;
    // From here the held dump is the enriched form, and a repeated submit() starts with that.
    m_dump = ComputerDumpFile{bytes, name};
    emit changed();

    const QString kind = QStringLiteral("libdivecomputer");
    QCoro::Task<QList<ImportCandidate>> previewing = m_services.api->previewImport(token, bytes, name, kind);
    const std::optional<QList<ImportCandidate>> candidates = co_await whileOpen(std::move(previewing));
    if (!candidates) co_return std::nullopt;
    if (candidates->isEmpty()) {
        stop(l10n::t("importNone"));
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<QList<ImportPick>>> picking =
        m_services.pickCandidates(*candidates, m_services.pickLimit);
    // Two layers of optional: the outer one is empty when whileOpen() gave up, the inner one when
    // the pick list was closed without an answer.
    const std::optional<std::optional<QList<ImportPick>>> picked = co_await whileOpen(std::move(picking));
    if (!picked) co_return std::nullopt;
    // Closing the pick list and confirming no dives are treated alike: the message is cleared and
    // the dump is kept for another try.
    if (!*picked || (*picked)->isEmpty()) {
        stop(QString());
        co_return std::nullopt;
    }
    const QList<ImportPick> picks = **picked;
    // Saved again now that dives were picked, with the link active at this moment; after importing
    // from a file that is none.
    if (m_vendor && m_model) persistChoice(m_vendor->id, *m_model);
    // With a limit of one, nothing is imported here. The candidate is found by its `index` field,
    // not by its position in the list, and goes back to the caller with the enriched bytes.
    if (m_services.pickLimit && *m_services.pickLimit == 1) {
        ComputerImportResult one;
        for (const ImportCandidate &candidate : *candidates)
            if (candidate.index == picks.first().index) {
                one.candidate = candidate;
                break;
            }
        one.dump = bytes;
        co_return one;
    }
    QCoro::Task<ImportJob> importing = m_services.api->importLogbook(token, bytes, name, kind, picks);
    const std::optional<ImportJob> job = co_await whileOpen(std::move(importing));
    if (!job) co_return std::nullopt;
    ComputerImportResult started;
    started.job = *job;
    co_return started;
}

void ComputerImportSheetState::closeSheet() {
    close();
}

// Builds the state, shows it as a route and waits for that route to end. `outcome` is filled only
// by `completed`, so closing the sheet earlier returns none.
QCoro::Task<std::optional<ComputerImportResult>>
showComputerImportSheet(HttpPelarvindeApi *api, Session session, std::optional<int> pickLimit,
                        std::shared_ptr<LiveComputerScanner> scanner) {
    ComputerImportSheetState::Services services;
    services.api = api;
    services.session = std::move(session);
    services.scanner = std::move(scanner);
    services.pickLimit = pickLimit;
    auto *state = new ComputerImportSheetState(std::move(services));
    // The result outlives the state, which goes with its route.
    auto outcome = std::make_shared<std::optional<ComputerImportResult>>();
    QObject::connect(state, &ComputerImportSheetState::completed, state,
                     [state, outcome] { *outcome = state->result(); });
    RouteSpec routeSpec;
    routeSpec.typeName = QStringLiteral("ComputerImportSheet");
    routeSpec.properties.insert(QStringLiteral("importer"), QVariant::fromValue(state));
    routeSpec.look.kind = NavigatorRoute::Sheet;
    routeSpec.look.key = QStringLiteral("computer-import-sheet");
    routeSpec.look.barrierColor = QColor::fromRgbF(0, 0, 0, 0.45f);
    routeSpec.look.maxWidth = 720;
    routeSpec.ownedState = state;
    routeSpec.inKeyboardSheet = true;
    routeSpec.heightFactor = 0.88;
    // Started detached, so the sheet appears without waiting for the catalogue.
    runDetached(state->loadCatalog(), "dive computer catalogue");
    // The route owns the state and may have deleted it when this returns, so only `outcome` is
    // read afterwards.
    co_await showRoute(std::move(routeSpec));
    co_return *outcome;
}
