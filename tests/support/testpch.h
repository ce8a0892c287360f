// Precompiled for the test support library and every test executable.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSignalSpy>
#include <QString>
#include <QTest>
#include <QUrl>
#include <QVariant>
#include <optional>
#include <qcoro/qcorotask.h>
