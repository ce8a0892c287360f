/*
 * Feeds the profile viewer's QML properties from a list of dive profiles, a selected index, a
 * picked time and two switches. The slots change that state and emit signals, after which QML
 * reads the getters again; cards, legend and tissue series are worked out on those reads, not
 * stored, apart from one cached tissue series. Loading runs in two steps: the stored profiles
 * first, then the facts of the dive that decide the tissue model, the oxygen share and the
 * professional level. The paths written out in the load end in finishLoading, which drops the
 * cache and announces the new view.
 */
#include "features/dive_edit/profile/viewer/profileviewerstate.h"

#include "api/httppelarvindeapi.h"
#include "api/records/divedetail.h"
#include "data/numberformat.h"
#include "data/units.h"
#include "features/dive_edit/profile/chart/profilechart.h"
#include "l10n/uicopy.h"

#include <QLoggingCategory>
#include <algorithm>
#include <cmath>

using l10n::t;

namespace {

constexpr qsizetype kViewerCompareLimit = 3;
const QString kViewerDefaultModel = QStringLiteral("ZH-L16C");

QVariantMap viewerCell(const char *key, const char *labelKey, const QString &value) {
    return {{QStringLiteral("key"), QString::fromLatin1(key)},
            {QStringLiteral("label"), t(labelKey)},
            {QStringLiteral("value"), value}};
}

// A pressure within 1e-9 of a whole number is formatted with 0 digits, others with 1, so 200.0 and
// 187.5 both read naturally.
QString viewerPressureText(double bar) {
    const bool whole = std::fabs(bar - std::round(bar)) < 1e-9;
    return formatDecimal(bar, whole ? 0 : 1, false, whole ? 0 : 1) + QStringLiteral(" bar");
}

} // namespace

// The later members read m_options, not the moved-from parameter, so m_options must stay declared
// before them in the class. Loading starts as true only when the opener gave no profiles; given
// ones can be shown while the stored ones are fetched.
DiveProfileViewerState::DiveProfileViewerState(HttpPelarvindeApi *api, Session session, Options options,
                                               QObject *parent)
    : ScreenState(parent)
    , m_api(api)
    , m_session(std::move(session))
    , m_options(std::move(options))
    , m_profiles(m_options.profiles)
    , m_loading(m_options.profiles.isEmpty())
    , m_explorer(m_options.professional)
    , m_tissueModel(m_options.tissueModel.value_or(kViewerDefaultModel))
    , m_o2(m_options.o2Fraction) {}

QStringList DiveProfileViewerState::segmentLabels() const {
    QStringList out;
    for (qsizetype i = 0; i < m_profiles.size(); ++i) {
        // Blankness is tested on the trimmed label, but the label is shown as stored. Without one,
        // the second profile becomes "Computer 2".
        const auto &label = m_profiles[i].label;
        out << (label && !label->trimmed().isEmpty() ? *label
                                                     : QStringLiteral("Computer ") + QString::number(i + 1));
    }
    return out;
}

// An invalid QVariant means nothing is picked, which keeps it apart from a pick at second 0.
QVariant DiveProfileViewerState::selectedTimeValue() const {
    return m_selectedTime ? QVariant(double(*m_selectedTime)) : QVariant();
}

const DiveProfile *DiveProfileViewerState::selectedProfile() const {
    if (m_profiles.isEmpty()) return nullptr;
    // The index is clamped here because a load can replace the list with a shorter one without
    // touching m_selectedIndex: index 2 with one profile left gives profile 0. The pointer goes
    // into m_profiles and must not be kept once that list changes.
    return &m_profiles[std::clamp<qsizetype>(m_selectedIndex, 0, m_profiles.size() - 1)];
}

QList<DiveProfile> DiveProfileViewerState::shownProfiles() const {
    // Comparing takes the first three profiles of the list, whichever one is selected.
    if (m_compare) return m_profiles.mid(0, kViewerCompareLimit);
    const DiveProfile *one = selectedProfile();
    return one ? QList<DiveProfile>{*one} : QList<DiveProfile>{};
}

QString DiveProfileViewerState::tissueSubtitle() const {
    QString text = t("tissueLoadHint", {{QStringLiteral("model"), normalizeTissueModel(m_tissueModel)}});
    const DiveProfile *one = selectedProfile();
    if (one && one->downsampled) text += QStringLiteral(" · ") + t("tissueDownsampled");
    return text;
}

QString DiveProfileViewerState::legend() const {
    QString text = t("profileLegend");
    if (m_showTissue && !m_compare) text += QStringLiteral(" · ") + t("profileLegendTissue");
    return text;
}

// Works out the series on demand from a const getter, which is why the cache members are mutable.
// The sample card calls it as well as the tissue property, so one change of the view can ask for
// it several times.
std::optional<TissueLoadSeries> DiveProfileViewerState::tissueLoad() const {
    const DiveProfile *one = selectedProfile();
    if (!m_showTissue || m_compare || !m_explorer || !one) return std::nullopt;
    // The key names the profile and the inputs of the model, but of the samples just their number.
    // Replaced samples of equal count would match an old key, so finishLoading clears the cache as
    // well.
    const QString key =
        QStringList{QString::number(std::clamp<qsizetype>(m_selectedIndex, 0, m_profiles.size() - 1)),
                    one->diveId,
                    one->computerId.value_or(QString()),
                    QString::number(one->position),
                    m_tissueModel,
                    QString::number(m_o2),
                    QString::number(m_he),
                    QString::number(one->points.size())}
            .join(QLatin1Char(':'));
    if (m_tissueCache && key == m_tissueCacheKey) return m_tissueCache;
    QList<TimeDepth> points;
    points.reserve(one->points.size());
    for (const auto &p : one->points)
        points << TimeDepth{p.t, p.depthM};
    m_tissueCache = computeTissueLoad(InspiredGas{m_o2, 0.0}, points, m_tissueModel);
    m_tissueCacheKey = key;
    ++m_tissueComputations;
    return m_tissueCache;
}

QVariant DiveProfileViewerState::tissueValue() const {
    const auto series = tissueLoad();
    return series ? QVariant::fromValue(*series) : QVariant();
}

QVariantMap DiveProfileViewerState::sampleCard(const DiveProfile &profile, bool withHeading) const {
    QVariantMap card;
    card[QStringLiteral("heading")] =
        withHeading
            ? (profile.label && !profile.label->trimmed().isEmpty() ? *profile.label : t("computerProfile"))
            : QString();
    QVariantList cells;
    // The card describes the sample nearest to the picked time, so in a comparison two cards can
    // show slightly different times for one pick.
    const auto point = nearestProfilePoint(profile, double(m_selectedTime.value_or(0)));
    if (point) {
        cells << viewerCell("dive-profile-sample-time", "profileTime", formatProfileClock(point->t));
        cells << viewerCell("dive-profile-sample-depth", "depth", formatDepth(point->depthM, false));
        // Temperature and pressure are optional in a sample; a missing reading leaves its cell out
        // instead of showing an empty one.
        if (point->tempC)
            cells << viewerCell("dive-profile-sample-temp", "profileTemp",
                                formatTemp(point->tempC, m_options.fahrenheit));
        if (point->pressureBar)
            cells << viewerCell("dive-profile-sample-pressure", "profilePressure",
                                viewerPressureText(*point->pressureBar));
        QStringList events;
        for (const auto &e : eventsForSample(profile, *point))
            events << (e.name && !e.name->trimmed().isEmpty() ? *e.name : e.type);
        if (!events.isEmpty())
            cells << viewerCell("dive-profile-sample-event", "profileEvent",
                                events.join(QStringLiteral(" · ")));
        // The series belongs to the selected profile. That fits the card because tissueLoad gives
        // nothing while comparing, when cards of other profiles are made.
        if (const auto series = tissueLoad()) {
            // Compartments count from 0 in the data and from 1 on the card: compartment 4 at 87.6
            // percent reads "T5 · 88 %".
            if (const auto sample = series->atTime(point->t))
                cells << viewerCell("dive-profile-sample-tissue", "tissueLeading",
                                    QStringLiteral("T%1 · %2 %")
                                        .arg(sample->leadingCompartment + 1)
                                        .arg(std::llround(sample->leadingPercent)));
        }
    }
    card[QStringLiteral("cells")] = cells;
    return card;
}

QVariantList DiveProfileViewerState::sampleCards() const {
    QVariantList cards;
    if (!m_selectedTime) return cards;
    const auto shown = shownProfiles();
    for (const auto &profile : shown) {
        if (profile.points.isEmpty()) continue;
        // Headings depend on how many profiles are shown, not on how many cards result, so a card
        // keeps its heading even if the other shown profiles have no samples.
        cards << sampleCard(profile, shown.size() > 1);
    }
    return cards;
}

void DiveProfileViewerState::selectProfile(int index) {
    if (index < 0 || index >= m_profiles.size()) return;
    m_selectedIndex = index;
    // Picking one profile also leaves the comparison. Both signals are needed, as the cards notify
    // through selectionChanged and the rest of the view through viewChanged.
    m_compare = false;
    Q_EMIT viewChanged();
    Q_EMIT selectionChanged();
}

void DiveProfileViewerState::toggleCompare() {
    m_compare = !m_compare;
    // Entering the comparison switches the tissue overlay off, and leaving it does not switch it
    // on again.
    if (m_compare) m_showTissue = false;
    Q_EMIT viewChanged();
    Q_EMIT selectionChanged();
}

void DiveProfileViewerState::setShowTissue(bool on) {
    if (on == m_showTissue) return;
    m_showTissue = on;
    Q_EMIT viewChanged();
    Q_EMIT selectionChanged();
}

void DiveProfileViewerState::pick(double seconds) {
    // Rounding a NaN or an infinity to an integer has no defined result, so such input is dropped
    // first.
    if (!std::isfinite(seconds)) return;
    const qint64 s = std::llround(seconds);
    // An empty selection compares unequal to every number, so a first pick at 0 still gets
    // through. Pointer moves within the same second emit nothing.
    if (m_selectedTime == s) return;
    m_selectedTime = s;
    Q_EMIT selectionChanged();
}

// The strings are taken by value because a coroutine's reference parameters could dangle once it
// is suspended.
QCoro::Task<DiveProfileViewerState::StoredDiveFacts> DiveProfileViewerState::storedDiveFacts(QString token,
                                                                                            QString diveId) {
    const DiveDetail dive = co_await m_api->getDive(std::move(token), std::move(diveId));
    StoredDiveFacts facts;
    facts.professional = dive.logLevel == QStringLiteral("professional");
    facts.tissueModel = dive.tissueModel;
    if (!dive.cylinders.isEmpty()) {
        // The lowest position; the first of equal ones.
        const auto first = std::min_element(dive.cylinders.cbegin(), dive.cylinders.cend(),
                                            [](const auto &a, const auto &b) { return a.position < b.position; });
        facts.o2 = inspiredGasFromCylinder(first->o2).oxygen;
    } else {
        // Without cylinders the oxygen share comes from the same helper, called with no value, so
        // facts.o2 is set on both branches.
        facts.o2 = inspiredGasFromCylinder(std::nullopt).oxygen;
    }
    co_return facts;
}

void DiveProfileViewerState::applyStoredFacts(const StoredDiveFacts &facts) {
    // The stored level can raise the viewer to professional but not take away what the opener
    // granted.
    m_explorer = m_options.professional || facts.professional;
    if (facts.tissueModel && !facts.tissueModel->isEmpty()) m_tissueModel = *facts.tissueModel;
    if (facts.o2) m_o2 = *facts.o2;
    m_he = 0;
}

void DiveProfileViewerState::finishLoading() {
    // The cache goes before the signals, since their receivers may read the tissue series at once.
    m_tissueCache.reset();
    m_tissueCacheKey.clear();
    m_loading = false;
    Q_EMIT loadingChanged();
    Q_EMIT viewChanged();
    Q_EMIT selectionChanged();
}

QCoro::Task<> DiveProfileViewerState::load() {
    const auto token = m_session.accessToken;
    const auto diveId = m_options.diveId;
    // Without an API, a token or a dive id there is nothing to ask for; the loading state still
    // has to end, or the viewer would stay busy.
    if (!m_api || !token || token->isEmpty() || !diveId || diveId->isEmpty()) {
        finishLoading();
        co_return;
    }
    // Failures are silent: the viewer keeps what it was given.
    QCoro::Task<QList<DiveProfile>> stored = m_api->listDiveProfiles(*token, *diveId);
    std::function<void(QList<DiveProfile>)> keep = [this](QList<DiveProfile> fetched) {
        // An empty answer counts as nothing better and leaves the given profiles in place.
        if (fetched.isEmpty()) return;
        m_profiles = std::move(fetched);
        Q_EMIT profilesChanged();
    };
    RunStyle quiet{false, nullptr, [this](const QString &) { finishLoading(); }};
    const bool fetched = co_await ScreenState::load(std::move(stored), std::move(keep), std::move(quiet));
    if (!fetched) co_return;
    // The opener has already settled both level and model, so the second request is spared and the
    // oxygen share stays the one from the options.
    if (m_options.professional && m_options.tissueModel) {
        finishLoading();
        co_return;
    }
    QCoro::Task<StoredDiveFacts> facts = storedDiveFacts(*token, *diveId);
    std::function<void(StoredDiveFacts)> adopt = [this](StoredDiveFacts found) {
        applyStoredFacts(found);
        finishLoading();
    };
    RunStyle quietFacts{false, nullptr, [this](const QString &) { finishLoading(); }};
    // The facts run in a lane of their own, apart from the profile load above, which names none.
    const bool adopted =
        co_await ScreenState::load(m_factsLane, std::move(facts), std::move(adopt), std::move(quietFacts));
    Q_UNUSED(adopted);
}
