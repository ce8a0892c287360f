/*
 * Drives a sheet on which a user proposes corrections to a site. The fields start from the stored
 * site, may take their position from a map, and are compared with the stored site on sending, so
 * that just the differences and a note go to the service. One flag for picking and one for sending
 * keep either from being started twice, and a pick is also refused during a send. Refusals and
 * failed sends end as a message on the sheet, a success as the sent() signal.
 */
#include "features/sites/page/sitesuggestchangesheetstate.h"

#include "api/httppelarvindeapi.h"
#include "api/sitewrites.h"
#include "data/coordinates.h"
#include "features/sites/page/sitepagerules.h"
#include "l10n/uicopy.h"
#include "platform/detached.h"
#include "widgets/map/sitepinpicker.h"
#include "widgets/map/siteregioncenter.h"

#include <cmath>

SiteSuggestChangeSheetState::SiteSuggestChangeSheetState(HttpPelarvindeApi *api, QString accessToken, SiteDetail site,
                                                         PickPin pickPin, QObject *parent)
    : ScreenState(parent)
    , m_api(api)
    , m_token(std::move(accessToken))
    , m_site(std::move(site))
    , m_pickPin(std::move(pickPin)) {
    setFailureKey("errSiteSuggestChange");
    m_name = m_site.name;
    m_region = m_site.region.value_or(QString());
    m_country = m_site.countryCode.value_or(QString());
    // Six decimals are also what setPin() writes, and they stay within the tolerance of
    // siteChangedFields(), so an untouched position does not count as moved.
    if (m_site.latitude) m_lat = QString::number(*m_site.latitude, 'f', 6);
    if (m_site.longitude) m_lon = QString::number(*m_site.longitude, 'f', 6);
    // A picker passed in is kept; without one the map dialog is used.
    if (!m_pickPin)
        m_pickPin = [](bool hasPin, QString title, int zoom, double lat,
                       double lon) -> QCoro::Task<std::optional<std::pair<double, double>>> {
            const std::optional<PinPick> pick = co_await showSitePinPicker(hasPin, title, zoom, lat, lon);
            if (!pick) co_return std::nullopt;
            co_return std::make_pair(pick->latitude, pick->longitude);
        };
}

void SiteSuggestChangeSheetState::setField(QString &field, const QString &value) {
    if (field == value) return;
    field = value;
    Q_EMIT changed();
}

// Gives a pin just when both halves parse and lie on the globe; otherwise runPick() starts from
// the region's centre.
std::optional<std::pair<double, double>> SiteSuggestChangeSheetState::typedPin() const {
    const auto lat = parseCoordNumber(m_lat);
    const auto lon = parseCoordNumber(m_lon);
    if (!lat || !lon || std::abs(*lat) > 90 || std::abs(*lon) > 180) return std::nullopt;
    return std::make_pair(*lat, *lon);
}

void SiteSuggestChangeSheetState::setPin(double latitude, double longitude) {
    m_lat = QString::number(latitude, 'f', 6);
    m_lon = QString::number(longitude, 'f', 6);
    Q_EMIT changed();
}

void SiteSuggestChangeSheetState::pickOnMap() {
    if (m_picking || m_sending) return;
    // Set before the coroutine starts, so a second tap finds it and is ignored.
    m_picking = true;
    runDetached(runPick(), "suggestion pin");
}

QCoro::Task<> SiteSuggestChangeSheetState::runPick() {
    double lat = 0, lon = 0;
    int zoom = 15;
    bool hasPin = true;
    if (const auto pin = typedPin()) {
        lat = pin->first;
        lon = pin->second;
    } else {
        QCoro::Task<std::optional<GeoHit>> finding =
            findSiteRegionCenter(m_api, m_country.trimmed().toUpper(), m_region, m_token);
        // Two optionals are nested: the outer one is empty when the sheet did not stay open for
        // the answer, the inner one when no region was found. The outer case returns without
        // touching a member.
        const std::optional<std::optional<GeoHit>> found = co_await whileOpen(std::move(finding));
        if (!found) co_return;
        const std::optional<GeoHit> &hit = *found;
        if (!hit) {
            m_picking = false;
            m_message = l10n::t("sitePinNoRegion");
            Q_EMIT changed();
            co_return;
        }
        lat = hit->latitude;
        lon = hit->longitude;
        // A region's centre is just a starting point, so the map opens further out than the 15
        // used for a typed pin, and without a pin.
        zoom = 10;
        hasPin = false;
    }
    const QString title = m_name.trimmed().isEmpty() ? l10n::t("siteSuggestChange") : m_name.trimmed();
    QCoro::Task<std::optional<std::pair<double, double>>> picking = m_pickPin(hasPin, title, zoom, lat, lon);
    const auto picked = co_await whileOpen(std::move(picking));
    if (!picked) co_return;
    m_picking = false;
    // A cancelled pick leaves the typed position as it was.
    if (*picked) setPin((*picked)->first, (*picked)->second);
}

void SiteSuggestChangeSheetState::send() {
    if (m_sending) return;
    const sitepage::SiteChangeSet set = sitepage::siteChangedFields(m_country, m_site, m_lat, m_lon, m_name, m_region);
    if (set.errorKey) {
        m_message = UiCopy::t(*set.errorKey);
        Q_EMIT changed();
        return;
    }
    // A position off the globe is not proposed at all.
    if (set.latitude && (std::abs(*set.latitude) > 90 || std::abs(*set.longitude) > 180)) {
        m_message = l10n::t("siteCoordsOutOfRange");
        Q_EMIT changed();
        return;
    }
    // A note alone is enough to send.
    if (set.changesNothing() && m_note.trimmed().isEmpty()) {
        m_message = l10n::t("siteSuggestNothing");
        Q_EMIT changed();
        return;
    }
    m_sending = true;
    m_message.clear();
    Q_EMIT changed();
    runDetached(runSend(), "site suggestion");
}

QCoro::Task<> SiteSuggestChangeSheetState::runSend() {
    // QCoro tasks run at once up to their first wait, so this reads the fields as send() has just
    // checked them.
    const sitepage::SiteChangeSet set = sitepage::siteChangedFields(m_country, m_site, m_lat, m_lon, m_name, m_region);
    SiteCorrection correction;
    correction.name = set.name;
    correction.region = set.region;
    correction.countryCode = set.countryCode;
    correction.latitude = set.latitude;
    correction.longitude = set.longitude;
    const QString note = m_note.trimmed();
    if (!note.isEmpty()) correction.note = note;
    QCoro::Task<> sending = m_api->suggestSiteChange(m_token, m_site.id, correction);
    std::function<void()> done;
    // A failure clears m_sending so that the user can try again; after a success it stays set
    // here, which keeps a second send out.
    RunStyle onSheet{true, "errSiteSuggestChange", [this](const QString &text) {
                         m_sending = false;
                         m_message = text;
                         Q_EMIT changed();
                     }};
    const bool sentOk = co_await act(std::move(sending), std::move(done), std::move(onSheet));
    if (sentOk) Q_EMIT sent();
}
