#pragma once

#include "features/catalog/editors/groupeditorbase.h"

#include <QDate>
#include <QtQml/qqmlregistration.h>
#include <optional>

// Creates or edits a trip: its name, first and last day and flags. Picking a day keeps the
// first day on or before the last; a day once set can be changed but not cleared here.
class TripEditorPageState : public CatalogGroupEditorState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by showTripEditorPage")
    // "new-trip-page" or "edit-trip-page".
    Q_PROPERTY(QString frameKey READ frameKey CONSTANT)
    // The days as the locale writes them ("Mar 10, 2024"), "—" when not set.
    Q_PROPERTY(QString startText READ startText NOTIFY daysChanged)
    Q_PROPERTY(QString endText READ endText NOTIFY daysChanged)
public:
    TripEditorPageState(HttpPelarvindeApi *api, Session session, std::optional<CatalogGroup> existing,
                        QObject *parent = nullptr);

    QString frameKey() const;
    std::optional<QDate> startDay() const { return m_start; }
    std::optional<QDate> endDay() const { return m_end; }
    QString startText() const;
    QString endText() const;

    // A day picked ("yyyy-MM-dd"); anything else changes nothing.
    Q_INVOKABLE void pickStart(const QString &isoDay);
    Q_INVOKABLE void pickEnd(const QString &isoDay);
    // The date picker from 1970 to 2100, on the day or else today.
    Q_INVOKABLE void openStartPicker();
    Q_INVOKABLE void openEndPicker();

    // The sheet's width in a window this wide: 70 % (at least 280) from 720 on, else all.
    static double sheetMaxWidth(double windowWidth);

Q_SIGNALS:
    void daysChanged();

protected:
    void fillNew(NewCatalogGroup &group) const override;
    void fillExisting(CatalogGroup &group) const override;
    void retranslate() override { Q_EMIT daysChanged(); }

private:
    [[nodiscard]] QCoro::Task<> pickDay(bool end);

    std::optional<QDate> m_start;
    std::optional<QDate> m_end;
};
