#pragma once

#include "api/records/buddyrecords.h"
#include "api/records/session.h"
#include "features/buddies/cards/vcardcodec.h"
#include "root/keyedlistmodel.h"
#include "root/screenstate.h"

#include <QDate>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

class HttpPelarvindeApi;

// The buddy editor: a new buddy or an existing one, its contact card in and out, and a
// portrait. A buddy created once is only changed by later saves, also when its portrait
// failed to upload.
class BuddyEditorState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by showBuddyEditorPage")
    Q_PROPERTY(bool isNew READ isNew NOTIFY recordChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY fieldsChanged)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY fieldsChanged)
    Q_PROPERTY(QString phone READ phone WRITE setPhone NOTIFY fieldsChanged)
    Q_PROPERTY(QString phoneWork READ phoneWork WRITE setPhoneWork NOTIFY fieldsChanged)
    Q_PROPERTY(QString certification READ certification WRITE setCertification NOTIFY fieldsChanged)
    Q_PROPERTY(QString certNumber READ certNumber WRITE setCertNumber NOTIFY fieldsChanged)
    Q_PROPERTY(QString professionalAgency READ professionalAgency WRITE setProfessionalAgency NOTIFY fieldsChanged)
    Q_PROPERTY(QString address READ address WRITE setAddress NOTIFY fieldsChanged)
    Q_PROPERTY(QString city READ city WRITE setCity NOTIFY fieldsChanged)
    Q_PROPERTY(QString countryText READ countryText WRITE setCountryText NOTIFY fieldsChanged)
    Q_PROPERTY(QString website READ website WRITE setWebsite NOTIFY fieldsChanged)
    Q_PROPERTY(QString birthdayLabel READ birthdayLabel NOTIFY fieldsChanged)
    Q_PROPERTY(bool hasBirthday READ hasBirthday NOTIFY fieldsChanged)
    Q_PROPERTY(int sexIndex READ sexIndex WRITE setSexIndex NOTIFY fieldsChanged)
    Q_PROPERTY(QStringList sexLabels READ sexLabels NOTIFY textsChanged)
    Q_PROPERTY(bool canRoute READ canRoute NOTIFY fieldsChanged)
    Q_PROPERTY(bool websiteOpens READ websiteOpens NOTIFY fieldsChanged)
    Q_PROPERTY(QString saveLabel READ saveLabel NOTIFY busyChanged)
    Q_PROPERTY(QByteArray portrait READ portrait NOTIFY portraitChanged)
    // The record's avatar media, while its own portrait shows: the enlarged view loads the
    // larger picture from it.
    Q_PROPERTY(QString portraitMediaId READ portraitMediaId NOTIFY portraitChanged)
    Q_PROPERTY(KeyedListModel *countryRows READ countryRows CONSTANT)
    Q_PROPERTY(KeyedListModel *certRows READ certRows CONSTANT)
public:
    BuddyEditorState(HttpPelarvindeApi *api, Session session, std::optional<BuddyFiche> existing,
                     QObject *parent = nullptr);

    bool isNew() const { return !m_id; }
    QString name() const { return m_name; }
    void setName(const QString &v) { setField(m_name, v); }
    QString email() const { return m_email; }
    void setEmail(const QString &v) { setField(m_email, v); }
    QString phone() const { return m_phone; }
    void setPhone(const QString &v) { setField(m_phone, v); }
    QString phoneWork() const { return m_phoneWork; }
    void setPhoneWork(const QString &v) { setField(m_phoneWork, v); }
    QString certification() const { return m_cert; }
    void setCertification(const QString &v);
    QString certNumber() const { return m_certNumber; }
    void setCertNumber(const QString &v) { setField(m_certNumber, v); }
    QString professionalAgency() const { return m_agency; }
    void setProfessionalAgency(const QString &v) { setField(m_agency, v); }
    QString address() const { return m_address; }
    void setAddress(const QString &v) { setField(m_address, v); }
    QString city() const { return m_city; }
    void setCity(const QString &v) { setField(m_city, v); }
    QString countryText() const { return m_countryText; }
    // Typing drops a chosen country and lists the countries that match.
    void setCountryText(const QString &v);
    QString website() const { return m_website; }
    void setWebsite(const QString &v) { setField(m_website, v); }
    QString birthdayLabel() const;
    bool hasBirthday() const { return m_birthday.has_value(); }
    int sexIndex() const;
    void setSexIndex(int index);
    QStringList sexLabels() const;
    bool canRoute() const { return !isNew() && !routeAddress().isEmpty(); }
    bool websiteOpens() const;
    QString saveLabel() const;
    QByteArray portrait() const { return m_portraitBytes.value_or(QByteArray()); }
    QString portraitMediaId() const { return m_avatarMediaId.value_or(QString()); }
    KeyedListModel *countryRows() const { return m_countryRows; }
    KeyedListModel *certRows() const { return m_certRows; }
    const std::optional<QString> &selectedCountry() const { return m_countryCode; }
    const std::optional<QDate> &birthday() const { return m_birthday; }
    const QString &sex() const { return m_sex; }
    std::optional<QString> buddyId() const { return m_id; }

    // The address, city and country joined; empty without an address or a city.
    QString routeAddress() const;
    // Where the birthday picker starts: the birthday, else today's day thirty years ago,
    // kept within 1920 and today.
    static QDate birthdayPickerStart(const QDate &today, const std::optional<QDate> &birthday);
    // The page's values as a contact card.
    BuddyCard currentCard() const;
    // Fills the page from a card: what the card holds, the rest left as it was.
    void applyCard(const BuddyCard &card);
    // A portrait picked in the page, uploaded with the next save.
    void setPortrait(QByteArray bytes, QString fileName, QString contentType);

    [[nodiscard]] QCoro::Task<bool> saveTask();
    Q_INVOKABLE void save();
    Q_INVOKABLE void pickCountry(const QString &code);
    Q_INVOKABLE void pickCertification(const QString &name);
    Q_INVOKABLE void clearBirthday();
    // A day from 1920 to today becomes the birthday; leaving the picker keeps the old one.
    Q_INVOKABLE void pickBirthday();
    Q_INVOKABLE void pickPortrait();
    Q_INVOKABLE void importCard();
    Q_INVOKABLE void exportCard();
    Q_INVOKABLE void openWebsite();
    Q_INVOKABLE void openRoute();
    Q_INVOKABLE void closePage() { close(); }

Q_SIGNALS:
    void recordChanged();
    void fieldsChanged();
    void textsChanged();
    void portraitChanged();
    // The buddy was saved: the page closes with true.
    void saved();

private:
    void retranslate() override {
        Q_EMIT textsChanged();
        Q_EMIT fieldsChanged();
        refreshCountries(m_countryText);
    }
    void setField(QString &field, const QString &value);
    void refreshCountries(const QString &query);
    void refreshCerts(const QString &query);
    [[nodiscard]] QCoro::Task<> pickPortraitTask();
    [[nodiscard]] QCoro::Task<> pickBirthdayTask();
    [[nodiscard]] QCoro::Task<> importTask();
    [[nodiscard]] QCoro::Task<> exportTask();
    [[nodiscard]] QCoro::Task<> persist();

    HttpPelarvindeApi *m_api; // owned by the root state, which outlives every page
    Session m_session;
    std::optional<QString> m_id;
    std::optional<QString> m_avatarMediaId;
    QString m_name, m_email, m_phone, m_phoneWork, m_cert, m_certNumber, m_agency, m_address, m_city,
        m_countryText, m_website, m_sex;
    std::optional<QString> m_countryCode;
    std::optional<QDate> m_birthday;
    std::optional<QByteArray> m_portraitBytes;
    QString m_portraitName;
    QString m_portraitType;
    KeyedListModel *m_countryRows;
    KeyedListModel *m_certRows;
};

// Opens the buddy editor, empty for a new buddy; completes with true when it was saved.
[[nodiscard]] QCoro::Task<bool> showBuddyEditorPage(HttpPelarvindeApi *api, Session session,
                                                    std::optional<BuddyFiche> existing = std::nullopt);
