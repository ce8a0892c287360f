/*
 * Answers each text from the table of the language bound at that moment, and passes UiCopy's
 * language change on as the signal that makes QML read the texts again.
 */
#include "root/generatedtexts.h"

#include "l10n/uicopy.h"

GeneratedTexts::GeneratedTexts(QObject *parent)
    : QObject(parent)
    , m_listener(UiCopy::boundLanguageChanged().add([this] { Q_EMIT languageChanged(); })) {}

GeneratedTexts::~GeneratedTexts() {
    // Taken out by the id that add gave, since the listener holds a pointer to this object.
    UiCopy::boundLanguageChanged().remove(m_listener);
}

const AppLocalizations &GeneratedTexts::table() const {
    // Looked up anew on each call: a kept reference would go on giving the old language's texts
    // after a change.
    return AppLocalizations::load(UiCopy::boundLanguage());
}

QString GeneratedTexts::offlinePendingSync(qint64 count) const {
    return table().offlinePendingSync(count);
}

QString GeneratedTexts::offlineDisconnectedPending(qint64 count) const {
    return table().offlineDisconnectedPending(count);
}

QString GeneratedTexts::offlineSendFailedDetail(const QString &detail) const {
    return table().offlineSendFailedDetail(detail);
}
