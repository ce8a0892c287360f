#pragma once

#include "platform/clock.h"
#include "root/keyedlistmodel.h"

#include <QObject>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// When a type-ahead field's list may show: open on focus and on typing, closed 180 ms
// after the focus left for good (regaining it in time keeps it open), closed at once by
// a choice. Also the keyboard highlight over its rows: arrows move it, Enter chooses the
// highlighted row, Escape closes the list. The rows reach the view as a keyed model that
// follows the typing and the language.
class SuggestOpening : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the base of the type-ahead fields' states")
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    Q_PROPERTY(bool open READ isOpen NOTIFY openChanged)
    Q_PROPERTY(bool listShown READ listShown NOTIFY rowsChanged)
    Q_PROPERTY(int highlighted READ highlighted NOTIFY highlightedChanged)
    // Each row: key, kind ("entry", or "section", "own", "directory", "create"), entryId,
    // name, subtitle, trailing, selected, suggested and choosableIndex (its place among the
    // rows Enter can choose; -1 for a section title).
    Q_PROPERTY(KeyedListModel *rows READ rowModel CONSTANT)
public:
    static constexpr int closeDelayMs = 180;

    QString text() const { return m_text; }
    bool isOpen() const { return m_open; }
    virtual bool listShown() const = 0;
    // Rows that the keyboard can choose, in list order.
    virtual int choosableCount() const = 0;
    int highlighted() const { return m_highlighted; }
    KeyedListModel *rowModel() const { return m_rowModel; }
    // The list row of the nth choosable row; -1 for none.
    Q_INVOKABLE int rowOfChoosable(int choosable) const;
    ~SuggestOpening() override;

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
    // The rows as the model shows them, with every role set.
    virtual QList<QVariantMap> rowMaps() const = 0;
    static QVariantMap rowMap(const QString &key, const QString &kind, int choosableIndex);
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
    KeyedListModel *m_rowModel;
    int m_languageListener = 0;
};
