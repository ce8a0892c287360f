#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <exception>
#include <type_traits>
#include <utility>

// Tells the diver's edits from what the editor's loading work fills in. Loading code
// applies its values inside a hydration scope: whatever changes in the snapshot between
// the scope's start and end is folded into the baseline, so only changes made outside a
// scope count as edits. A scope covers one synchronous piece of work: end it before the
// next co_await, so typing during the wait is not folded.
class HydrationEditTracking {
public:
    using Snapshot = QMap<QString, QString>;

    virtual ~HydrationEditTracking() = default;

    // Whether tracking applies to this editor at all.
    virtual bool tracksEdits() const = 0;
    // Everything the diver can edit, each value in its normalised text form.
    virtual Snapshot editSnapshot() const = 0;
    // False once the editor closed: late loading work then changes nothing.
    virtual bool editorShown() const { return true; }

    void captureEditBaseline();
    bool hasUnsavedEdits() const;
    // The keys whose current value differs from the baseline's, in key order.
    QStringList unsavedKeys() const;
    const Snapshot &editBaseline() const { return m_baseline; }

    // Folds what changed while it lived into the baseline, also when it ends by a throw.
    class Scope {
    public:
        explicit Scope(HydrationEditTracking &tracking);
        ~Scope();
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        HydrationEditTracking *m_tracking;
        Snapshot m_before;
        bool m_active;
    };

    // Runs `body` inside a scope and returns its result; a failure passes on unchanged.
    template <typename Body> decltype(auto) hydrate(Body &&body) {
        Scope scope(*this);
        return std::forward<Body>(body)();
    }

private:
    void fold(const Snapshot &before);

    Snapshot m_baseline;
};
