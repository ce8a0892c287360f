#pragma once

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

// Steps an editor through the list it was opened from: its own copy of the records and
// the current position. Each step builds a fresh editor for the record at the position
// (the view keys the editor by the record's id).
class EditorStepHost : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the editors' open routines")
    Q_PROPERTY(int index READ index NOTIFY indexChanged)
    Q_PROPERTY(QVariant currentItem READ currentItem NOTIFY indexChanged)
    Q_PROPERTY(bool hasPrevious READ hasPrevious NOTIFY indexChanged)
    Q_PROPERTY(bool hasNext READ hasNext NOTIFY indexChanged)
    Q_PROPERTY(bool upIsNext READ upIsNext CONSTANT)
public:
    EditorStepHost(QVariantList items, int initialIndex, bool upIsNext, QObject *parent = nullptr);

    int index() const { return m_index; }
    int count() const { return int(m_items.size()); }
    QVariant currentItem() const { return m_items.value(m_index); }
    bool hasPrevious() const { return m_index > 0; }
    bool hasNext() const { return m_index < count() - 1; }
    bool upIsNext() const { return m_upIsNext; }

    // After a save (`saved`), reports it first; then moves by `delta` when the host is
    // still shown and the position exists. False when it stayed.
    Q_INVOKABLE bool step(int delta, bool saved);
    // The saved record replaces the one at the position when it is of the same type.
    Q_INVOKABLE void itemSaved(const QVariant &record);
    // The sheet closed: stepping ends.
    void close() { m_shown = false; }
    bool isShown() const { return m_shown; }

Q_SIGNALS:
    void indexChanged();
    // A step followed a save; openers remember that something was saved.
    void saved();
    void steppedTo(const QVariant &record);

private:
    QVariantList m_items;
    int m_index;
    bool m_upIsNext;
    bool m_shown = true;
};

// What a stepping editor tells its stepper.
struct StepActions {
    std::function<bool()> editorShown;
    std::function<bool()> saving;
    std::function<bool()> hasUnsavedEdits;
    // The unsaved-edits question: "save", "discard" or nothing.
    std::function<QCoro::Task<std::optional<QString>>()> askUnsaved;
    // The editor's save with the sheet kept open; whether it succeeded.
    std::function<QCoro::Task<bool>()> save;
};

// A stepping editor's step action: asks before leaving unsaved edits, saves when asked
// to and steps only after a save that succeeded.
class EditorStepper : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool stepping READ stepping NOTIFY steppingChanged)
public:
    EditorStepper(EditorStepHost *host, StepActions actions, QObject *parent = nullptr);

    bool stepping() const { return m_stepping; }
    // Completes with whether the editor stepped.
    [[nodiscard]] QCoro::Task<bool> stepBy(int delta);

Q_SIGNALS:
    void steppingChanged();

private:
    void setStepping(bool stepping);

    QPointer<EditorStepHost> m_host;
    StepActions m_actions;
    bool m_stepping = false;
};

// The unsaved-edits question before a step: "save", "discard", or nothing (cancel,
// dismissed). Keys start with `keyPrefix` ("dive" gives "dive-step-unsaved").
[[nodiscard]] QCoro::Task<std::optional<QString>> showEditorStepUnsavedDialog(QString bodyKey,
                                                                              QString keyPrefix);
