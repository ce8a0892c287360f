#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

// A yes/no question of an editor section that its view shows as a modal dialog; the
// section awaits the answer. Dismissing answers none.
class EditorQuestion : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("asked by an editor section")
    Q_PROPERTY(bool open READ isOpen NOTIFY openChanged)
    Q_PROPERTY(QString key READ key NOTIFY openChanged)
    Q_PROPERTY(QString title READ title NOTIFY openChanged)
    Q_PROPERTY(QString text READ text NOTIFY openChanged)
    Q_PROPERTY(QString confirmText READ confirmText NOTIFY openChanged)
    Q_PROPERTY(QString cancelText READ cancelText NOTIFY openChanged)
    Q_PROPERTY(QString confirmKey READ confirmKey NOTIFY openChanged)
    Q_PROPERTY(QString cancelKey READ cancelKey NOTIFY openChanged)
public:
    struct Ask {
        QString key; // the dialog's control key; the buttons default to key + "-yes" / "-no"
        QString title;
        QString text;
        QString confirmText;
        QString cancelText;
        QString confirmKey;
        QString cancelKey;
        // Writes the texts in the bound language; given, an open question follows a
        // language switch.
        std::function<void(Ask &)> retext;
    };

    explicit EditorQuestion(QObject *parent = nullptr);
    ~EditorQuestion() override;

    bool isOpen() const { return m_open; }
    QString key() const { return m_ask.key; }
    QString title() const { return m_ask.title; }
    QString text() const { return m_ask.text; }
    QString confirmText() const { return m_ask.confirmText; }
    QString cancelText() const { return m_ask.cancelText; }
    QString confirmKey() const { return m_ask.confirmKey; }
    QString cancelKey() const { return m_ask.cancelKey; }

    // Shows the question and completes with the answer; a second question while one is
    // open answers none at once.
    [[nodiscard]] QCoro::Task<std::optional<bool>> ask(Ask ask);

    Q_INVOKABLE void answer(bool yes);
    Q_INVOKABLE void dismiss();

Q_SIGNALS:
    void openChanged();
    void answered(int answer); // 1 yes, 0 no, -1 dismissed

private:
    void close(int answer);

    bool m_open = false;
    Ask m_ask;
    int m_languageListener = 0;
};
