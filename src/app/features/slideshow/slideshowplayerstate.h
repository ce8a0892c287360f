#pragma once

#include "features/slideshow/slideshowplan.h"
#include "root/keyedlistmodel.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <functional>

namespace platform {
class Clock;
}

// The depth of a photo slide, in metres whatever the unit setting: "18 m", "18.5 m", "—".
QString slideshowDepthLabel(std::optional<double> depthM);
// The medium date (yMMMd) of the moment in local time, in the language code ("nl" when empty).
QString slideshowDateLabel(const Instant &when, const QString &language);

// The player: a title page and one page per slide, each held for a few seconds before it
// moves on by itself; pausing, stepping and the hold time by control or key.
class SlideshowPlayerState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by showSlideshowPlayerPage")
    Q_PROPERTY(int index READ index NOTIFY indexChanged)
    Q_PROPERTY(int slideCount READ slideCount CONSTANT)
    Q_PROPERTY(bool paused READ paused NOTIFY pausedChanged)
    Q_PROPERTY(int holdSeconds READ holdSeconds NOTIFY holdChanged)
    Q_PROPERTY(QString holdText READ holdText NOTIFY holdChanged)
    Q_PROPERTY(bool canSlower READ canSlower NOTIFY holdChanged)
    Q_PROPERTY(bool canFaster READ canFaster NOTIFY holdChanged)
    Q_PROPERTY(double remaining READ remaining NOTIFY remainingChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion CONSTANT)
    Q_PROPERTY(QString progressText READ progressText NOTIFY indexChanged)
    Q_PROPERTY(QString kicker READ kicker CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString rangeText READ rangeText CONSTANT)
    Q_PROPERTY(QString countsText READ countsText CONSTANT)
    Q_PROPERTY(KeyedListModel *slides READ slides CONSTANT)
public:
    static constexpr int minHold = 2;
    static constexpr int maxHold = 8;
    static constexpr int tickMs = 40;

    SlideshowPlayerState(SlideshowPlan plan, QString language, const platform::Clock &clock, bool reduceMotion,
                         QObject *parent = nullptr);
    ~SlideshowPlayerState() override;

    int index() const { return m_index; }
    int slideCount() const { return int(m_plan.slides.size()) + 1; }
    bool paused() const { return m_paused; }
    int holdSeconds() const { return m_holdSeconds; }
    QString holdText() const;
    bool canSlower() const { return m_holdSeconds > minHold; }
    bool canFaster() const { return m_holdSeconds < maxHold; }
    double remaining() const;
    bool reduceMotion() const { return m_reduceMotion; }
    QString progressText() const;
    QString kicker() const;
    QString title() const { return m_plan.title; }
    QString rangeText() const;
    QString countsText() const;
    KeyedListModel *slides() const { return m_slides; }
    // Whether the hold timer runs now.
    bool running() const { return m_running; }

    // The view is up: the first hold starts.
    Q_INVOKABLE void start();
    Q_INVOKABLE void go(int index);
    Q_INVOKABLE void next() { go(m_index + 1); }
    Q_INVOKABLE void previous() { go(m_index - 1); }
    Q_INVOKABLE void togglePause();
    Q_INVOKABLE void nudgeHold(int delta);
    // The pager came to rest on a page (a step or a swipe): that page gets a full hold.
    Q_INVOKABLE void pageShown(int index);
    Q_INVOKABLE void closePlayer();

Q_SIGNALS:
    void indexChanged();
    void pausedChanged();
    void holdChanged();
    void remainingChanged();
    void closeRequested();

private:
    void arm();
    void stopHold();
    void scheduleTick();
    void tick(quint64 generation);
    void advance();

    SlideshowPlan m_plan;
    QString m_language;
    const platform::Clock &m_clock;
    bool m_reduceMotion = false;
    KeyedListModel *m_slides;
    int m_index = 0;
    bool m_paused = false;
    int m_holdSeconds = 4;
    bool m_started = false;
    bool m_shown = true;
    bool m_running = false;
    qint64 m_holdStartMs = 0;
    // The part of the hold that passed while stopped mid-way.
    double m_progress = 0;
    quint64 m_tickGeneration = 0;
};

// Pushes the player over everything and completes when it is closed.
[[nodiscard]] QCoro::Task<> showSlideshowPlayerPage(QString language, SlideshowPlan plan);
