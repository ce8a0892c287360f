#pragma once

#include <QString>
#include <QVariantList>
#include <optional>
#include <qcoro/qcorotask.h>

// One row of a horizon choice sheet, as the sheet shows it.
struct HorizonChoiceRow {
    QString value; // what the sheet closes with
    QString key;   // the row's control key
    QString label;
    QString subtitle;
    QString icon; // a line icon's name
    bool gold = false;
    bool selected = false;
};

// A bottom sheet of rows under a bold title: the chosen row's value, or an empty text
// when dismissed.
[[nodiscard]] QCoro::Task<QString> askHorizonChoice(QString sheetKey, QString title, QString subtitle,
                                                    QList<HorizonChoiceRow> rows);
// A name in a dialog: the text as typed, or nothing when cancelled.
[[nodiscard]] QCoro::Task<std::optional<QString>> askHorizonName(QString title, QString hint);
// A question before something goes: true only from its confirm button.
[[nodiscard]] QCoro::Task<bool> askHorizonConfirm(QString title, QString body, QString confirmLabel, QString key);
