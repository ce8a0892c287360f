#pragma once

#include "api/records/divecomputervendor.h"
#include "data/divecomputers.h"
#include "features/dive_edit/import/computerimportsheet.h"
#include "offline/lastcomputerstore.h"
#include "root/keyedlistmodel.h"
#include "root/screenstate.h"

#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <optional>

// The dive-computer import sheet: the brand and type from the service's catalogue (with
// the last choice preselected), the dump file, its decoding and enrichment, the service's
// preview, the pick sheet, and the import or the hand-back of one dive.
class ComputerImportSheetState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by showComputerImportSheet")
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool scanning READ scanning NOTIFY changed)
    Q_PROPERTY(bool picking READ picking NOTIFY changed)
    Q_PROPERTY(bool remembered READ remembered NOTIFY changed)
    Q_PROPERTY(QString step READ step NOTIFY changed)
    Q_PROPERTY(QString query READ query NOTIFY queryChanged)
    Q_PROPERTY(QString searchHint READ searchHint NOTIFY changed)
    Q_PROPERTY(QString vendorId READ vendorId NOTIFY changed)
    Q_PROPERTY(QString vendorLabel READ vendorLabel NOTIFY changed)
    Q_PROPERTY(QString model READ model NOTIFY changed)
    // Rows: kind, key, title, subtitle, vendor, computer (the model's name).
    Q_PROPERTY(KeyedListModel *listRows READ listRowModel CONSTANT)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
    Q_PROPERTY(QString source READ sourceName NOTIFY changed)
    // "bluetooth" and "usb" where the platform reads a live computer that way; the file
    // source is always there.
    Q_PROPERTY(QStringList liveSources READ liveSources CONSTANT)
    Q_PROPERTY(QString dumpName READ dumpName NOTIFY changed)
    Q_PROPERTY(QString busLabel READ busLabel NOTIFY changed)
    Q_PROPERTY(QString noHitsText READ noHitsText NOTIFY changed)
    Q_PROPERTY(QVariantList hits READ hitRows NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(bool noNewDives READ noNewDives NOTIFY changed)
    Q_PROPERTY(QString submitLabel READ submitLabel NOTIFY changed)
    Q_PROPERTY(bool submitEnabled READ submitEnabled NOTIFY changed)
    Q_PROPERTY(bool readAllShown READ readAllShown NOTIFY changed)
    Q_PROPERTY(bool readAllEnabled READ readAllEnabled NOTIFY changed)
    Q_PROPERTY(bool progressShown READ progressShown NOTIFY progressChanged)
    // 0..1, or below 0 while the total is unknown.
    Q_PROPERTY(double progressValue READ progressValue NOTIFY progressChanged)
public:
    using PickFile = std::function<QCoro::Task<std::optional<ComputerDumpFile>>()>;
    using PickCandidates = std::function<QCoro::Task<std::optional<QList<ImportPick>>>(QList<ImportCandidate>,
                                                                                       std::optional<int>)>;

    struct Services {
        HttpPelarvindeApi *api = nullptr; // outlives the sheet
        Session session;
        std::shared_ptr<LiveComputerScanner> scanner;
        std::optional<int> pickLimit;
        PickFile pickFile;             // pickComputerDumpFile unless given
        PickCandidates pickCandidates; // showImportPickSheet unless given
    };

    explicit ComputerImportSheetState(Services services, QObject *parent = nullptr);
    ~ComputerImportSheetState() override;

    bool loading() const { return m_loading; }
    bool scanning() const { return m_scanning; }
    bool picking() const { return m_picking; }
    bool remembered() const { return m_remembered; }
    // "loading", "brand", "type" or "source".
    QString step() const;
    QString query() const { return m_query; }
    QString searchHint() const;
    QString vendorId() const { return m_vendor ? m_vendor->id : QString(); }
    QString vendorLabel() const { return m_vendor ? m_vendor->label : QString(); }
    QString model() const { return m_model.value_or(QString()); }
    QList<QVariantMap> listRows() const;
    KeyedListModel *listRowModel() const { return m_listRows; }
    QString emptyText() const;
    ComputerLinkKind chosenSource() const { return m_source; }
    // The chosen source, with infrared counting as USB on this desktop.
    ComputerLinkKind activeSource() const;
    QString sourceName() const;
    QStringList liveSources() const;
    QString dumpName() const { return m_dump ? m_dump->name : QString(); }
    const std::optional<ComputerDumpFile> &dump() const { return m_dump; }
    QString busLabel() const;
    QString noHitsText() const;
    QVariantList hitRows() const;
    QString message() const { return m_message; }
    bool noNewDives() const;
    QString submitLabel() const;
    bool submitEnabled() const;
    bool readAllShown() const;
    bool readAllEnabled() const;
    bool progressShown() const;
    double progressValue() const;
    const QList<DiveComputerVendor> &catalogue() const { return m_catalogue; }

    // The vendors whose label holds the query (all with an empty one).
    QList<DiveComputerVendor> filteredVendors() const;
    // The chosen vendor's models that hold the query.
    QStringList filteredModels() const;
    // Every vendor's models that hold the query, in catalogue order; none for an empty one.
    QList<std::pair<DiveComputerVendor, QString>> modelHitsFor(const QString &query) const;

    // What the sheet completed with, once it did.
    const std::optional<ComputerImportResult> &result() const { return m_result; }

    [[nodiscard]] QCoro::Task<> loadCatalog();
    [[nodiscard]] QCoro::Task<> importDump();
    [[nodiscard]] QCoro::Task<> pickDumpFile();
    [[nodiscard]] QCoro::Task<> scanBus();

    Q_INVOKABLE void setQuery(const QString &text);
    Q_INVOKABLE void chooseVendor(const QString &vendorId);
    Q_INVOKABLE void chooseModel(const QString &model);
    Q_INVOKABLE void chooseHit(const QString &vendorId, const QString &model);
    Q_INVOKABLE void chooseDevice(const QString &hitId);
    Q_INVOKABLE void clearVendor();
    Q_INVOKABLE void clearModel();
    Q_INVOKABLE void forget();
    Q_INVOKABLE void selectSource(const QString &name);
    Q_INVOKABLE void scan();
    Q_INVOKABLE void pickDump();
    Q_INVOKABLE void submit();
    Q_INVOKABLE void readAll();
    // The sheet went away: whatever is still running is dropped.
    Q_INVOKABLE void closeSheet();

    // The name a decoded dump travels under: the last extension becomes ".libdc.json".
    static QString libdcJsonName(const QString &name);

Q_SIGNALS:
    void changed();
    void queryChanged();
    void progressChanged();
    // The list scrolls back to its top.
    void listReset();
    // The sheet is done; result() holds what it completes with.
    void completed();

protected:
    // Its rows and labels are formatted here, in the language bound when read.
    void retranslate() override {
        Q_EMIT changed();
    }

private:
    void applyCatalogue(QList<DiveComputerVendor> catalogue);
    void selectComputer(const DiveComputerVendor &vendor, const QString &model);
    void persistChoice(const QString &vendorId, const QString &model);
    std::optional<ComputerLinkKind> persistableLinkKind() const;
    [[nodiscard]] QCoro::Task<std::optional<ComputerImportResult>> importSteps(QString token);
    void setMessage(const QString &text);
    // The import stopped short: why, in the message line (none when the diver stopped it).
    void stop(const QString &text);
    void finish(ComputerImportResult result);
    std::optional<DiveComputerVendor> vendorOf(const QString &id) const;
    bool offers(ComputerLinkKind kind) const;

    Services m_services;
    PrefsLastComputerStore m_store;
    QList<DiveComputerVendor> m_catalogue;
    QString m_query;
    KeyedListModel *m_listRows;
    std::optional<DiveComputerVendor> m_vendor;
    std::optional<QString> m_model;
    // This desktop reads dive computers through their files.
    ComputerLinkKind m_source = ComputerLinkKind::dump;
    QList<LiveComputerHit> m_hits;
    std::optional<LiveComputerHit> m_device;
    std::optional<ComputerDumpFile> m_dump;
    QString m_message;
    bool m_loading = true;
    bool m_scanning = false;
    bool m_picking = false;
    bool m_remembered = false;
    bool m_reading = false; // a download or a decode runs: no data yet
    std::optional<ComputerImportResult> m_result;
};
