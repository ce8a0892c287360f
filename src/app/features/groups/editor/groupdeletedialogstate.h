/*
 * Pairs a group name that stays fixed for the dialog's life with the text typed against it, for
 * QML to bind to.
 */
#pragma once

#include "root/screenstate.h"

#include <QtQml/qqmlregistration.h>

// The name typed to confirm a group's deletion.
class GroupDeleteDialogState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the group editor")
    Q_PROPERTY(QString groupName READ groupName CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString typed READ typed WRITE setTyped NOTIFY typedChanged)
    Q_PROPERTY(bool matches READ matches NOTIFY typedChanged)
public:
    explicit GroupDeleteDialogState(QString groupName, QObject *parent = nullptr);

    const QString &groupName() const { return m_name; }
    QString title() const;
    const QString &typed() const { return m_typed; }
    void setTyped(const QString &text);
    bool matches() const;

Q_SIGNALS:
    // Notifies matches as well: with the name fixed, its answer can change only when the typed
    // text does.
    void typedChanged();

private:
    QString m_name;
    QString m_typed;
};
