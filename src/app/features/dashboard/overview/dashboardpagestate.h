#pragma once

#include "api/records/dashboardrecords.h"
#include "api/records/session.h"
#include "features/dashboard/figureshooks.h"
#include "features/dashboard/overview/gettingstarted.h"
#include "root/screenstate.h"

#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <functional>

class HttpPelarvindeApi;

// The texts of the dashboard that need no state.
namespace dashboardtexts {
// "goodMorning" before noon, "goodAfternoon" until six, "goodEvening" after.
const char *greetingKey(int hour);
// Whole minutes, with hours as "1 u 5 min"; the same words in every language.
QString durationLabel(qint64 seconds);
// The Dutch abbreviation of the month of "2025-03", whatever the language.
QString monthLabel(const QString &ym);
} // namespace dashboardtexts

// The diver's overview: a greeting, six key figures, the months, the last dive, species,
// buddies and the getting-started steps.
class DashboardPageState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by showDashboardPage")
    Q_PROPERTY(QString greeting READ greeting NOTIFY viewChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY viewChanged)
    // "loading", "error", "empty" or "full".
    Q_PROPERTY(QString body READ body NOTIFY viewChanged)
    // key, value, labelKey, icon, accent
    Q_PROPERTY(QVariantList tiles READ tiles NOTIFY viewChanged)
    Q_PROPERTY(QList<int> monthValues READ monthValues NOTIFY viewChanged)
    Q_PROPERTY(QStringList monthLabels READ monthLabels NOTIFY viewChanged)
    Q_PROPERTY(QStringList monthKeys READ monthKeys NOTIFY viewChanged)
    Q_PROPERTY(bool statsShown READ statsShown CONSTANT)
    // shown, site, facts, cover (a data address, or empty)
    Q_PROPERTY(QVariant lastDive READ lastDive NOTIFY viewChanged)
    // shown, agency, level, year
    Q_PROPERTY(QVariant cert READ cert NOTIFY viewChanged)
    Q_PROPERTY(bool certOpens READ certOpens CONSTANT)
    Q_PROPERTY(bool gearOpens READ gearOpens CONSTANT)
    Q_PROPERTY(QString speciesCount READ speciesCount NOTIFY viewChanged)
    Q_PROPERTY(QString speciesLine READ speciesLine NOTIFY viewChanged)
    Q_PROPERTY(bool speciesOpens READ speciesOpens CONSTANT)
    Q_PROPERTY(QString buddyCount READ buddyCount NOTIFY viewChanged)
    Q_PROPERTY(QString buddyLine READ buddyLine NOTIFY viewChanged)
    // id, name, label
    Q_PROPERTY(QVariantList gearDue READ gearDue NOTIFY viewChanged)
    Q_PROPERTY(bool gettingStartedShown READ gettingStartedShown NOTIFY viewChanged)
    Q_PROPERTY(QString gettingStartedTitle READ gettingStartedTitle NOTIFY viewChanged)
    // key, step, titleKey, icon, done, opens
    Q_PROPERTY(QVariantList steps READ steps NOTIFY viewChanged)
public:
    struct Hooks {
        FiguresHooks figures;
        std::function<QCoro::Task<>()> openStats;
        // The personal page at its certifications; completes with whether to reload.
        std::function<QCoro::Task<bool>()> openCertifications;
        // The equipment page, from the gear card.
        std::function<QCoro::Task<>()> openEquipment;
        // The join-code sheet, from the buddy step; completes when it closes.
        std::function<QCoro::Task<>()> openJoinCode;
        // The species collection, from the species card.
        std::function<QCoro::Task<>()> openSpecies;
    };

    DashboardPageState(HttpPelarvindeApi *api, Session session, Hooks hooks, QObject *parent = nullptr);

    QString greeting() const;
    QString subtitle() const;
    QString body() const;
    QVariantList tiles() const;
    QList<int> monthValues() const;
    QStringList monthLabels() const;
    QStringList monthKeys() const;
    bool statsShown() const { return bool(m_hooks.openStats); }
    QVariantMap lastDive() const;
    QVariantMap cert() const;
    bool certOpens() const { return bool(m_hooks.openCertifications); }
    bool gearOpens() const { return bool(m_hooks.openEquipment); }
    QString speciesCount() const;
    QString speciesLine() const;
    bool speciesOpens() const { return bool(m_hooks.openSpecies); }
    QString buddyCount() const;
    QString buddyLine() const;
    QVariantList gearDue() const;
    bool gettingStartedShown() const;
    QString gettingStartedTitle() const;
    QVariantList steps() const;
    const DashboardView &view() const { return m_view; }
    bool hidden() const { return m_hidden; }

    [[nodiscard]] QCoro::Task<> load();
    void loadGettingStarted();
    Q_INVOKABLE void reload();
    Q_INVOKABLE void openStats();
    Q_INVOKABLE void openLastDive();
    Q_INVOKABLE void openCertifications();
    Q_INVOKABLE void openEquipment();
    Q_INVOKABLE void openSpecies();
    Q_INVOKABLE void openStep(const QString &step);
    Q_INVOKABLE void hideGettingStarted();
    Q_INVOKABLE void closePage() { close(); }

Q_SIGNALS:
    void viewChanged();
    // The page makes way for a screen over the shell.
    void closeRequested();

private:
    void retranslate() override { Q_EMIT viewChanged(); }
    bool hasContent() const;
    bool stepOpens(GettingStartedStep step) const;
    [[nodiscard]] QCoro::Task<> openStatsFlow();
    [[nodiscard]] QCoro::Task<> openLastDiveFlow();
    [[nodiscard]] QCoro::Task<> openNewDiveFlow();
    [[nodiscard]] QCoro::Task<> openCertificationsFlow();
    [[nodiscard]] QCoro::Task<> openJoinCodeFlow();

    HttpPelarvindeApi *m_api; // owned by the root state, which outlives every page
    Session m_session;
    Hooks m_hooks;
    DashboardView m_view;
    bool m_loading = true;
    bool m_hidden = true;
    bool m_tourDone = false;
};

// Pushes the dashboard over the current screen; completes when it closes.
[[nodiscard]] QCoro::Task<> showDashboardPage(HttpPelarvindeApi *api, Session session,
                                              DashboardPageState::Hooks hooks);
