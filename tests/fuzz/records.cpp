// Every record read from a service answer: the body is parsed as the client parses it,
// then read as each record type, and a record the client sends back is written again.
#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "api/records/authrecords.h"
#include "api/records/buddyrecords.h"
#include "api/records/catalogrecords.h"
#include "api/records/certification.h"
#include "api/records/chatrecords.h"
#include "api/records/dashboardrecords.h"
#include "api/records/directoryrecords.h"
#include "api/records/disclosure.h"
#include "api/records/diveadoption.h"
#include "api/records/divecomputervendor.h"
#include "api/records/divedetail.h"
#include "api/records/diveimport.h"
#include "api/records/divelistitem.h"
#include "api/records/divemedia.h"
#include "api/records/divepreview.h"
#include "api/records/diveprofile.h"
#include "api/records/diveschool.h"
#include "api/records/divesighting.h"
#include "api/records/divevalidation.h"
#include "api/records/equipment.h"
#include "api/records/feedrecords.h"
#include "api/records/globerecords.h"
#include "api/records/grouprecords.h"
#include "api/records/horizonrecords.h"
#include "api/records/lifecollection.h"
#include "api/records/mediaexport.h"
#include "api/records/medialibrary.h"
#include "api/records/milestonerecords.h"
#include "api/records/noticerecords.h"
#include "api/records/partymember.h"
#include "api/records/personalrecords.h"
#include "api/records/placerecords.h"
#include "api/records/printrecords.h"
#include "api/records/publiclinks.h"
#include "api/records/servicelog.h"
#include "api/records/session.h"
#include "api/records/sharerecords.h"
#include "api/records/siteboard.h"
#include "api/records/siteconditions.h"
#include "api/records/sitelife.h"
#include "api/records/siterecords.h"
#include "api/records/siteseason.h"
#include "api/records/statsrecords.h"
#include "api/records/taxonhit.h"
#include "api/records/tripjournal.h"
#include "data/jsonparse.h"
#include "fuzzsupport.h"

#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

// Instantiated once per record type, so that readers of unrelated types share one plain signature.
// A JsonReadError is the ordinary answer to a body of the wrong shape and is swallowed here. Any
// other exception leaves the function uncaught and ends the run, which is how a reader that lets a
// different error escape shows up.
template <typename T> void readAs(const Json &value) {
    try {
        const T record = T::fromJson(value);
        // The check is made at compile time for each type, so a record that can only be read needs
        // no empty toJson(). The record is const here, so a toJson() that is not const would count
        // as absent and go unexercised. Writing happens inside the try as well, and the text is
        // thrown away: only the way there matters.
        if constexpr (requires { record.toJson(); }) (void)json::dump(record.toJson());
    } catch (const JsonReadError &) {
    }
}

using Reader = void (*)(const Json &);
// Nothing registers a record type by itself: one without a line here is not read by the loop
// below. The order has no effect on what is covered, since every reader gets the same const value
// and keeps nothing between calls.
const Reader kReaders[] = {
    readAs<AuthChallenge>,
    readAs<AuthMethodIdentity>,
    readAs<AuthMethods>,
    readAs<JoinAccept>,
    readAs<JoinMint>,
    readAs<MfaSetup>,
    readAs<OidcPending>,
    readAs<OidcStart>,
    readAs<PasskeyMethod>,
    readAs<ValidationQr>,
    readAs<BuddyFiche>,
    readAs<BuddyLinkItem>,
    readAs<BuddyMergeCandidate>,
    readAs<CategoryConvertResult>,
    readAs<CertificationItem>,
    readAs<CertificationMedia>,
    readAs<ChatMessage>,
    readAs<ChatSummary>,
    readAs<DashboardCertView>,
    readAs<DashboardGearDueView>,
    readAs<DashboardLastDiveView>,
    readAs<DashboardSpeciesView>,
    readAs<DashboardStatsView>,
    readAs<DashboardView>,
    readAs<DirectoryHit>,
    readAs<DirectoryListResult>,
    readAs<DirectorySource>,
    readAs<PersonalDisclosure>,
    readAs<DiveAdoptInvite>,
    readAs<OperatorAdoptResult>,
    readAs<DiveComputerVendor>,
    readAs<DiveComputerInfo>,
    readAs<DiveCylinder>,
    readAs<DiveDetail>,
    readAs<DiveGearEntry>,
    readAs<ImportCandidate>,
    readAs<ImportCylinder>,
    readAs<ImportJob>,
    readAs<DiveListItem>,
    readAs<DiveMediaItem>,
    readAs<DivePreview>,
    readAs<DiveProfile>,
    readAs<DiveProfileEvent>,
    readAs<DiveProfilePoint>,
    readAs<DiveSchool>,
    readAs<DiveSighting>,
    readAs<DiveValidation>,
    readAs<ValidationPreview>,
    readAs<EquipmentItem>,
    readAs<EquipmentKitSet>,
    readAs<EquipmentMedia>,
    readAs<FeedSuggestion>,
    readAs<TimelineFeedCard>,
    readAs<GlobeAccountPrefs>,
    readAs<GlobeMarker>,
    readAs<GlobePageResult>,
    readAs<GlobeSearchHit>,
    readAs<GlobeSearchResult>,
    readAs<GlobeTempCell>,
    readAs<GroupCard>,
    readAs<GroupComment>,
    readAs<GroupEvent>,
    readAs<GroupListPage>,
    readAs<GroupMemberListPage>,
    readAs<GroupMembership>,
    readAs<GroupModule>,
    readAs<GroupPost>,
    readAs<HorizonBoard>,
    readAs<HorizonSiteView>,
    readAs<HorizonTripView>,
    readAs<LifeCollection>,
    readAs<LifeCollectionCompare>,
    readAs<LifeCollectionSite>,
    readAs<LifeCollectionTaxon>,
    readAs<MediaExportJobView>,
    readAs<MediaExportPart>,
    readAs<MediaExportState>,
    readAs<LogbookMedia>,
    readAs<LogbookMediaList>,
    readAs<MilestoneShelfItem>,
    readAs<MilestoneUnlock>,
    readAs<AppNotification>,
    readAs<PartyMember>,
    readAs<EmergencyItem>,
    readAs<InsuranceItem>,
    readAs<MedicalDetails>,
    readAs<PersonalDetails>,
    readAs<ProfessionalCredential>,
    readAs<AirTempSuggestion>,
    readAs<GeoHit>,
    readAs<PrintPrefs>,
    readAs<PrintJobAnswer>,
    readAs<PrintTemplateCard>,
    readAs<SlideshowLink>,
    readAs<StoryCardLink>,
    readAs<ServiceLogEntry>,
    readAs<LogbookSettings>,
    readAs<ProfileMe>,
    readAs<StorageQuota>,
    readAs<ShareBuddyGroup>,
    readAs<ShareDiveRef>,
    readAs<ShareSiteRef>,
    readAs<SiteBoard>,
    readAs<SiteBoardBuddy>,
    readAs<SiteBoardTaxon>,
    readAs<SiteConditionChip>,
    readAs<SiteConditionDay>,
    readAs<SiteConditionHour>,
    readAs<SiteConditions>,
    readAs<SiteLife>,
    readAs<SiteAbout>,
    readAs<SiteCatalog>,
    readAs<SiteCatalogSuggestion>,
    readAs<SiteCopiedFrom>,
    readAs<SiteCopyResult>,
    readAs<SiteCountry>,
    readAs<SiteDeletePreview>,
    readAs<SiteDetail>,
    readAs<SitePlace>,
    readAs<SiteShare>,
    readAs<UserSite>,
    readAs<SiteSeason>,
    readAs<SiteSeasonClimate>,
    readAs<SiteSeasonDiveMonth>,
    readAs<SiteSeasonMonth>,
    readAs<LogbookStatsView>,
    readAs<StatsAggregateView>,
    readAs<StatsAggregatesView>,
    readAs<StatsCountryRankView>,
    readAs<StatsDepthBandView>,
    readAs<StatsGasPointView>,
    readAs<StatsGasView>,
    readAs<StatsRecordView>,
    readAs<StatsRecordsView>,
    readAs<StatsSiteRankView>,
    readAs<StatsSummaryView>,
    readAs<TaxonHit>,
    readAs<TripJournalLink>,
    readAs<TripMoment>,
    readAs<TripMomentComment>,
    readAs<TripMomentList>,
    readAs<TripMomentSocial>,
    readAs<TripViewer>,
};

// A dive list page read from its text as the client reads it, and from the tree as each
// row's own reader does: the same rows, or the same failure.
QString pageOutcome(const DiveListResult &page) {
    // The total takes the first line and each row one more, in page order, so two pages with a
    // different total, row count, row order or written field give different texts. A page of two
    // rows with total 7 becomes "7", then the two rows' JSON.
    QByteArray rows = QByteArray::number(page.total) + '\n';
    for (const DiveListItem &row : page.items)
        rows += json::dump(row.toJson()) + '\n';
    return QString::fromUtf8(rows);
}
// Turns a read into one comparable text whether it succeeds or fails. It is a template because one
// caller passes a static function and the other a lambda. When the read throws, `page` stays
// empty, as the assignment is never reached.
template <typename Read> QString pageRead(Read read, const QByteArray &body, std::optional<DiveListResult> &page) {
    try {
        // The page is kept as well as its text, so that the caller can compare the records
        // themselves.
        page = read(body);
        return pageOutcome(*page);
    } catch (const JsonReadError &e) {
        // The message is part of the outcome, so both reads have to fail with the same words, not
        // merely both fail. A successful text starts with a number and can't be mistaken for a
        // failure.
        return QStringLiteral("failed: ") + QString::fromUtf8(e.what());
    }
}
// Takes the raw body, not a parsed value, because the reader from text has to see the bytes
// themselves. The tree side is the plain reference: parse everything, then read the rows one by
// one.
void comparePageReads(const QByteArray &body) {
    std::optional<DiveListResult> fromText, fromTree;
    const QString text = pageRead(DiveListResult::fromAnswer, body, fromText);
    const QString tree = pageRead(
        [](const QByteArray &b) {
            const Json page = json::parse(b);
            JsonFields f(page, "DiveList");
            DiveListResult result;
            result.items = f.records<DiveListItem>("items");
            // The rows are read before the total because their count is the fallback: a page of
            // three rows without a "total" gets 3. With the two lines swapped the fallback would
            // be 0.
            result.total = f.integerOr("total", result.items.size());
            return result;
        },
        body, fromTree);
    // The texts cover failure messages and written fields, and the last comparison covers fields
    // that toJson() leaves out. The order matters: once the has_value() test has passed, a filled
    // fromText means a filled fromTree, so both can be dereferenced.
    if (text != tree || fromText.has_value() != fromTree.has_value() || (fromText && !(*fromText == *fromTree))) {
        std::fprintf(stderr, "the page reads differently from its text:\n%s\nand from the tree:\n%s\n",
                     qPrintable(text), qPrintable(tree));
        // Aborting makes the fuzzer stop and keep the input; a message alone would let the run go
        // on. Both outcomes are printed first because the saved input doesn't show where they
        // part.
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzing::application();
    // Runs ahead of the parse below, so bodies that aren't valid JSON are compared too and the two
    // page reads must also agree on how they fail.
    comparePageReads(fuzzing::bytes(data, size));
    Json value;
    if (!parseJsonText(fuzzing::bytes(data, size), value)) return 0;
    // Each reader gets the whole value even when it is an array, which exercises its refusal of
    // the wrong shape, and then the elements one at a time. An array of three elements therefore
    // means four calls per reader.
    for (const Reader read : kReaders) {
        read(value);
        // Lists of records arrive as arrays and as pages with "items".
        if (value.is_array())
            for (const Json &item : value)
                read(item);
    }
    return 0;
}
