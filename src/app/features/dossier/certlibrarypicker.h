/*
 * Pairs the QML state of a photo sheet with the function that opens it. QML reads the rows and
 * answers with a mediaId, and the matching photo travels back through the shared result slot.
 */
#pragma once

#include "api/records/medialibrary.h"
#include "features/dossier/personalservices.h"
#include "root/screenstate.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

// The library photos a card side may take: one row each, the other side's photo marked
// and not choosable.
class CertLibraryPickerState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by showCertLibraryPicker")
    // mediaId, contentType, title, subtitle, marked
    Q_PROPERTY(QVariantList rows READ rows CONSTANT)
public:
    CertLibraryPickerState(QList<LogbookMedia> photos, QSet<QString> marked, QObject *parent = nullptr);
    QVariantList rows() const { return m_rows; }
    // Has no effect for a marked or unknown id.
    Q_INVOKABLE void choose(const QString &mediaId);
    Q_INVOKABLE void view(const QString &mediaId);
    std::shared_ptr<std::optional<LogbookMedia>> resultSlot() const { return m_result; }

Q_SIGNALS:
    void closeRequested();

private:
    QList<LogbookMedia> m_photos;
    QSet<QString> m_marked;
    // Built once in the constructor, in the order of m_photos, which is why the property can be
    // CONSTANT.
    QVariantList m_rows;
    std::shared_ptr<std::optional<LogbookMedia>> m_result = std::make_shared<std::optional<LogbookMedia>>();
};

// Completes with none when the sheet is dismissed.
[[nodiscard]] QCoro::Task<std::optional<LogbookMedia>> showCertLibraryPicker(QList<LogbookMedia> photos,
                                                                             QSet<QString> marked);
