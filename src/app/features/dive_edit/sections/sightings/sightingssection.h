#pragma once

#include "api/records/divesighting.h"
#include "api/records/sitelife.h"
#include "api/records/taxonhit.h"
#include "features/dive_edit/editor/editorsection.h"
#include "features/dive_edit/sections/media/mediasection.h"
#include "root/keyedlistmodel.h"

#include <QMap>
#include <QtQml/qqmlregistration.h>

// One sighting in the editor: its taxon, its id once stored, a photo waiting for upload.
struct SightingDraft {
    TaxonHit taxon;
    std::optional<QString> sightingId;
    std::optional<PendingMedia> photo;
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
    Q_PROPERTY(bool offersSpeciesCard READ offersSpeciesCard CONSTANT)
    // Rows of the species lists: key, taxon, label, kingdom, thumbnail, photo, error.
    Q_PROPERTY(KeyedListModel *hits READ hits CONSTANT)
    Q_PROPERTY(KeyedListModel *suggestions READ suggestions CONSTANT)
    Q_PROPERTY(KeyedListModel *chips READ chips CONSTANT)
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
    // The stored dive's sightings, once its detail is on the form; unreached, none show.
    [[nodiscard]] QCoro::Task<> loadStoredSightings(QString diveId);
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
    // Any file dialog of the editor, not only this section's.
    bool nativePicking() const { return fileDialogOpen(); }
    bool showSuggestions() const { return m_lifeShown && !openLifeSuggestions().isEmpty(); }
    bool offersSpeciesCard() const { return bool(m_services.openTaxon); }
    KeyedListModel *hits() { return &m_hitsModel; }
    KeyedListModel *suggestions() { return &m_suggestionsModel; }
    KeyedListModel *chips() { return &m_chipsModel; }

    Q_INVOKABLE void submitSearch();
    Q_INVOKABLE void addTaxon(const QString &taxonId); // from the hits or the suggestions
    Q_INVOKABLE void removeSighting(const QString &taxonId);
    Q_INVOKABLE void openSpeciesCard(const QString &taxonId); // of a search result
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

protected:
    void retranslate() override;
    void fileDialogChanged() override { touch(); }

private:
    QString token() const;
    void queryChanged();
    void dropSearch();
    void showHits(QList<TaxonHit> hits);
    void attachPhoto(const QString &taxonId, const QList<PickedImageFile> &files);
    void offerLife(const SiteLife &life);
    std::optional<QString> draftSightingId(const QString &taxonId) const;
    static RunStyle noting(bool &refused);
    void touch();

    DiveEditorServices m_services;
    QList<SightingDraft> m_drafts;
    QMap<QString, TaxonHit> m_removed;
    QMap<QString, QString> m_errors;
    QString m_query;
    QList<TaxonHit> m_hits;
    bool m_searching = false;
    LoadLane m_searchLane;
    QList<TaxonHit> m_life;
    bool m_lifeShown = false;
    LoadLane m_lifeLane;
    LoadLane m_storedLane;
    bool m_saving = false;
    bool m_readOnly = false;
    bool m_storedBefore = false;
    quint64 m_nextSerial = 1;
    KeyedListModel m_hitsModel;
    KeyedListModel m_suggestionsModel;
    KeyedListModel m_chipsModel;
};
