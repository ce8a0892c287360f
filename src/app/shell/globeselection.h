#pragma once

#include "features/globe/globeselectioncontroller.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// Through which the shell opens the globe search; the globe's search bar follows it.
class GlobeSearchController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the shell owns the globe search")
    Q_PROPERTY(int openCount READ openCount NOTIFY openRequested)
public:
    explicit GlobeSearchController(QObject *parent = nullptr);
    int openCount() const { return m_openCount; }
    Q_INVOKABLE void open();

Q_SIGNALS:
    void openRequested();

private:
    int m_openCount = 0;
};
