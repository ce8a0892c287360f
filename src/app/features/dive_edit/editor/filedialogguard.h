#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <utility>

// The editor's file dialogs: one at a time across all its sections, and none while the
// editor saves. A section asks for a hold before it opens a dialog and keeps it while the
// dialog is open; the photo controls read `open`.
class EditorFileDialogGuard : public QObject {
    Q_OBJECT
public:
    // Held while a dialog is open; an empty hold was refused. Dropping it (also when a
    // coroutine holding it unwinds on a failure) lets the next dialog open.
    class Hold {
    public:
        Hold() = default;
        ~Hold() { release(); }
        Hold(Hold &&other) noexcept
            : m_guard(std::exchange(other.m_guard, nullptr)) {}
        Hold &operator=(Hold &&other) noexcept;
        Hold(const Hold &) = delete;
        Hold &operator=(const Hold &) = delete;
        explicit operator bool() const { return m_guard != nullptr; }
        void release();

    private:
        friend class EditorFileDialogGuard;
        explicit Hold(EditorFileDialogGuard *guard)
            : m_guard(guard) {}
        QPointer<EditorFileDialogGuard> m_guard;
    };

    using QObject::QObject;

    bool open() const { return m_open; }
    // The editor's save; while it runs no dialog opens.
    void setSaving(std::function<bool()> saving) { m_saving = std::move(saving); }
    [[nodiscard]] Hold hold();

Q_SIGNALS:
    void openChanged();

private:
    void setOpen(bool open);

    bool m_open = false;
    std::function<bool()> m_saving;
};
