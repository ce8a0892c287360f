#pragma once

#include "data/instant.h"
#include "features/dive_edit/editor/editorsection.h"
#include "features/dive_edit/sections/conditions/conditionskept.h"

#include <QList>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>

struct AirTempSuggestion;

// One choice of the current, sea-state or weather lists: the key the dive stores, the
// Dutch label that old free texts carry, and the level the service's numbers name.
struct ConditionOption {
    QString key;
    QString defaultLabel;
    std::optional<int> level;

    QString copyKey() const { return QStringLiteral("cond_") + key; }
};

const QList<ConditionOption> &currentOptions();
const QList<ConditionOption> &seaStateOptions();
const QList<ConditionOption> &weatherOptions();
// The key of `options` that a stored value names: the key itself, its label in any case,
// or a level that exactly one option carries.
std::optional<QString> matchConditionKey(const QList<ConditionOption> &options,
                                         const std::optional<QString> &value);

// Dive type, rating, current, sea state, weather, tissue model, the three temperatures
// (with the service's suggestions for air and surface), the visibility and the weight.
class DiveConditionsSection : public DiveEditorSection, public SectionContext {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the dive editor")
    Q_PROPERTY(QString diveType READ diveType WRITE setDiveType NOTIFY changed)
    Q_PROPERTY(int rating READ ratingValue WRITE setRatingValue NOTIFY changed) // 0: none
    Q_PROPERTY(QString current READ current WRITE setCurrent NOTIFY changed)    // empty: none
    Q_PROPERTY(QString sea READ sea WRITE setSea NOTIFY changed)
    Q_PROPERTY(QString weather READ weather WRITE setWeather NOTIFY changed)
    Q_PROPERTY(QString tissueModel READ tissueModel WRITE setTissueModel NOTIFY changed)
    Q_PROPERTY(QString waterText READ waterText WRITE setWaterText NOTIFY changed)
    Q_PROPERTY(QString airText READ airText WRITE setAirText NOTIFY changed)
    Q_PROPERTY(QString surfaceText READ surfaceText WRITE setSurfaceText NOTIFY changed)
    Q_PROPERTY(QString visHorText READ visHorText WRITE setVisHorText NOTIFY changed)
    Q_PROPERTY(QString visVerText READ visVerText WRITE setVisVerText NOTIFY changed)
    Q_PROPERTY(QString weightText READ weightText WRITE setWeightText NOTIFY changed)
    Q_PROPERTY(bool airSuggested READ airSuggested NOTIFY changed)
    Q_PROPERTY(bool surfaceSuggested READ surfaceSuggested NOTIFY changed)
    Q_PROPERTY(QString airSuggestionTip READ airSuggestionTip NOTIFY changed)
    Q_PROPERTY(QString surfaceSuggestionTip READ surfaceSuggestionTip NOTIFY changed)
    // Fixed lists whose labels follow the language.
    Q_PROPERTY(QVariantList diveTypeChoices READ diveTypeChoices NOTIFY choicesChanged)
    Q_PROPERTY(QVariantList currentChoices READ currentChoices NOTIFY choicesChanged)
    Q_PROPERTY(QVariantList seaChoices READ seaChoices NOTIFY choicesChanged)
    Q_PROPERTY(QVariantList weatherChoices READ weatherChoices NOTIFY choicesChanged)
    Q_PROPERTY(QVariantList tissueChoices READ tissueChoices NOTIFY choicesChanged)
    Q_PROPERTY(QString tempUnit READ tempUnit NOTIFY changed)
    Q_PROPERTY(QString lengthUnit READ lengthUnit NOTIFY changed)
    Q_PROPERTY(QString weightLabel READ weightLabel NOTIFY changed)
    Q_PROPERTY(bool showExtras READ showExtras NOTIFY changed)
    Q_PROPERTY(bool professional READ professional NOTIFY changed)
public:
    explicit DiveConditionsSection(DiveEditorServices services, QObject *parent = nullptr);

    void applyStored(const nlohmann::ordered_json &dive, const DiveEditorContext &context) override;
    void addSnapshot(QMap<QString, QString> &snapshot) const override;
    void writeDraft(DiveDraft &draft, const DiveEditorContext &context) const override;
    void unitsChanged(const DiveEditorContext &from, const DiveEditorContext &to) override;
    void levelChanged(const DiveEditorContext &context) override;

    // Where and when the dive is, for the temperature suggestions.
    void setSitePosition(std::optional<double> latitude, std::optional<double> longitude);
    void setStartedAt(Instant startedAt);
    // Asks the service for the air and surface temperatures; only the newest answer
    // counts, and it never replaces a value the diver typed.
    [[nodiscard]] QCoro::Task<> refreshAirTemp();
    void fillSurfaceSuggestion(const AirTempSuggestion &suggestion);
    void retranslate() override {
        Q_EMIT choicesChanged();
        Q_EMIT changed();
    }
    void takeAirSuggestion(const std::optional<AirTempSuggestion> &suggestion);
    // A site that prefills a new dive names its typical current by level.
    void applySiteCurrentLevel(int level);
    // The level or the units changed: what the section shows follows.
    void contextChanged();
    // An import brought a profile: the tissue model is sent also at the level "basic".
    void setImportedProfile(bool imported);

    QString diveType() const { return m_diveType; }
    std::optional<int> rating() const { return m_rating; }
    int ratingValue() const { return m_rating.value_or(0); }
    QString current() const { return m_current.value_or(QString()); }
    QString sea() const { return m_sea.value_or(QString()); }
    QString weather() const { return m_weather.value_or(QString()); }
    QString tissueModel() const { return m_tissueModel; }
    QString waterText() const { return m_water; }
    QString airText() const { return m_air; }
    QString surfaceText() const { return m_surface; }
    QString visHorText() const { return m_visHor; }
    QString visVerText() const { return m_visVer; }
    QString weightText() const { return m_weight; }
    bool airSuggested() const { return m_airSuggested; }
    bool surfaceSuggested() const { return m_surfaceSuggested; }
    QString airSuggestionTip() const;
    QString surfaceSuggestionTip() const;
    std::optional<QString> surfaceSuggestionLabel() const { return m_surfaceLabel; }
    std::optional<double> siteLatitude() const { return m_lat; }
    std::optional<double> siteLongitude() const { return m_lon; }

    void setDiveType(const QString &type);
    void setRatingValue(int rating);
    void setCurrent(const QString &key);
    void setSea(const QString &key);
    void setWeather(const QString &key);
    void setTissueModel(const QString &model);
    void setWaterText(const QString &text);
    // The diver's edits: a suggested value becomes the diver's own.
    void setAirText(const QString &text);
    void setSurfaceText(const QString &text);
    void setVisHorText(const QString &text);
    void setVisVerText(const QString &text);
    void setWeightText(const QString &text);

    QVariantList diveTypeChoices() const;
    QVariantList currentChoices() const;
    QVariantList seaChoices() const;
    QVariantList weatherChoices() const;
    QVariantList tissueChoices() const;
    QString tempUnit() const;
    QString lengthUnit() const;
    QString weightLabel() const;
    bool showExtras() const { return context().logLevel != QLatin1String("basic"); }
    bool professional() const { return context().logLevel == QLatin1String("professional"); }

Q_SIGNALS:
    // A suggestion named the position of a dive that had none.
    void positionSuggested(double latitude, double longitude);
    void choicesChanged();

private:
    std::optional<double> parseMetersIn(const QString &text, bool imperial) const;

    DiveEditorServices m_services;
    QString m_diveType = QStringLiteral("shore");
    std::optional<int> m_rating;
    std::optional<QString> m_current, m_sea, m_weather;
    QString m_tissueModel = QStringLiteral("ZH-L16A");
    QString m_water, m_air, m_surface, m_visHor, m_visVer, m_weight;
    std::optional<KeptNumber> m_keptWater, m_keptAir, m_keptSurface, m_keptVisHor, m_keptVisVer, m_keptWeight;
    // The stored level and the key shown for it, so an unchanged choice re-sends the level.
    std::optional<qint64> m_keptCurrentLevel, m_keptWaveLevel;
    std::optional<QString> m_keptCurrentKey, m_keptSeaKey, m_keptWeatherKey;
    std::optional<QString> m_storedSeaText, m_storedWeatherText;
    bool m_importedProfile = false;
    bool m_airSuggested = false, m_surfaceSuggested = false;
    bool m_settingAir = false, m_settingSurface = false;
    std::optional<QString> m_airLabel, m_surfaceLabel;
    LoadLane m_airTempLane;
    std::optional<double> m_lat, m_lon;
    Instant m_startedAt;
};
