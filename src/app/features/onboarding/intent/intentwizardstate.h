#pragma once

#include "offline/intentstore.h"
#include "root/screenstate.h"

#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <qcoro/qcorotask.h>

// The intent wizard: what the application is mostly for (at most two uses), how detailed
// dives are logged and what comes next. Finishing and skipping both close with the answers.
class IntentWizardState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by showIntentWizard")
    Q_PROPERTY(int step READ step NOTIFY changed)
    Q_PROPERTY(QStringList uses READ uses NOTIFY changed)
    Q_PROPERTY(QString level READ level NOTIFY changed)
    Q_PROPERTY(QString next READ nextStep NOTIFY changed)
    Q_PROPERTY(QStringList choices READ choices NOTIFY changed)
    Q_PROPERTY(QString choicePrefix READ choicePrefix NOTIFY changed)
    Q_PROPERTY(QStringList selectedChoices READ selectedChoices NOTIFY changed)
    // The selected choices of the step as "|a|b|", for the rows to look up.
    Q_PROPERTY(QString selectedMarks READ selectedMarks NOTIFY changed)
    Q_PROPERTY(bool several READ several NOTIFY changed)
public:
    static constexpr int lastStep = 2;

    explicit IntentWizardState(IntentPrefs initial, QObject *parent = nullptr);

    int step() const { return m_step; }
    QStringList uses() const { return m_uses; }
    QString level() const { return m_level; }
    QString nextStep() const { return m_next; }
    // The current step's choices and the prefix of their keys ("use", "level", "next").
    QStringList choices() const;
    QString choicePrefix() const;
    bool several() const { return m_step == 0; }
    IntentPrefs result() const;

    QStringList selectedChoices() const;
    QString selectedMarks() const {
        return QLatin1Char('|') + selectedChoices().join(QLatin1Char('|')) + QLatin1Char('|');
    }
    Q_INVOKABLE void toggle(const QString &choice);
    Q_INVOKABLE void forward();
    Q_INVOKABLE void backward();
    Q_INVOKABLE void goTo(int step);
    Q_INVOKABLE void skip();

Q_SIGNALS:
    void changed();
    // Finished with the last step's button, or skipped.
    void closeRequested(bool finished);

private:
    int m_step = 0;
    QStringList m_uses;
    QString m_level;
    QString m_next;
};

struct IntentWizardOutcome {
    IntentPrefs prefs;
    bool finished = false; // false: skipped
};
// Shows the wizard seeded with `initial`; the answers, or none when closed another way.
[[nodiscard]] QCoro::Task<std::optional<IntentWizardOutcome>> showIntentWizard(IntentPrefs initial);
