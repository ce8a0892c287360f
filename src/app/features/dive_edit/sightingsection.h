#pragma once

#include "api/records/divesighting.h"
#include "api/records/sitelife.h"
#include "api/records/taxonhit.h"
#include "editormediasection.h"
#include "editorsection.h"

#include <QAbstractListModel>
#include <QMap>
#include <QtQml/qqmlregistration.h>

// One sighting in the editor: its taxon, its id once stored, a photo waiting for upload.
struct SightingDraft {
    TaxonHit taxon;
    std::optional<QString> sightingId;
    std::optional<PendingMedia> photo;
};

class DiveSightingsSection;

// Species rows of the section: search hits, site suggestions or the sighting chips.
class DiveTaxonListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the sightings section")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role {
        KeyRole = Qt::UserRole + 1,
        TaxonIdRole,
        LabelRole,
        KingdomRole,
        ThumbRole,
        HasPhotoRole,
        ErrorRole
    };
    struct Row {
        TaxonHit taxon;
        QString key;
        QString label;
        bool hasPhoto = false;
        QString error;
    };
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_rows.size()); }
    void setRows(QList<Row> rows);

Q_SIGNALS:
    void countChanged();

private:
    QList<Row> m_rows;
};

// The species seen on the dive: found by a search of the service's species list or
// offered from the site's life, written after the dive itself (removed ones deleted, new
// ones added, their photos uploaded).
class DiveSightingsSection : public DiveEditorSection {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the dive editor")
    Q_PROPERTY(QString taxonQuery READ taxonQuery WRITE setTaxonQuery NOTIFY changed)
    Q_PROPERTY(bool searching READ searching NOTIFY changed)
    Q_PROPERTY(bool editable READ editable NOTIFY changed)
    Q_PROPERTY(bool nativePicking READ nativePicking NOTIFY changed)
    Q_PROPERTY(bool showSuggestions READ showSuggestions NOTIFY changed)
    Q_PROPERTY(DiveTaxonListModel *hits READ hits CONSTANT)
    Q_PROPERTY(DiveTaxonListModel *suggestions READ suggestions CONSTANT)
    Q_PROPERTY(DiveTaxonListModel *chips READ chips CONSTANT)
public:
    static constexpr int shownHits = 6;

    explicit DiveSightingsSection(DiveEditorServices services, QObject *parent = nullptr);

    // DiveEditorSection
    void applyStored(const nlohmann::ordered_json &dive, const DiveEditorContext &context) override;
    void addSnapshot(QMap<QString, QString> &snapshot) const override;
    void writeDraft(DiveDraft &draft, const DiveEditorContext &context) const override;
    // The failed sightings as the footer's "sightingsPartialSaved" text.
    [[nodiscard]] QCoro::Task<std::optional<QString>> afterWrite(DiveEditorContext context) override;

    // The stored dive's sightings, applied by the editor inside its load scope.
    void setStoredSightings(const QList<DiveSighting> &sightings);
    void setSaving(bool saving);
    void setReadOnly(bool readOnly);

    const QList<SightingDraft> &drafts() const { return m_drafts; }
    const QMap<QString, TaxonHit> &removedSightings() const { return m_removed; }
    const QMap<QString, QString> &sightingErrors() const { return m_errors; }
    const QList<TaxonHit> &taxonHits() const { return m_hits; }
    QList<TaxonHit> openLifeSuggestions() const;

    QString taxonQuery() const { return m_query; }
    void setTaxonQuery(const QString &text);
    bool searching() const { return m_searching; }
    bool editable() const { return !m_readOnly && !m_saving; }
    bool nativePicking() const { return m_nativePicking; }
    bool showSuggestions() const { return m_lifeShown && !openLifeSuggestions().isEmpty(); }
    DiveTaxonListModel *hits() { return &m_hitsModel; }
    DiveTaxonListModel *suggestions() { return &m_suggestionsModel; }
    DiveTaxonListModel *chips() { return &m_chipsModel; }

    Q_INVOKABLE void submitSearch();
    Q_INVOKABLE void addTaxon(const QString &taxonId); // from the hits or the suggestions
    Q_INVOKABLE void removeSighting(const QString &taxonId);
    Q_INVOKABLE void pickPhoto(const QString &taxonId);

    [[nodiscard]] QCoro::Task<> runTaxonSearch(QString text);
    void addSighting(const TaxonHit &taxon);
    [[nodiscard]] QCoro::Task<> pickSightingPhoto(QString taxonId);
    // The site's species as suggestions: the given life, else the service's.
    [[nodiscard]] QCoro::Task<> prefillSiteLife(std::optional<QString> siteId, std::optional<SiteLife> given);
    void clearLifeSuggestions();
    // Deletions, additions and photo uploads; the texts of what failed.
    [[nodiscard]] QCoro::Task<QStringList> syncSightings(QString token, QString diveId, bool storedBefore);

    std::function<QCoro::Task<QList<PickedImageFile>>(PickImagesOptions)> picker;

private:
    QString token() const;
    void queryChanged();
    void touch();
    [[nodiscard]] QCoro::Task<QMap<QString, QString>> storedIds(QString token, QString diveId);

    DiveEditorServices m_services;
    QList<SightingDraft> m_drafts;
    QMap<QString, TaxonHit> m_removed;
    QMap<QString, QString> m_errors;
    QString m_query;
    QList<TaxonHit> m_hits;
    bool m_searching = false;
    int m_searchGeneration = 0;
    QList<TaxonHit> m_life;
    bool m_lifeShown = false;
    int m_lifeGeneration = 0;
    bool m_nativePicking = false;
    bool m_saving = false;
    bool m_readOnly = false;
    bool m_storedBefore = false;
    quint64 m_nextSerial = 1;
    DiveTaxonListModel m_hitsModel;
    DiveTaxonListModel m_suggestionsModel;
    DiveTaxonListModel m_chipsModel;
};
