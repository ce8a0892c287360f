#pragma once

#include "api/records/medialibrary.h"

#include <QObject>
#include <QSet>
#include <QStringList>
#include <QtQml/qqml.h>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

// The photos of the media library offered to an editor: ticked rows, then added.
class LibraryMediaSheetState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by showLibraryMediaSheet")
    Q_PROPERTY(QStringList ids READ ids CONSTANT)
    Q_PROPERTY(QStringList titles READ titles CONSTANT)
    Q_PROPERTY(QStringList contentTypes READ contentTypes CONSTANT)
    Q_PROPERTY(QStringList chosen READ chosen NOTIFY chosenChanged)

public:
    LibraryMediaSheetState(QList<LogbookMedia> offered, std::shared_ptr<std::optional<QList<LogbookMedia>>> outcome,
                          QObject *parent = nullptr);

    QStringList ids() const;
    QStringList titles() const;
    QStringList contentTypes() const;
    QStringList chosen() const;

    Q_INVOKABLE void toggle(const QString &id);
    // The chosen items in the offered order become the result; false when none is chosen.
    Q_INVOKABLE bool add();

Q_SIGNALS:
    void chosenChanged();

private:
    QList<LogbookMedia> m_offered;
    QSet<QString> m_chosen;
    std::shared_ptr<std::optional<QList<LogbookMedia>>> m_outcome;
};

// Shows the sheet; completes with the chosen items, or nothing when dismissed.
[[nodiscard]] QCoro::Task<std::optional<QList<LogbookMedia>>> showLibraryMediaSheet(QList<LogbookMedia> offered);
