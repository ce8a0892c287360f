#pragma once

#include "api/records/diveprofile.h"
#include "api/records/session.h"
#include "data/tissuemodel.h"
#include "root/screenstate.h"

#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <optional>

class HttpPelarvindeApi;

// The profile viewer: the dive's profiles large, one at a time or up to three compared,
// the sample card of the moment pointed at and, at the professional level, the tissue
// loading of the shown profile. Loads the stored profiles when it can; failures are
// silent and keep what it was given.
class DiveProfileViewerState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the code that opens the profile viewer")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(bool fahrenheit READ fahrenheit CONSTANT)
    Q_PROPERTY(QVariant profiles READ profilesValue NOTIFY profilesChanged)
    Q_PROPERTY(int profileCount READ profileCount NOTIFY profilesChanged)
    Q_PROPERTY(QStringList segmentLabels READ segmentLabels NOTIFY profilesChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool compare READ compare NOTIFY viewChanged)
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY viewChanged)
    Q_PROPERTY(QVariant selectedTime READ selectedTimeValue NOTIFY selectionChanged)
    Q_PROPERTY(bool professional READ professional NOTIFY viewChanged)
    Q_PROPERTY(bool tissueSwitchShown READ tissueSwitchShown NOTIFY viewChanged)
    Q_PROPERTY(bool showTissue READ showTissue NOTIFY viewChanged)
    Q_PROPERTY(QString tissueSubtitle READ tissueSubtitle NOTIFY viewChanged)
    Q_PROPERTY(QVariant tissue READ tissueValue NOTIFY viewChanged)
    Q_PROPERTY(QString legend READ legend NOTIFY viewChanged)
    // One map per card: "heading" (may be empty) and "cells", a list of maps with "key",
    // "label" and "value".
    Q_PROPERTY(QVariantList sampleCards READ sampleCards NOTIFY selectionChanged)

public:
    struct Options {
        std::optional<QString> diveId;
        QList<DiveProfile> profiles;
        QString title;
        bool fahrenheit = false;
        bool professional = false;
        std::optional<QString> tissueModel;
        double o2Fraction = 0.21;
    };

    DiveProfileViewerState(HttpPelarvindeApi *api, Session session, Options options,
                           QObject *parent = nullptr);

    QString title() const { return m_options.title; }
    bool fahrenheit() const { return m_options.fahrenheit; }
    const QList<DiveProfile> &profiles() const { return m_profiles; }
    QVariant profilesValue() const { return QVariant::fromValue(m_profiles); }
    int profileCount() const { return int(m_profiles.size()); }
    QStringList segmentLabels() const;
    bool loading() const { return m_loading; }
    bool compare() const { return m_compare; }
    int selectedIndex() const { return m_selectedIndex; }
    std::optional<qint64> selectedTime() const { return m_selectedTime; }
    QVariant selectedTimeValue() const;
    bool professional() const { return m_explorer; }
    bool tissueSwitchShown() const { return m_explorer && !m_compare; }
    bool showTissue() const { return m_showTissue; }
    QString tissueSubtitle() const;
    QString legend() const;
    QString tissueModel() const { return m_tissueModel; }
    double o2Fraction() const { return m_o2; }
    // The series drawn over the shown profile; none when the overlay is off or not allowed.
    std::optional<TissueLoadSeries> tissueLoad() const;
    QVariant tissueValue() const;
    QVariantList sampleCards() const;
    // How often the series was worked out; the cache should keep this low.
    int tissueComputations() const { return m_tissueComputations; }

    // The one load, started by the opener.
    [[nodiscard]] QCoro::Task<> load();
    Q_INVOKABLE void selectProfile(int index);
    Q_INVOKABLE void toggleCompare();
    Q_INVOKABLE void setShowTissue(bool on);
    Q_INVOKABLE void pick(double seconds);

Q_SIGNALS:
    void profilesChanged();
    void loadingChanged();
    void viewChanged();
    void selectionChanged();

protected:
    // Its rows and labels are formatted here, in the language bound when read.
    void retranslate() override {
        Q_EMIT profilesChanged();
        Q_EMIT viewChanged();
        Q_EMIT selectionChanged();
    }

private:
    struct StoredDiveFacts {
        bool professional = false;
        std::optional<QString> tissueModel;
        std::optional<double> o2;
    };
    [[nodiscard]] QCoro::Task<StoredDiveFacts> storedDiveFacts(QString token, QString diveId);
    void applyStoredFacts(const StoredDiveFacts &facts);
    void finishLoading();
    const DiveProfile *selectedProfile() const;
    QList<DiveProfile> shownProfiles() const;
    QVariantMap sampleCard(const DiveProfile &profile, bool withHeading) const;

    HttpPelarvindeApi *m_api; // owned by the root state, which outlives every screen
    Session m_session;
    Options m_options;
    QList<DiveProfile> m_profiles;
    bool m_loading = true;
    LoadLane m_factsLane;
    bool m_compare = false;
    int m_selectedIndex = 0;
    std::optional<qint64> m_selectedTime;
    bool m_showTissue = false;
    bool m_explorer = false;
    QString m_tissueModel;
    double m_o2 = 0.21;
    double m_he = 0;
    mutable std::optional<TissueLoadSeries> m_tissueCache;
    mutable QString m_tissueCacheKey;
    mutable int m_tissueComputations = 0;
};
