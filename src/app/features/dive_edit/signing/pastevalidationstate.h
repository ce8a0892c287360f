#pragma once

#include "api/records/divevalidation.h"
#include "api/records/session.h"
#include "root/screenstate.h"

#include <QtQml/qqmlregistration.h>

class HttpPelarvindeApi;

// Code entry of the person asked to sign: the live code or the validation link as typed
// or pasted, and the PIN when the diver gave one. A code the service knows becomes the
// validation that the confirm sheet shows.
class PasteValidationSheetState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the code that opens the code entry")
    Q_PROPERTY(QString codeText READ codeText WRITE setCodeText NOTIFY codeTextChanged)
    Q_PROPERTY(QString pinText READ pinText WRITE setPinText NOTIFY pinTextChanged)
    Q_PROPERTY(QString submitLabel READ submitLabel NOTIFY busyChanged)

public:
    static constexpr int pinLimit = 6;

    PasteValidationSheetState(HttpPelarvindeApi *api, Session session, QString initialToken = QString(),
                              QObject *parent = nullptr);

    QString codeText() const { return m_code; }
    // Typing clears a shown error.
    void setCodeText(const QString &text);
    QString pinText() const { return m_pin; }
    // Keeps digits only, at most six of them.
    void setPinText(const QString &text);
    QString submitLabel() const;
    const std::optional<DiveValidation> &result() const { return m_result; }

    [[nodiscard]] QCoro::Task<> check();
    Q_INVOKABLE void submit();
    Q_INVOKABLE void closeSheet() { close(); }

Q_SIGNALS:
    void codeTextChanged();
    void pinTextChanged();
    // The service knew the code: the sheet closes and the confirm sheet opens with result().
    void recognised();

private:
    HttpPelarvindeApi *m_api; // owned by the root state, which outlives every sheet
    Session m_session;
    QString m_code;
    QString m_pin;
    std::optional<DiveValidation> m_result;
};

// The code entry on the current navigator, pre-filled with `initialToken` when it is not
// blank. A code the service knows closes it and opens the confirm sheet with its
// validation; completes once both have closed. The client must outlive it.
[[nodiscard]] QCoro::Task<> showPasteValidationSheet(HttpPelarvindeApi *api, Session session,
                                                     QString initialToken = QString());
