#pragma once

#include "api/records/diveprofile.h"

#include <QAbstractListModel>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <array>
#include <optional>

// The profile table: one editable row per sample (time, depth, temperature, pressure in
// the user's units). Applying gives the profile with its points replaced; rows the user
// did not touch keep their stored sample exactly, so opening and applying never
// re-quantises a profile or lets imperial units drift.
class DiveProfileTableState : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the code that opens the profile table")
    Q_PROPERTY(bool readOnly READ readOnly CONSTANT)
    Q_PROPERTY(QString timeHead READ timeHead CONSTANT)
    Q_PROPERTY(QString depthHead READ depthHead CONSTANT)
    Q_PROPERTY(QString tempHead READ tempHead CONSTANT)
    Q_PROPERTY(QString pressureHead READ pressureHead CONSTANT)
    Q_PROPERTY(int rowCount READ rowCountValue NOTIFY rowCountChanged)

public:
    enum Field { TimeField = 0, DepthField, TempField, PressureField };
    Q_ENUM(Field)
    enum Roles { TimeRole = Qt::UserRole + 1, DepthRole, TempRole, PressureRole, EditedRole };

    DiveProfileTableState(DiveProfile profile, bool imperial, bool fahrenheit, bool readOnly,
                          QObject *parent = nullptr);

    // "62:05": whole minutes, not limited to 59, and two-digit seconds.
    static QString formatTime(qint64 seconds);
    // "90", "1:30" and " 1 : 75 " are seconds; anything else (empty, "1:2:3", "1.5") is none.
    static std::optional<qint64> parseTime(const QString &text);

    bool readOnly() const { return m_readOnly; }
    QString timeHead() const;
    QString depthHead() const;
    QString tempHead() const;
    QString pressureHead() const;
    int rowCountValue() const { return int(m_rows.size()); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    Q_INVOKABLE QString cell(int row, int field) const;
    Q_INVOKABLE void setCell(int row, int field, const QString &text);
    Q_INVOKABLE void addRow();
    Q_INVOKABLE void removeRow(int row);
    Q_INVOKABLE bool canRemove() const { return !m_readOnly && m_rows.size() > 1; }
    // The edited profile, or none when no row gives a point (the sheet then stays open).
    std::optional<DiveProfile> edited() const;
    // Emits `applied` with the result when there is one.
    Q_INVOKABLE bool apply();

Q_SIGNALS:
    void rowCountChanged();
    void applied(const DiveProfile &profile);

private:
    struct Row {
        std::array<QString, 4> texts;
        std::array<QString, 4> shownTexts; // as first shown, to tell an edit
        std::optional<DiveProfilePoint> stored;
        bool edited() const { return !stored || texts != shownTexts; }
    };
    Row rowFromPoint(const DiveProfilePoint &point) const;
    static Row emptyRow(qint64 seconds);
    std::optional<DiveProfilePoint> pointOf(const Row &row) const;

    DiveProfile m_profile;
    bool m_imperial;
    bool m_fahrenheit;
    bool m_readOnly;
    QList<Row> m_rows;
};
