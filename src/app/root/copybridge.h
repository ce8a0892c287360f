#pragma once

#include "root/generatedtexts.h"

#include <QJSValue>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// What the Copy singleton of QML reads: the bound language, which tells when it
// changes, the copy table's lookup and the generated table's texts. Views use Copy
// (Copy.t("key", {name: …}), Copy.gen.login), never this directly.
class CopyBridge : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString language READ language NOTIFY languageChanged)
    Q_PROPERTY(GeneratedTexts *generated READ generated CONSTANT)
public:
    explicit CopyBridge(QObject *parent = nullptr);
    ~CopyBridge() override;

    QString language() const;
    GeneratedTexts *generated() { return &m_generated; }

    // The text of `key` in `language` with the placeholders of `args` (a JavaScript
    // object) filled in the order its properties were written.
    Q_INVOKABLE QString translate(const QString &language, const QString &key, const QJSValue &args) const;
    // Binds the language of a locale tag, as UiCopy::bind does.
    Q_INVOKABLE void bind(const QString &localeTag);

Q_SIGNALS:
    void languageChanged();

private:
    GeneratedTexts m_generated;
    int m_listener;
};
