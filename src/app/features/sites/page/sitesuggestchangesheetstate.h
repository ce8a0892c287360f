/*
 * Holds a correction as editable text beside the SiteDetail it was opened with. The six text
 * setters share one helper, and the position is stored as two texts from which the numeric pin is
 * derived on each read. All properties notify through the single changed signal, so one emit makes
 * QML re-read every binding on this object; sent is a separate signal because it closes the sheet.
 */
#pragma once

#include "api/records/siterecords.h"
#include "root/screenstate.h"

#include <QtQml/qqml.h>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class HttpPelarvindeApi;

// A correction proposed for a site the user cannot change: name, region, country code,
// position (typed or placed on a map) and a note; only what differs is sent.
class SiteSuggestChangeSheetState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the site page")
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(QString region READ region WRITE setRegion NOTIFY changed)
    Q_PROPERTY(QString country READ country WRITE setCountry NOTIFY changed)
    Q_PROPERTY(QString latText READ latText WRITE setLatText NOTIFY changed)
    Q_PROPERTY(QString lonText READ lonText WRITE setLonText NOTIFY changed)
    Q_PROPERTY(QString note READ note WRITE setNote NOTIFY changed)
    Q_PROPERTY(bool hasTypedPin READ hasTypedPin NOTIFY changed)
    Q_PROPERTY(double pinLatitude READ pinLatitude NOTIFY changed)
    Q_PROPERTY(double pinLongitude READ pinLongitude NOTIFY changed)
    Q_PROPERTY(bool sending READ sending NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)

public:
    using PickPin = std::function<QCoro::Task<std::optional<std::pair<double, double>>>(bool, QString, int, double, double)>;
    // pickPin defaults to an empty std::function. Calling an empty one throws
    // std::bad_function_call, so any use of m_pickPin has to test it first.
    SiteSuggestChangeSheetState(HttpPelarvindeApi *api, QString accessToken, SiteDetail site, PickPin pickPin = {},
                                QObject *parent = nullptr);

    QString name() const { return m_name; }
    QString region() const { return m_region; }
    QString country() const { return m_country; }
    QString latText() const { return m_lat; }
    QString lonText() const { return m_lon; }
    QString note() const { return m_note; }
    void setName(const QString &v) { setField(m_name, v); }
    void setRegion(const QString &v) { setField(m_region, v); }
    void setCountry(const QString &v) { setField(m_country, v); }
    void setLatText(const QString &v) { setField(m_lat, v); }
    void setLonText(const QString &v) { setField(m_lon, v); }
    void setNote(const QString &v) { setField(m_note, v); }
    // There is no numeric pin member to keep in step with the texts: the three pin properties all
    // go through this.
    std::optional<std::pair<double, double>> typedPin() const;
    bool hasTypedPin() const { return typedPin().has_value(); }
    // 0 stands for "no pin" here but is also a real latitude on the equator, so a reader must
    // check hasTypedPin first.
    double pinLatitude() const { return typedPin() ? typedPin()->first : 0; }
    double pinLongitude() const { return typedPin() ? typedPin()->second : 0; }
    bool sending() const { return m_sending; }
    QString message() const { return m_message; }

    Q_INVOKABLE void setPin(double latitude, double longitude);
    Q_INVOKABLE void pickOnMap();
    Q_INVOKABLE void send();

Q_SIGNALS:
    void changed();
    // The service took the suggestion: the sheet closes with true.
    void sent();

private:
    void setField(QString &field, const QString &value);
    // The invokables return void for QML, while the waiting work sits in tasks. nodiscard makes
    // the compiler warn when a task is dropped.
    [[nodiscard]] QCoro::Task<> runPick();
    [[nodiscard]] QCoro::Task<> runSend();

    HttpPelarvindeApi *m_api;
    QString m_token;
    SiteDetail m_site;
    PickPin m_pickPin;
    QString m_name, m_region, m_country, m_lat, m_lon, m_note;
    bool m_sending = false;
    // Unlike m_sending this has no property, so the view cannot see it.
    bool m_picking = false;
    QString m_message;
};
