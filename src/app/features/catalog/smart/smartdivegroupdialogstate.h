#pragma once

#include "features/catalog/smart/smartgroupingstate.h"

// The smart dive group dialog: for each checked cluster of free dives a new trip, a new
// category, or both, after the diver said yes (and, where dives already have a category,
// agreed to replace those).
class SmartDiveGroupDialogState : public SmartGroupingState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by showSmartDiveGroupDialog")
    Q_PROPERTY(QString mode READ mode WRITE setMode NOTIFY formChanged)
    Q_PROPERTY(bool createTrips READ createTrips WRITE setCreateTrips NOTIFY formChanged)
    Q_PROPERTY(bool createCategories READ createCategories WRITE setCreateCategories NOTIFY formChanged)
    Q_PROPERTY(QString modeHint READ modeHint NOTIFY formChanged)
public:
    SmartDiveGroupDialogState(SmartGroupingServices services, QList<DiveListItem> dives, QObject *parent = nullptr);

    const QString &mode() const { return m_mode; }
    void setMode(const QString &mode);
    bool createTrips() const { return m_createTrips; }
    void setCreateTrips(bool on);
    bool createCategories() const { return m_createCategories; }
    void setCreateCategories(bool on);
    QString modeHint() const;
    int listHeight() const override { return 300; }
    bool canConfirm() const override;
    QList<DiveCluster> clusters() const override;

    [[nodiscard]] QCoro::Task<> confirmTask() override;

private:
    [[nodiscard]] QCoro::Task<> writeGroups(QString token, QList<DiveCluster> chosen, bool trips, bool categories);

    QString m_mode = QStringLiteral("gap");
    bool m_createTrips = true;
    bool m_createCategories = false;
};

// Opens the dialog as an editor sheet; true once it wrote something.
[[nodiscard]] QCoro::Task<bool> showSmartDiveGroupDialog(SmartGroupingServices services, QList<DiveListItem> dives);
