#pragma once

#include "features/dive_edit/editor/editorsection.h"
#include "features/dive_edit/sections/conditions/conditionskept.h"
#include "features/dive_edit/sections/gear/gasusage.h"
#include "features/dive_edit/sections/gear/tankdraft.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QtQml/qqmlregistration.h>
#include <array>
#include <optional>

struct DiveCylinder;

// The dive's three tanks: reading and writing their fields in the entry units, the
// nitrox aids (ppO2, MOD, best mix, warnings), the gas usage and the cylinders the save
// sends.
class DiveTanksSection : public DiveEditorSection, public SectionContext {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the dive editor")
    Q_PROPERTY(QList<QObject *> tanks READ tankObjects CONSTANT)
    Q_PROPERTY(int visibleTanks READ visibleTanks NOTIFY changed)
    Q_PROPERTY(bool professional READ professional NOTIFY changed)
    Q_PROPERTY(QString pressureUnit READ pressureUnit NOTIFY changed)
    Q_PROPERTY(QString volumeUnit READ volumeUnit NOTIFY changed)
    Q_PROPERTY(QString airUsageLine READ airUsageLine NOTIFY changed)
    Q_PROPERTY(QString sacLine READ sacLine NOTIFY changed)
    Q_PROPERTY(QString usageHint READ usageHint NOTIFY changed)
public:
    explicit DiveTanksSection(DiveEditorServices services, QObject *parent = nullptr);

    TankDraft *tank(int position) const { return m_tanks.at(position); }
    QList<QObject *> tankObjects() const;

    // The dive's depths and duration as the editor reads them (metres, seconds); the
    // ppO2 and the usage follow them.
    void setDiveFigures(std::optional<double> maxDepthM, std::optional<double> meanDepthM,
                        std::optional<qint64> durationS);
    // An import or profile file brought samples or cylinders: the cylinders are sent also
    // at the level "basic".
    void setImportedProfile(bool imported);
    // Everything the cards show follows the entry units and the level.
    void contextChanged();

    void applyStored(const nlohmann::ordered_json &dive, const DiveEditorContext &context) override;
    void addSnapshot(QMap<QString, QString> &snapshot) const override;
    void writeDraft(DiveDraft &draft, const DiveEditorContext &context) const override;
    std::optional<QString> refusal(const DiveEditorContext &context) const override;
    void unitsChanged(const DiveEditorContext &from, const DiveEditorContext &to) override;
    void levelChanged(const DiveEditorContext &context) override;
    void retranslate() override;

    std::optional<double> parsePressure(const QString &text) const;
    std::optional<double> tankWorkBar(const TankDraft &draft) const;
    std::optional<double> tankSizeLiters(const TankDraft &draft) const;
    double tankO2Fraction(const TankDraft &draft) const;
    QList<TankReading> tankReadings() const;
    std::optional<double> computedPpo2(const TankDraft &draft) const;
    void syncTankPpo2(TankDraft &draft);
    void syncAllPpo2();
    void setTankSize(TankDraft &draft, double liters);
    static QString tankSizeText(bool imperial, std::optional<double> workBar, double liters);
    // Writes what the cylinder has into the draft, in the current entry units.
    void fillTank(TankDraft &draft, const DiveCylinder &cylinder);
    // The stored dive's ppO2 goes to the first nitrox tank as a fixed value.
    void applyStoredPpo2(std::optional<double> ppo2, const QSet<int> &edited);
    DiveGasUsage gasUsage(bool atMeanDepth) const;
    QString modDepthText(double metres) const;
    // The maximum depth in the entry unit with its unit, or empty without a depth.
    QString depthText() const;
    std::optional<double> maxDepthM() const { return m_maxDepthM; }
    std::optional<qint64> durationS() const { return m_durationS; }

    int visibleTanks() const { return professional() ? 3 : 1; }
    bool professional() const { return context().logLevel == QLatin1String("professional"); }
    QString pressureUnit() const;
    QString volumeUnit() const;
    QString airUsageLine() const;
    QString sacLine() const;
    QString usageHint() const;

    // The colour of a warning level ("limit" or "high").
    QColor warningColour(const QString &level) const;

    // The draft's value changed (a listener's view of the card's fields).
    void tankEdited(TankDraft &draft, bool oxygen);

private:
    void refreshDerived();

    DiveEditorServices m_services;
    std::array<TankDraft *, 3> m_tanks{};
    std::optional<double> m_maxDepthM;
    std::optional<double> m_meanDepthM;
    std::optional<qint64> m_durationS;
    bool m_importedProfile = false;
};
