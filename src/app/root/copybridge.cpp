/*
 * Passes language binding and text lookup from QML to UiCopy, and turns UiCopy's language listener
 * into the Qt signal that bindings follow.
 */
#include "root/copybridge.h"

#include "l10n/uicopy.h"

#include <QJSValueIterator>

CopyBridge::CopyBridge(QObject *parent)
    : QObject(parent)
    , m_listener(UiCopy::boundLanguageChanged().add([this] { Q_EMIT languageChanged(); })) {}

CopyBridge::~CopyBridge() {
    // The listener captures this object, so it has to go first: a later language change would emit
    // on a destroyed bridge.
    UiCopy::boundLanguageChanged().remove(m_listener);
}

QString CopyBridge::language() const {
    return UiCopy::boundLanguage();
}

QString CopyBridge::translate(const QString &language, const QString &key, const QJSValue &args) const {
    CopyArgs filled;
    if (args.isObject())
        for (QJSValueIterator it(args); it.hasNext();) {
            it.next();
            // Each value goes in as its JavaScript string, so a number 3 fills in as "3"; an
            // argument that is no object leaves the list empty.
            filled.append({it.name(), it.value().toString()});
        }
    return UiCopy::translate(language, key, filled);
}

void CopyBridge::bind(const QString &localeTag) {
    UiCopy::bind(localeTag);
}
