#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

// The flag image service's base address (a build setting).
QString flagImageBase();
// The flag image of a country: `url` when given, else the 40 px PNG of a two-letter code
// (any case, spaces ignored); empty for anything else.
QUrl countryFlagUrl(const QString &code, const QString &url = QString());

// The flag emoji of a two-letter code (any case, spaces ignored): its two regional
// indicator letters; empty for anything else.
QString countryFlagEmoji(const QString &code);

// The flag rule for QML.
class FlagImages : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit FlagImages(QObject *parent = nullptr)
        : QObject(parent) {}
    Q_INVOKABLE QUrl flagUrl(const QString &code, const QString &url = QString()) const {
        return countryFlagUrl(code, url);
    }
    Q_INVOKABLE QString flagEmoji(const QString &code) const { return countryFlagEmoji(code); }
    // The country's name in `language` (a screen reader hears it for the flag); the code,
    // upper case, for a code no row knows.
    Q_INVOKABLE QString countryName(const QString &code, const QString &language) const;
};
