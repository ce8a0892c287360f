#pragma once

#include "api/records/diveschool.h"
#include "api/records/namedentity.h"
#include "api/records/session.h"
#include "platform/clock.h"
#include "root/screenstate.h"
#include "widgets/suggest/suggestfieldstate.h"

#include <QMap>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>

class HttpPelarvindeApi;

// Creates or edits one dive operator of the logbook: its identity, address, contact
// details, facilities, languages, education and notes. An existing operator's address is
// looked up on the service's geocoder once the address stops changing, and shown on a map.
class OperatorEditorPageState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by showOperatorEditorPage")
    // "new-operator-page" or "edit-operator-page".
    Q_PROPERTY(QString frameKey READ frameKey CONSTANT)
    Q_PROPERTY(bool isNew READ isNew CONSTANT)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(QString agencyNumber READ agencyNumber WRITE setAgencyNumber NOTIFY changed)
    Q_PROPERTY(QString address READ address WRITE setAddress NOTIFY changed)
    Q_PROPERTY(QString city READ city WRITE setCity NOTIFY changed)
    Q_PROPERTY(QString phone READ phone WRITE setPhone NOTIFY changed)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY changed)
    Q_PROPERTY(QString website READ website WRITE setWebsite NOTIFY changed)
    Q_PROPERTY(QString shopUrl READ shopUrl WRITE setShopUrl NOTIFY changed)
    Q_PROPERTY(QString notes READ notes WRITE setNotes NOTIFY changed)
    Q_PROPERTY(SuggestFieldState *countryField READ countryField CONSTANT)
    Q_PROPERTY(SuggestFieldState *educationField READ educationField CONSTANT)
    // 1 to 5, 0 for none.
    Q_PROPERTY(int rating READ rating NOTIFY changed)
    // The dropdowns of the facilities and of the languages, each a map: field (its JSON
    // key), key, label, options (the empty choice first) and current (an index).
    Q_PROPERTY(QVariantList facilityRows READ facilityRows NOTIFY changed)
    Q_PROPERTY(QVariantList languageRows READ languageRows NOTIFY changed)
    // Whether the contact texts make links the buttons can open.
    Q_PROPERTY(bool emailSendable READ emailSendable NOTIFY changed)
    Q_PROPERTY(bool websiteOpenable READ websiteOpenable NOTIFY changed)
    Q_PROPERTY(bool shopOpenable READ shopOpenable NOTIFY changed)
    // The country the review search names: the typed one, else the picked one's name.
    Q_PROPERTY(QString reviewCountry READ reviewCountry NOTIFY changed)
    // The map card of an existing operator: shown when there is an address or a position.
    Q_PROPERTY(bool mapShown READ mapShown NOTIFY changed)
    Q_PROPERTY(bool lookingUp READ lookingUp NOTIFY changed)
    Q_PROPERTY(bool hasPosition READ hasPosition NOTIFY changed)
    Q_PROPERTY(double latitude READ latitude NOTIFY changed)
    Q_PROPERTY(double longitude READ longitude NOTIFY changed)
    Q_PROPERTY(QString placeLabel READ placeLabel NOTIFY changed)
    Q_PROPERTY(bool routeEnabled READ routeEnabled NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
public:
    static constexpr int geocodeDelayMs = 280;

    OperatorEditorPageState(HttpPelarvindeApi *api, Session session, std::optional<DiveSchool> existing,
                            QObject *parent = nullptr);
    ~OperatorEditorPageState() override;

    QString frameKey() const;
    bool isNew() const { return !m_existing.has_value(); }
    const QString &name() const { return m_name; }
    const QString &agencyNumber() const { return m_agency; }
    const QString &address() const { return m_address; }
    const QString &city() const { return m_city; }
    const QString &phone() const { return m_phone; }
    const QString &email() const { return m_email; }
    const QString &website() const { return m_website; }
    const QString &shopUrl() const { return m_shopUrl; }
    const QString &notes() const { return m_notes; }
    QString countryText() const;
    QString educationText() const;
    std::optional<QString> pickedCountryCode() const { return m_pickedCode; }
    SuggestFieldState *countryField() const { return m_countryField; }
    SuggestFieldState *educationField() const { return m_educationField; }
    int rating() const { return m_rating.value_or(0); }
    QVariantList facilityRows() const;
    QVariantList languageRows() const;
    // The stored value of a facility or language by its JSON key; none when not set.
    std::optional<QString> facility(const QString &field) const;
    bool emailSendable() const;
    bool websiteOpenable() const;
    bool shopOpenable() const;
    QString reviewCountry() const;
    bool mapShown() const;
    bool lookingUp() const { return m_lookingUp; }
    bool hasPosition() const { return m_lat.has_value() && m_lon.has_value(); }
    double latitude() const { return m_lat.value_or(0); }
    double longitude() const { return m_lon.value_or(0); }
    QString placeLabel() const { return m_placeLabel.value_or(QString()); }
    bool routeEnabled() const { return !addressQuery().isEmpty(); }
    bool saving() const { return busy(); }
    // The geocoder's question: address and city; the card's: with the country.
    QString geocodeQuery() const;
    QString addressQuery() const;
    // The record the save sends.
    DiveSchool draft() const;

    void setName(const QString &text);
    void setAgencyNumber(const QString &text);
    void setAddress(const QString &text);
    void setCity(const QString &text);
    void setPhone(const QString &text);
    void setEmail(const QString &text);
    void setWebsite(const QString &text);
    void setShopUrl(const QString &text);
    void setNotes(const QString &text);

    // The sheet is up: an existing operator's address is looked up for the first time.
    void start();
    // Star n: sets the rating, or clears it when it already was n.
    Q_INVOKABLE void tapStar(int n);
    // The index of a dropdown's options; 0 is the empty choice.
    Q_INVOKABLE void chooseOption(const QString &field, int index);
    Q_INVOKABLE void sendEmail();
    Q_INVOKABLE void openWebsite();
    Q_INVOKABLE void openShop();
    Q_INVOKABLE void openRoute();
    Q_INVOKABLE void save();

Q_SIGNALS:
    void changed();
    // The sheet closes; with true after a save.
    void closeRequested(bool saved);

private:
    struct Scale {
        const char *field;
        const char *scale;
        const char *key;
        const char *label; // a copy key
    };
    static const QList<Scale> &facilityScales();
    static const QList<Scale> &languageScales();
    QVariantList rowsOf(const QList<Scale> &scales) const;
    QStringList optionsOf(const Scale &scale) const;
    const Scale *scaleOf(const QString &field) const;

    void retranslate() override;
    void onCountryEdited(const QString &text);
    void onCountryPicked(const NamedEntity &entry);
    void onEducationEdited(const QString &text);
    void onEducationPicked(const NamedEntity &entry);
    void setEducationChoices(const QString &text);
    void scheduleGeocode();
    [[nodiscard]] QCoro::Task<> geocodeFlow(QString token, QString query, std::optional<QString> code);
    [[nodiscard]] QCoro::Task<> saveFlow(QString token, DiveSchool school);
    // The country the picked code names, else the one the typed text names.
    std::optional<QString> resolvedCountryCode() const;
    QString resolvedCountryName() const;
    void setText(QString &member, const QString &text, bool address);

    HttpPelarvindeApi *m_api; // owned by the root state, which outlives every sheet
    Session m_session;
    std::optional<DiveSchool> m_existing;
    QString m_name, m_agency, m_address, m_city, m_phone, m_email, m_website, m_shopUrl, m_notes;
    SuggestFieldState *m_countryField;
    SuggestFieldState *m_educationField;
    std::optional<QString> m_pickedCode;
    std::optional<qint64> m_rating;
    QMap<QString, QString> m_facilities; // by JSON key; absent for none
    bool m_lookingUp = false;
    LoadLane m_lookupLane;
    std::optional<double> m_lat, m_lon;
    std::optional<QString> m_placeLabel;
    platform::ClockTimer m_geocodeTimer;
};
