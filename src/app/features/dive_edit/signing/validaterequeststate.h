#pragma once

#include "api/records/authrecords.h"
#include "api/records/divevalidation.h"
#include "api/records/session.h"
#include "data/instant.h"
#include "platform/clock.h"
#include "root/screenstate.h"

#include <QByteArray>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <optional>

class HttpPelarvindeApi;
class QrBrightnessHold;

// The request sheet: makes sure a pending signing request exists for one dive, person and
// role, and offers every way the person can sign: the QR code of the validation link, the
// live code with its countdown, the PIN, an e-mail, and a join code.
class ValidateDiveSheetState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the code that opens the request sheet")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString personName READ personName CONSTANT)
    Q_PROPERTY(QByteArray personPhoto READ personPhoto CONSTANT)
    Q_PROPERTY(QString hint READ hint NOTIFY validationChanged)
    Q_PROPERTY(bool emailButtonShown READ emailButtonShown NOTIFY validationChanged)
    Q_PROPERTY(QString emailButtonLabel READ emailButtonLabel NOTIFY validationChanged)
    Q_PROPERTY(bool loadingCode READ loadingCode NOTIFY codeChanged)
    Q_PROPERTY(bool codeShown READ codeShown NOTIFY codeChanged)
    Q_PROPERTY(bool codeFailed READ codeFailed NOTIFY codeChanged)
    Q_PROPERTY(QString qrLink READ qrLink NOTIFY codeChanged)
    Q_PROPERTY(QString qrSource READ qrSource NOTIFY codeChanged)
    Q_PROPERTY(QString liveToken READ liveToken NOTIFY codeChanged)
    Q_PROPERTY(QString pin READ pin NOTIFY codeChanged)
    Q_PROPERTY(bool pinShown READ pinShown NOTIFY codeChanged)
    Q_PROPERTY(QString liveCountdownText READ liveCountdownText NOTIFY countdownsChanged)
    Q_PROPERTY(QString emailCountdownText READ emailCountdownText NOTIFY countdownsChanged)
    Q_PROPERTY(bool joinCodeOffered READ joinCodeOffered CONSTANT)

public:
    struct Inputs {
        QString diveId;
        QString buddyId;
        QString role = QStringLiteral("buddy");
        QString personName;
        QByteArray personPhoto;
        Instant diveDate;
        QString email; // as typed or stored; may be empty
    };

    ValidateDiveSheetState(HttpPelarvindeApi *api, Session session, Inputs inputs, QObject *parent = nullptr);
    ~ValidateDiveSheetState() override;

    // The join-code sheet for this dive, person and role, for a person without an account
    // yet; set before the sheet shows, absent where nothing offers one.
    using JoinCodeOpener = std::function<QCoro::Task<>(QString diveId, QString buddyId, QString role)>;
    void setJoinCodeOpener(JoinCodeOpener opener) { m_joinCodeOpener = std::move(opener); }
    bool joinCodeOffered() const { return static_cast<bool>(m_joinCodeOpener); }

    QString title() const;
    QString personName() const { return m_inputs.personName; }
    QByteArray personPhoto() const { return m_inputs.personPhoto; }
    QString hint() const;
    const std::optional<DiveValidation> &validation() const { return m_validation; }
    const std::optional<ValidationQr> &code() const { return m_code; }
    bool emailButtonShown() const;
    std::optional<QString> maskedEmail() const;
    QString emailButtonLabel() const;
    bool loadingCode() const { return busy() && !m_code; }
    bool codeShown() const { return m_code && !m_code->url.isEmpty(); }
    bool codeFailed() const { return m_codeFailed; }
    QString qrLink() const { return m_code ? m_code->url : QString(); }
    // The QR code as a picture address for an Image, 248 px and sharp at twice that.
    QString qrSource() const { return m_qrSource; }
    QString liveToken() const;
    QString pin() const { return m_code ? m_code->pin : QString(); }
    bool pinShown() const { return m_pinShown; }
    QString liveCountdownText() const;
    QString emailCountdownText() const;

    // The whole opening: the ticker, then the request. Started by the opener.
    [[nodiscard]] QCoro::Task<> open();
    [[nodiscard]] QCoro::Task<> renew();
    [[nodiscard]] QCoro::Task<> sendEmail();
    [[nodiscard]] QCoro::Task<> retryCode();

    Q_INVOKABLE void renewCode();
    Q_INVOKABLE void requestEmail();
    Q_INVOKABLE void retryCodeLoad();
    Q_INVOKABLE void togglePin();
    Q_INVOKABLE void copyLiveCode();
    Q_INVOKABLE void showJoinCode();
    // The sheet went away: the ticker stops, late answers are dropped.
    Q_INVOKABLE void closeSheet();

Q_SIGNALS:
    void validationChanged();
    void codeChanged();
    void countdownsChanged();
    // A short note for the snack bar (an e-mail sent, the live code copied).
    void snack(const QString &text);

protected:
    // Its rows and labels are formatted here, in the language bound when read.
    void retranslate() override {
        Q_EMIT validationChanged();
        Q_EMIT codeChanged();
        Q_EMIT countdownsChanged();
    }

private:
    void tick();
    void setCode(std::optional<ValidationQr> code);
    // Loads the code of the current validation; a failure shows its error and a retry.
    [[nodiscard]] QCoro::Task<bool> loadCode(QString token);

    HttpPelarvindeApi *m_api; // owned by the root state, which outlives every sheet
    Session m_session;
    Inputs m_inputs;
    std::optional<DiveValidation> m_validation;
    std::optional<ValidationQr> m_code;
    bool m_codeFailed = false;
    bool m_pinShown = false;
    bool m_started = false;
    QString m_qrSource;
    qint64 m_nowMs;
    platform::ClockTimer m_ticker;
    std::unique_ptr<QrBrightnessHold> m_brightness;
    JoinCodeOpener m_joinCodeOpener;
};
