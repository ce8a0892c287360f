#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class OfflineEngine;

// What the offline banner above the home view shows: the outbox engine's banner text in
// the bound language, whether the service cannot be reached and whether sending failed.
// Follows every change of the engine and of the language.
class OfflineBannerModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the shell makes the banner's model")
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(bool offline READ offline NOTIFY changed)
    Q_PROPERTY(bool hasFailures READ hasFailures NOTIFY changed)
public:
    explicit OfflineBannerModel(OfflineEngine &engine, QObject *parent = nullptr);
    ~OfflineBannerModel() override;

    QString text() const;
    bool shown() const { return !text().isEmpty(); }
    bool offline() const;
    bool hasFailures() const;

    // A tap on the banner: the outbox issues sheet, only while an operation has failed.
    Q_INVOKABLE void open();

Q_SIGNALS:
    void changed();

private:
    OfflineEngine &m_engine;
    int m_languageListener = 0;
};
