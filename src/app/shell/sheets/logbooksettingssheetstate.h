#pragma once

#include "root/screenstate.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QValidator>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class LogbookPrefs;

// The first dive number as it may be typed: empty, or 1 to 9999999 without leading zeros
// (surrounding blanks aside). Anything else is refused as it is typed.
class FirstDiveNumberValidator : public QValidator {
    Q_OBJECT
    QML_ELEMENT
public:
    using QValidator::QValidator;
    static bool accepts(const QString &text);
    State validate(QString &input, int &pos) const override;
};

// The logbook settings sheet: the first dive number, the unit system and the temperature
// scale of the account's logbook, saved on the service through the shared settings. One
// save at a time: `busy` while it runs.
class LogbookSettingsSheetState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by showLogbookSettingsSheet")
    Q_PROPERTY(QString firstText READ firstText WRITE setFirstText NOTIFY firstTextChanged)
    Q_PROPERTY(bool firstValid READ firstValid NOTIFY firstTextChanged)
    Q_PROPERTY(bool imperial READ imperial NOTIFY switchesChanged)
    Q_PROPERTY(bool fahrenheit READ fahrenheit NOTIFY switchesChanged)
public:
    // `requestReload` asks the globe and the logbook to reload (may be empty).
    LogbookSettingsSheetState(LogbookPrefs *prefs, std::function<void()> requestReload,
                              QObject *parent = nullptr);

    QString firstText() const { return m_firstText; }
    void setFirstText(const QString &text);
    // The typed number when it is one (at least 1); none otherwise.
    std::optional<qint64> parsedFirst() const;
    bool firstValid() const { return parsedFirst().has_value(); }
    bool imperial() const { return m_imperial; }
    bool fahrenheit() const { return m_fahrenheit; }
    bool saving() const { return busy(); }

    Q_INVOKABLE void setImperial(bool on);
    Q_INVOKABLE void setFahrenheit(bool on);
    // The field's keyboard action: saves the number, the sheet stays.
    Q_INVOKABLE void submitFirst();
    // The save button: saves the number and asks to close once it saved.
    Q_INVOKABLE void saveAndClose();

    // Completes with whether the service took the values; a failure puts the switches
    // back to the stored values.
    [[nodiscard]] QCoro::Task<bool> save(std::optional<qint64> firstDiveNumber, std::optional<bool> imperial,
                                         std::optional<bool> fahrenheit);

Q_SIGNALS:
    void firstTextChanged();
    void switchesChanged();
    void closeRequested();

private:
    [[nodiscard]] QCoro::Task<> saveThenClose(std::optional<qint64> first);
    void rejectInvalidFirst();
    // The switches show what the service still keeps.
    void showStoredSwitches();

    QPointer<LogbookPrefs> m_prefs;
    std::function<void()> m_requestReload;
    QString m_firstText = QStringLiteral("1");
    bool m_imperial = false;
    bool m_fahrenheit = false;
};

// Opens the sheet on the current navigator with the signed-in account's settings (none
// when nobody is signed in); completes when it closes.
[[nodiscard]] QCoro::Task<> showLogbookSettingsSheet(std::function<void()> requestReload,
                                                     LogbookPrefs *prefs = nullptr);
