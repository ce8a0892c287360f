#pragma once

#include "features/onboarding/spotlight/spotlightcatalogue.h"
#include "root/screenstate.h"

#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <qcoro/qcorotask.h>

// The spotlight deck over the application: a pager of cards with dots for the welcome and
// first-run decks, a list for the news. Closes with true when finished, false when skipped.
class SpotlightPageState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by showSpotlightPage")
    Q_PROPERTY(bool pager READ pager CONSTANT)
    Q_PROPERTY(QString kicker READ kicker CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QVariantList items READ items CONSTANT)
    Q_PROPERTY(int count READ count CONSTANT)
    Q_PROPERTY(bool reduceMotion READ reduceMotion CONSTANT)
    Q_PROPERTY(int index READ index NOTIFY indexChanged)
    Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY indexChanged)
    Q_PROPERTY(QString mainKey READ mainKey NOTIFY indexChanged)
    Q_PROPERTY(QString mainLabel READ mainLabel NOTIFY indexChanged)
    Q_PROPERTY(QString secondaryKey READ secondaryKey NOTIFY indexChanged)
    Q_PROPERTY(QString secondaryLabel READ secondaryLabel NOTIFY indexChanged)
public:
    SpotlightPageState(SpotlightDeck deck, bool reduceMotion, QObject *parent = nullptr);

    bool pager() const { return m_deck.welcome; }
    QString kicker() const { return m_deck.kicker; }
    QString title() const { return m_deck.title; }
    QVariantList items() const;
    int count() const { return int(m_deck.items.size()); }
    bool reduceMotion() const { return m_reduceMotion; }
    int index() const { return m_index; }
    bool canGoBack() const { return m_index > 0; }
    bool onLast() const { return m_index >= count() - 1; }
    QString mainKey() const;
    QString mainLabel() const;
    QString secondaryKey() const;
    QString secondaryLabel() const;

    // A signed step: past the last card finishes the deck; before the first does nothing.
    Q_INVOKABLE void step(int delta);
    Q_INVOKABLE void goTo(int page);
    Q_INVOKABLE void next() { step(1); }
    // The main button: steps on a pager deck, finishes the news.
    Q_INVOKABLE void primary();
    Q_INVOKABLE void skip();
    // The pager came to rest on a page (a drag, an animation, a jump).
    Q_INVOKABLE void settledOn(int page);
    Q_INVOKABLE void openVideo(int itemIndex);

Q_SIGNALS:
    void indexChanged();
    // The pager should move to the page, animated unless motion is reduced.
    void moveRequested(int page);
    void closeRequested(bool finished);

private:
    SpotlightDeck m_deck;
    bool m_reduceMotion = false;
    int m_index = 0;
};

// Shows the deck on the current navigator: true finished, false skipped, none otherwise.
[[nodiscard]] QCoro::Task<std::optional<bool>> showSpotlightPage(SpotlightDeck deck);
