#pragma once

#include "platform/clock.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// When a type-ahead field's list may show: open on focus and on typing, closed 180 ms
// after the focus left for good (regaining it in time keeps it open), closed at once by
// a choice. Also the keyboard highlight over its rows: arrows move it, Enter chooses the
// highlighted row, Escape closes the list.
class SuggestOpening : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the base of the type-ahead fields' states")
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    Q_PROPERTY(bool open READ isOpen NOTIFY openChanged)
    Q_PROPERTY(bool listShown READ listShown NOTIFY rowsChanged)
    Q_PROPERTY(int highlighted READ highlighted NOTIFY highlightedChanged)
public:
    static constexpr int closeDelayMs = 180;

    QString text() const { return m_text; }
    bool isOpen() const { return m_open; }
    virtual bool listShown() const = 0;
    // Rows that the keyboard can choose, in list order.
    virtual int choosableCount() const = 0;
    int highlighted() const { return m_highlighted; }

    // What the view reports.
    Q_INVOKABLE void focusGained();
    Q_INVOKABLE void focusLost();
    Q_INVOKABLE void edited(const QString &text);
    // The view went away: a pending close does nothing more.
    Q_INVOKABLE void viewGone();

    Q_INVOKABLE void moveHighlight(int delta);
    // Enter: chooses the highlighted row; false when none is highlighted.
    Q_INVOKABLE virtual bool activateHighlighted();
    // Escape: closes the list; false when it was not shown.
    Q_INVOKABLE bool escape();

    // Sets the text without counting it as typing (the owner filled the field).
    void setText(const QString &text);

Q_SIGNALS:
    void textChanged();
    void openChanged();
    void rowsChanged();
    void highlightedChanged();
    // The view takes the focus away from the text field.
    void releaseFocus();

protected:
    explicit SuggestOpening(QObject *parent = nullptr);
    virtual void onEdited(const QString &text) = 0;
    virtual void onClosedForGood() = 0;
    virtual void chooseRow(int index) = 0;
    // A choice was made: no pending close, the list closed and the focus released.
    void closeByChoice();
    // The focus loss that follows has been reported already: its close reports nothing.
    void closeReported() { m_closeReported = true; }
    void setOpen(bool open);
    void resetHighlight();

private:
    QString m_text;
    bool m_open = false;
    bool m_focused = false;
    bool m_viewShown = true;
    bool m_closeReported = false;
    int m_highlighted = -1;
    platform::ClockTimer m_closeTimer;
};
