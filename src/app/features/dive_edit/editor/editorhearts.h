#pragma once

#include "root/screenstate.h"

#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

class HttpPelarvindeApi;
class SnackBars;

// The hearts of a dive the editor shows: their count, whether the diver gave one, and who
// did. A heart shows at once and is taken back when the service refuses it.
class EditorHearts : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the dive editor")
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(bool hearted READ hearted NOTIFY changed)
    Q_PROPERTY(QString namesLine READ namesLine NOTIFY changed)
public:
    struct Setup {
        HttpPelarvindeApi *api = nullptr;
        std::function<QString()> token;
        std::optional<QString> diveId;
        bool readOnly = false;
        SnackBars *snackBars = nullptr;
        // Told the count the service confirmed.
        std::function<void(qint64 count, bool hearted)> onHeart;
    };

    explicit EditorHearts(Setup setup, QObject *parent = nullptr);

    int count() const { return int(m_count); }
    bool hearted() const { return m_hearted; }
    QString namesLine() const;

    // A stored copy or the opener's row arrived.
    void show(qint64 count, bool hearted, const QStringList &names = {});

    Q_INVOKABLE void toggle();
    [[nodiscard]] QCoro::Task<> toggleTask();

Q_SIGNALS:
    void changed();

protected:
    void retranslate() override { Q_EMIT changed(); }

private:
    Setup m_setup;
    qint64 m_count = 0;
    bool m_hearted = false;
    bool m_sending = false;
    QStringList m_names;
};
