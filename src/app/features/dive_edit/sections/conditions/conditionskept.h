#pragma once

#include "widgets/editing/normedittext.h"

#include <QString>
#include <optional>

// A number a stored dive gave a field, with the text written for it. While the field
// still shows that text (by the edit-text rule) the save sends the stored number itself,
// so opening and saving a dive never rounds what the service holds.
struct KeptNumber {
    QString text;
    std::optional<double> value;

    bool holds(const QString &current) const { return normEditText(current) == normEditText(text); }
    // The field was rewritten by the program (a unit switch): an untouched text follows.
    void follow(const QString &before, const QString &after) {
        if (holds(before)) text = after;
    }
};

// The stored number while the text is untouched, else the number the text reads as.
template <typename Parse>
std::optional<double> keptOr(const std::optional<KeptNumber> &kept, const QString &current, Parse parse) {
    if (kept && kept->holds(current)) return kept->value;
    return parse(current);
}

#include "features/dive_edit/editor/editorsection.h"

#include <functional>

// Where a section reads the editor-wide facts between the editor's calls: the editor's
// own source once wired, else the context of the section's last call.
class SectionContext {
public:
    void setContextSource(std::function<DiveEditorContext()> source) { m_source = std::move(source); }
    void setContext(const DiveEditorContext &context) { m_last = context; }
    DiveEditorContext context() const { return m_source ? m_source() : m_last; }

private:
    std::function<DiveEditorContext()> m_source;
    DiveEditorContext m_last;
};
