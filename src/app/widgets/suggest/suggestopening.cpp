/*
 * Turns what a type-ahead field's view reports into an open flag, a highlight and a row model.
 * rowsChanged makes the base ask the subclass for rowMaps and refill the model, and a change of
 * language does the same. Losing the focus only starts m_closeTimer; its callback closes the list
 * and then tells the subclass, unless regained focus, Escape, a choice or a vanished view stops
 * the timer first.
 */
#include "widgets/suggest/suggestopening.h"

#include "l10n/uicopy.h"

#include <algorithm>

SuggestOpening::SuggestOpening(QObject *parent)
    : QObject(parent)
    , m_closeTimer(this, [this] {
        if (!m_viewShown || m_focused) return;
        setOpen(false);
        // closeReported() silences a single close: the flag is spent here, and focusGained clears
        // it too, so a later close reaches onClosedForGood again.
        if (m_closeReported) {
            m_closeReported = false;
            return;
        }
        onClosedForGood();
    })
    , m_rowModel(new KeyedListModel("key",
                                   {"key", "kind", "entryId", "name", "subtitle", "trailing", "selected",
                                    "suggested", "choosableIndex"},
                                   this)) {
    connect(this, &SuggestOpening::rowsChanged, this, [this] { m_rowModel->setRows(rowMaps()); });
    m_languageListener = UiCopy::boundLanguageChanged().add([this] { m_rowModel->setRows(rowMaps()); });
}

SuggestOpening::~SuggestOpening() {
    // The listener captures this, so it must not outlive the object.
    UiCopy::boundLanguageChanged().remove(m_languageListener);
}

QVariantMap SuggestOpening::rowMap(const QString &key, const QString &kind, int choosableIndex) {
    return QVariantMap{{QStringLiteral("key"), key},
                       {QStringLiteral("kind"), kind},
                       {QStringLiteral("entryId"), QString()},
                       {QStringLiteral("name"), QString()},
                       {QStringLiteral("subtitle"), QString()},
                       {QStringLiteral("trailing"), QString()},
                       {QStringLiteral("selected"), false},
                       {QStringLiteral("suggested"), false},
                       {QStringLiteral("choosableIndex"), choosableIndex}};
}

int SuggestOpening::rowOfChoosable(int choosable) const {
    const QList<QVariantMap> &rows = m_rowModel->rows();
    // Section titles carry -1, so a request for -1 must not match them; hence the test for 0 or
    // more.
    for (int i = 0; i < rows.size(); ++i)
        if (rows.at(i).value(QStringLiteral("choosableIndex")).toInt() == choosable && choosable >= 0) return i;
    return -1;
}

void SuggestOpening::focusGained() {
    m_focused = true;
    m_closeReported = false;
    m_closeTimer.stop();
    setOpen(true);
}

void SuggestOpening::focusLost() {
    m_focused = false;
    m_closeTimer.start(closeDelayMs);
}

void SuggestOpening::edited(const QString &text) {
    if (text != m_text) {
        m_text = text;
        emit textChanged();
    }
    // The subclass takes in the text before setOpen and rowsChanged make it rebuild the rows.
    onEdited(text);
    setOpen(true);
    resetHighlight();
    emit rowsChanged();
}

void SuggestOpening::setText(const QString &text) {
    if (text == m_text) return;
    m_text = text;
    emit textChanged();
    emit rowsChanged();
}

void SuggestOpening::viewGone() {
    m_viewShown = false;
    m_closeTimer.stop();
}

void SuggestOpening::moveHighlight(int delta) {
    const int count = choosableCount();
    if (!listShown() || count == 0) {
        // Arrows open a list that Escape closed.
        if (!m_open && m_focused) setOpen(true);
        return;
    }
    // With no highlight, down starts at the first row and up at the last. The clamp stops at the
    // ends instead of wrapping: with 3 rows and row 2 highlighted, +1 gives 3, clamped to 2, and
    // no signal goes out.
    int next = m_highlighted < 0 ? (delta > 0 ? 0 : count - 1) : m_highlighted + delta;
    next = std::clamp(next, 0, count - 1);
    if (next != m_highlighted) {
        m_highlighted = next;
        emit highlightedChanged();
    }
}

bool SuggestOpening::activateHighlighted() {
    // Rows can change without a highlight reset, as in setText, so the index is checked against
    // the current count.
    if (!listShown() || m_highlighted < 0 || m_highlighted >= choosableCount()) return false;
    chooseRow(m_highlighted);
    return true;
}

bool SuggestOpening::escape() {
    if (!m_open || !listShown()) return false;
    m_closeTimer.stop();
    setOpen(false);
    return true;
}

void SuggestOpening::closeByChoice() {
    m_closeTimer.stop();
    setOpen(false);
    emit releaseFocus();
}

void SuggestOpening::setOpen(bool open) {
    if (open == m_open) return;
    m_open = open;
    if (!open) resetHighlight();
    emit openChanged();
    emit rowsChanged();
}

void SuggestOpening::resetHighlight() {
    if (m_highlighted == -1) return;
    m_highlighted = -1;
    emit highlightedChanged();
}
