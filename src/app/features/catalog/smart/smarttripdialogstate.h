#pragma once

#include "features/catalog/smart/smartgroupingstate.h"

#include <QVariantList>

// The smart trip dialog: the free dives become new trips, by calendar gap ("gap") or per
// site country ("country", which may also put them all into one existing trip), or go
// into the existing trip whose dates they fall in ("window").
class SmartTripDialogState : public SmartGroupingState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by showSmartTripDialog")
    Q_PROPERTY(QString mode READ mode WRITE setMode NOTIFY formChanged)
    Q_PROPERTY(QString countryAction READ countryAction WRITE setCountryAction NOTIFY formChanged)
    Q_PROPERTY(QString pickedTrip READ pickedTrip WRITE setPickedTrip NOTIFY formChanged)
    // The existing trips to pick from: maps of "id" and "name".
    Q_PROPERTY(QVariantList tripChoices READ tripChoices CONSTANT)
    Q_PROPERTY(KeyedListModel *windowRows READ windowRows CONSTANT)
    Q_PROPERTY(QString confirmLabel READ confirmLabel NOTIFY formChanged)
    Q_PROPERTY(QString modeHint READ modeHint NOTIFY formChanged)
public:
    SmartTripDialogState(SmartGroupingServices services, QList<DiveListItem> dives, QList<CatalogGroup> groups,
                         QObject *parent = nullptr);

    const QString &mode() const { return m_mode; }
    void setMode(const QString &mode);
    const QString &countryAction() const { return m_countryAction; }
    void setCountryAction(const QString &action);
    QString pickedTrip() const { return m_pickedTrip.value_or(QString()); }
    void setPickedTrip(const QString &tripId);
    QVariantList tripChoices() const;
    KeyedListModel *windowRows() const { return m_windowRows; }
    QString confirmLabel() const;
    QString modeHint() const;
    bool canConfirm() const override;
    QList<DiveCluster> clusters() const override;
    const QList<CatalogGroup> &trips() const { return m_trips; }
    const QStringList &selectedWindowDives() const { return m_windowSelected; }

    // One row of the window list: a free dive in the window of an existing trip.
    struct WindowRow {
        CatalogGroup trip;
        DiveListItem dive;
    };
    QList<WindowRow> windowList() const;

    Q_INVOKABLE void toggleWindowDive(const QString &diveId);
    [[nodiscard]] QCoro::Task<> confirmTask() override;

protected:
    void rebuild() override;

private:
    [[nodiscard]] QCoro::Task<> writeWindow(QString token);
    [[nodiscard]] QCoro::Task<> writeCountryAssign(QString token);
    [[nodiscard]] QCoro::Task<> writeNewTrips(QString token);

    QList<CatalogGroup> m_trips;
    QString m_mode = QStringLiteral("gap");
    QString m_countryAction = QStringLiteral("create");
    std::optional<QString> m_pickedTrip;
    QStringList m_windowSelected;
    KeyedListModel *m_windowRows;
};

// Opens the dialog as an editor sheet; true once it wrote something.
[[nodiscard]] QCoro::Task<bool> showSmartTripDialog(SmartGroupingServices services, QList<DiveListItem> dives,
                                                    QList<CatalogGroup> groups);
