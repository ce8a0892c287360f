#pragma once

#include "api/records/medialibrary.h"

#include <QObject>
#include <QSet>
#include <QStringList>
#include <QtQml/qqml.h>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

// How a screen offers its library: the ids already on its record show ticked and cannot be
// taken off here; the rows' keys, the title and the empty text are the screen's.
struct LibraryPickOptions {
    QSet<QString> held;
    QString keyPrefix = QStringLiteral("library-media");
    QString titleKey = QStringLiteral("fromLogbook");
    QString emptyKey = QStringLiteral("noResults");
    // Set where each row says under its title whether it is a photo or a video.
    bool kindLines = false;
    // Set where a row's thumbnail opens the viewer over the offered items, at that row.
    std::function<void(int)> preview;
    // Set where Add is offered with nothing ticked too, and then closes adding nothing.
    bool addsNone = false;
    // The share of the window's height the sheet takes; at 0 it fits its rows, the list at
    // most half the window.
    double heightShare = 0;
};

// The photos of the media library offered to an editor: ticked rows, then added.
class LibraryMediaSheetState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by showLibraryMediaSheet")
    Q_PROPERTY(QStringList ids READ ids CONSTANT)
    Q_PROPERTY(QStringList titles READ titles CONSTANT)
    Q_PROPERTY(QStringList contentTypes READ contentTypes CONSTANT)
    // Whether the rows say under their titles if they are a photo or (per row) a video.
    Q_PROPERTY(bool kindLines READ kindLines CONSTANT)
    Q_PROPERTY(QList<bool> videoRows READ videoRows CONSTANT)
    Q_PROPERTY(bool previews READ previews CONSTANT)
    Q_PROPERTY(QStringList chosen READ chosen NOTIFY chosenChanged)
    // Per offered row, in order: already on the record; ticked (held or chosen).
    Q_PROPERTY(QList<bool> heldRows READ heldRows CONSTANT)
    Q_PROPERTY(QList<bool> tickedRows READ tickedRows NOTIFY chosenChanged)
    Q_PROPERTY(QString keyPrefix READ keyPrefix CONSTANT)
    Q_PROPERTY(QString titleKey READ titleKey CONSTANT)
    Q_PROPERTY(QString emptyKey READ emptyKey CONSTANT)
    Q_PROPERTY(bool addsNone READ addsNone CONSTANT)
    Q_PROPERTY(double heightShare READ heightShare CONSTANT)

public:
    LibraryMediaSheetState(QList<LogbookMedia> offered, std::shared_ptr<std::optional<QList<LogbookMedia>>> outcome,
                          LibraryPickOptions options = {}, QObject *parent = nullptr);

    QStringList ids() const;
    QStringList titles() const;
    QStringList contentTypes() const;
    bool kindLines() const { return m_options.kindLines; }
    QList<bool> videoRows() const;
    bool previews() const { return bool(m_options.preview); }
    QStringList chosen() const;
    QList<bool> heldRows() const;
    QList<bool> tickedRows() const;
    QString keyPrefix() const { return m_options.keyPrefix; }
    QString titleKey() const { return m_options.titleKey; }
    QString emptyKey() const { return m_options.emptyKey; }
    bool addsNone() const { return m_options.addsNone; }
    double heightShare() const { return m_options.heightShare; }

    Q_INVOKABLE void toggle(const QString &id);
    Q_INVOKABLE void preview(int index);
    // The chosen items in the offered order become the result; false when none is chosen,
    // unless Add is offered then (an empty result).
    Q_INVOKABLE bool add();

Q_SIGNALS:
    void chosenChanged();

private:
    QList<LogbookMedia> m_offered;
    QSet<QString> m_chosen;
    std::shared_ptr<std::optional<QList<LogbookMedia>>> m_outcome;
    LibraryPickOptions m_options;
};

// Shows the sheet; completes with the chosen items (never a held one), or nothing when
// dismissed.
[[nodiscard]] QCoro::Task<std::optional<QList<LogbookMedia>>> showLibraryMediaSheet(QList<LogbookMedia> offered,
                                                                                   LibraryPickOptions options);
[[nodiscard]] QCoro::Task<std::optional<QList<LogbookMedia>>> showLibraryMediaSheet(QList<LogbookMedia> offered);
