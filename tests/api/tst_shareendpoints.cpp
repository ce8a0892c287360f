/*
 * Checks the client's operations for shares, story cards, slideshow links and print jobs against
 * the fake service. The tables name an operation as text; runShareOp() calls it with fixed
 * arguments and boils its result down to a short string, and shareOutcome() does the same for
 * exceptions. One row can thus state the request, the answer and the outcome side by side. The
 * whole class runs with German bound as the interface language, which shows up in request bodies.
 */
#include "api/httptransport.h"
#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "api/milestoneunlocks.h"
#include "api/printjobs.h"
#include "apifixture.h"
#include "l10n/uicopy.h"
#include "testregistry.h"

using namespace testing;

namespace {

using l10n::t;

// For operations whose result is of no interest. It is a template because their tasks may give
// different types; a failure still leaves as an exception and is turned into text by
// shareOutcome().
template <typename T> QString shareDone(QCoro::Task<T> task) {
    await(std::move(task));
    return QStringLiteral("ok");
}

// One slide of each kind, each with the other's members missing. In the body, the globe's missing
// dive is written as null, while its missing medium and the photo's missing site are left out.
QList<SlideshowLinkSlideIn> twoSlides() {
    SlideshowLinkSlideIn photo{QStringLiteral("photo"), QStringLiteral("d1"), QStringLiteral("m1"),
                               std::nullopt};
    SlideshowLinkSlideIn globe{QStringLiteral("globe"), std::nullopt, std::nullopt, QStringLiteral("s1")};
    return {photo, globe};
}

// Runs one operation by name against fixed arguments and tells what it gave.
QString runShareOp(HttpPelarvindeApi &api, const QString &op) {
    const QString tok = QStringLiteral("tok");
    const QStringList none;
    const QStringList dives{QStringLiteral("d1"), QStringLiteral("d2")};
    const QStringList grantees{QStringLiteral("u1")};
    const QStringList sites{QStringLiteral("s1")};
    // Each user is written as id:dives/sites, so "u1:1/0" means that u1 sees one dive and no site.
    if (op == "listShares") {
        QStringList out;
        for (const auto &g : await(api.listShares(tok)))
            out << g.userId + ':' + QString::number(g.dives.size()) + '/' + QString::number(g.sites.size());
        return "shares:" + out.join(',');
    }
    if (op == "createShares")
        return "granted:" + QString::number(await(api.createShares(tok, dives, grantees, false, sites)));
    // Leaves the sites out and passes an empty dive list, so the body can show that neither list
    // is sent when all dives are shared.
    if (op == "createSharesAll")
        return "granted:" + QString::number(await(api.createShares(tok, none, grantees, true)));
    if (op == "revokeDiveShare") return shareDone(api.revokeDiveShare(tok, "d1", "u1"));
    // The call takes the user before the site, but the path has the site first:
    // /shares/sites/s1/u1. Swapping two strings would still compile, so the order needs care.
    if (op == "revokeSiteShare") return shareDone(api.revokeSiteShare(tok, "u1", "s1"));
    if (op == "getStoryCardLink")
        return "card:" + await(api.getStoryCardLink(tok, "d1")).url.value_or("none");
    if (op == "putStoryCardLink") {
        // Built by parsing text, so that whole and fractional numbers keep their form; the
        // expected body has 0 for a time but 0.0 for a depth.
        const Json profile = Json::parse("[{\"t\":0,\"d\":0.0},{\"t\":60,\"d\":12.5}]");
        // The second of the four flags is the only false one and must arrive as show_name. With
        // all four alike, a mix-up between flags would go unseen.
        return "card:" + await(api.putStoryCardLink(tok, "classic", profile, "d1", true, false, true, true))
                             .url.value_or("none");
    }
    if (op == "deleteStoryCardLink") return shareDone(api.deleteStoryCardLink(tok, "d1"));
    if (op == "markStoryCardShared") return shareDone(api.markStoryCardShared(tok, "d1"));
    if (op == "createSlideshowLink")
        return "show:" + await(api.createSlideshowLink(tok, twoSlides(), "Reefs")).id.value_or("none");
    if (op == "updateSlideshowLink")
        return "show:" + await(api.updateSlideshowLink(tok, "l1", twoSlides(), "Reefs")).id.value_or("none");
    if (op == "deleteSlideshowLink") return shareDone(api.deleteSlideshowLink(tok, "l1"));
    if (op == "listPrintTemplates") {
        QStringList ids;
        for (const auto &c : await(api.listPrintTemplates(tok)))
            ids << c.id;
        return "templates:" + ids.join(',');
    }
    if (op == "getPrintPrefs") {
        // Gives the last template, then the photo counts of the reef and night overlays, such as
        // "night_ledger/0/1".
        const PrintPrefs p = await(api.getPrintPrefs(tok));
        return "prefs:" + p.lastTemplate.value_or("none") + '/' + QString::number(p.reef.photos) + '/' +
               QString::number(p.night.photos);
    }
    if (op == "putPrintPrefs") {
        // Left empty on purpose: the body has to contain last_template as null instead of leaving
        // it out.
        const std::optional<QString> last;
        const PrintOverlayNight night;
        PrintOverlayReef reef;
        // The only value changed from the defaults, so the expected body shows the defaults of
        // both overlays and this single "letter".
        reef.paper = QStringLiteral("letter");
        return "prefs:" + await(api.putPrintPrefs(tok, last, night, reef)).lastTemplate.value_or("none");
    }
    if (op == "createPrintJob") {
        PrintJobRequest job;
        // Portuguese is not among the languages a print job can have, so the request must fall
        // back to "en".
        job.locale = QStringLiteral("pt_BR");
        return "snapshot:" + QString::number(await(api.createPrintJob(tok, job)).diveCount);
    }
    // A misspelt name in a table ends up here and fails the comparison instead of passing
    // silently.
    return QStringLiteral("unknown operation");
}

// Turns the way an operation ended into text. A status code is added after a bar only if the
// exception carries one, as in "|404"; the tables thereby also check which operations pass the
// status on.
QString shareOutcome(HttpPelarvindeApi &api, const QString &op) {
    try {
        return runShareOp(api, op);
    } catch (const ApiException &e) {
        QString out = "refused:" + e.message;
        if (e.statusCode) out += '|' + QString::number(*e.statusCode);
        return out;
    } catch (const JsonReadError &) {
        return QStringLiteral("decoding");
    } catch (const TransportError &) {
        return QStringLiteral("transport");
    }
}

} // namespace

class ShareEndpointsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Story cards and slideshows are written in the bound language.
    void initTestCase() {
        // The binding is shared by the whole process, so the former language is kept and put back
        // by cleanupTestCase(). QtTest calls this before the _data functions, so texts looked up
        // there are also taken after the binding.
        m_language = UiCopy::boundLanguage();
        UiCopy::bind(QStringLiteral("de"));
    }
    void cleanupTestCase() { UiCopy::bind(m_language); }

    // Each row holds the expected request and the answer to it. An empty body column means that
    // the request must have no body, and an empty answer column makes the service reply without
    // one.
    void requests_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("result");
        // The reference in the return type is needed: the row's values are streamed into the
        // object that QtTest keeps, and QTestData cannot be copied.
        auto row = [](const char *name) -> QTestData & { return QTest::newRow(name); };
        const QByteArray card = "{\"active\":true,\"url\":\"https://p/c\"}";
        const QByteArray show = "{\"active\":true,\"id\":\"l1\",\"url\":\"https://p/s\"}";
        const QString slides = "\"slides\":[{\"kind\":\"photo\",\"dive_id\":\"d1\",\"media_id\":\"m1\"},"
                               "{\"kind\":\"globe\",\"dive_id\":null,\"site_id\":\"s1\"}]";

        // The second item is the number 5 and not an object; it is skipped and does not spoil the
        // list. The missing sites member counts as no sites.
        row("shares by buddy") << "listShares"
                               << "GET"
                               << "/shares"
                               << "" << 200
                               << QByteArray(
                                      "{\"items\":[{\"user_id\":\"u1\",\"dives\":[{\"id\":\"d1\"}]},5]}")
                               << "shares:u1:1/0";
        row("shares without items") << "listShares"
                                    << "GET"
                                    << "/shares"
                                    << "" << 200 << QByteArray("{}") << "shares:";
        row("share dives and sites")
            << "createShares"
            << "POST"
            << "/shares"
            << "{\"grantee_user_ids\":[\"u1\"],\"dive_ids\":[\"d1\",\"d2\"],\"site_ids\":[\"s1\"],"
               "\"all_dives\":false}"
            << 200 << QByteArray("{\"granted\":3}") << "granted:3";
        // The empty lists are left out of the body, not sent as []. The answer names no count,
        // which reads as 0.
        row("share all dives: empty lists left out")
            << "createSharesAll"
            << "POST"
            << "/shares"
            << "{\"grantee_user_ids\":[\"u1\"],\"all_dives\":true}" << 200 << QByteArray("{}") << "granted:0";
        row("stop a dive share") << "revokeDiveShare"
                                 << "DELETE"
                                 << "/shares/dives/d1/u1"
                                 << "" << 204 << QByteArray() << "ok";
        row("stop a site share") << "revokeSiteShare"
                                 << "DELETE"
                                 << "/shares/sites/s1/u1"
                                 << "" << 204 << QByteArray() << "ok";
        row("story card") << "getStoryCardLink"
                          << "GET"
                          << "/dives/d1/story-card-link"
                          << "" << 200 << card << "card:https://p/c";
        row("set the story card: keys in order, bound language")
            << "putStoryCardLink"
            << "PUT"
            << "/dives/d1/story-card-link"
            << "{\"show_name\":false,\"show_buddies\":true,\"show_number\":true,\"show_profile\":true,"
               "\"card_kind\":\"classic\",\"depth_profile\":[{\"t\":0,\"d\":0.0},{\"t\":60,\"d\":12.5}],"
               "\"locale\":\"de\"}"
            << 200 << card << "card:https://p/c";
        row("remove the story card") << "deleteStoryCardLink"
                                     << "DELETE"
                                     << "/dives/d1/story-card-link"
                                     << "" << 204 << QByteArray() << "ok";
        // The service refuses with 500 and the operation still counts as done: telling it that a
        // card was shared is a side matter that must not bother the user.
        row("story card shared") << "markStoryCardShared"
                                 << "POST"
                                 << "/dives/d1/story-card-link/shared"
                                 << "" << 500 << QByteArray("{}") << "ok";
        row("new slideshow") << "createSlideshowLink"
                             << "POST"
                             << "/me/slideshow-links"
                             << "{\"title\":\"Reefs\",\"locale\":\"de\"," + slides + "}" << 200 << show
                             << "show:l1";
        row("slideshow change") << "updateSlideshowLink"
                                << "PUT"
                                << "/me/slideshow-links/l1"
                                << "{\"title\":\"Reefs\",\"locale\":\"de\"," + slides + "}" << 200 << show
                                << "show:l1";
        row("slideshow removed") << "deleteSlideshowLink"
                                 << "DELETE"
                                 << "/me/slideshow-links/l1"
                                 << "" << 204 << QByteArray() << "ok";
        // A null among the items is passed over; the templates around it keep their order.
        row("print templates") << "listPrintTemplates"
                               << "GET"
                               << "/me/print-templates"
                               << "" << 200
                               << QByteArray(
                                      "{\"items\":[{\"id\":\"reef_folio\"},null,{\"id\":\"night_ledger\"}]}")
                               << "templates:reef_folio,night_ledger";
        // The stored 0 for the reef overlay is kept as a real value and not taken for a missing
        // one. The night overlay is absent, so its count is the default 1.
        row("print preferences") << "getPrintPrefs"
                                 << "GET"
                                 << "/me/print-prefs"
                                 << "" << 200
                                 << QByteArray("{\"last_template\":\"night_ledger\",\"overlay\":"
                                               "{\"reef_folio\":{\"photos\":0}}}")
                                 << "prefs:night_ledger/0/1";
        // Both overlays are sent in full, not just what changed. The two have different members
        // and defaults, for example two photos for reef and one for night.
        row("keep print preferences")
            << "putPrintPrefs"
            << "PUT"
            << "/me/print-prefs"
            << "{\"last_template\":null,\"overlay\":{\"reef_folio\":{\"accent\":\"teal\",\"cover_title\":"
               "\"\","
               "\"cover_subtitle\":\"\",\"density\":\"comfortable\",\"photos\":2,\"show_toc\":true,"
               "\"show_stats\":true,\"show_coords\":true,\"show_wordmark\":\"full\",\"include_price\":false,"
               "\"paper\":\"letter\",\"map_style\":\"satellite\"},\"night_ledger\":{\"accent\":\"phosphor\","
               "\"cover_title\":\"\",\"cover_subtitle\":\"\",\"density\":\"comfortable\",\"photos\":1,"
               "\"show_toc\":true,\"show_coords\":true,\"grid_on_cover\":true,\"paper_mode\":\"slate\","
               "\"include_price\":false,\"paper\":\"a4\",\"map_style\":\"streets\"}}}"
            << 200 << QByteArray("{}") << "prefs:none";
        // The 7 can only come from the stats, because the list of dives in the answer is empty.
        // The members template_id and locale are sent even when nothing usable was chosen, while
        // unset dive and site ids are left out.
        row("print job: keys in order, unknown language as en")
            << "createPrintJob"
            << "POST"
            << "/me/print-jobs"
            << "{\"template_id\":null,\"include_dives\":true,\"include_sites\":false,"
               "\"include_nonprintable_categories\":false,\"include_shared\":false,\"include_price\":false,"
               "\"photos_per_dive\":2,\"photos_per_site\":4,\"profile_points\":120,\"paper\":\"a4\","
               "\"locale\":\"en\",\"include_buddy_names\":false,\"include_buddy_photos\":false}"
            << 201 << QByteArray("{\"stats\":{\"dive_count\":7},\"dives\":[]}") << "snapshot:7";
    }
    // Runs one operation against one route and checks the outcome first, then the request down to
    // the order of its keys.
    void requests() {
        QFETCH(QString, op);
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(QString, body);
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(QString, result);
        ApiFixture f;
        signIn(f);
        f.fake.route(method.toLatin1(), path,
                     answer.isEmpty() ? FakeReply::empty(status) : FakeReply::json(status, answer));
        QCOMPARE(shareOutcome(*f.api, op), result);
        // Exactly one request: signing in on the fixture sends nothing itself, and no operation
        // asks twice or fetches anything besides.
        QCOMPARE(f.fake.requests().size(), 1);
        const FakeRequest &sent = f.fake.requests().first();
        QCOMPARE(QString::fromLatin1(sent.method), method);
        // The path is compared as it was sent, before any decoding.
        QCOMPARE(QString::fromUtf8(sent.rawPath), path);
        QCOMPARE(QString::fromUtf8(sent.body), body);
        QCOMPARE(sent.header("Authorization"), QByteArray("Bearer tok"));
        // A content type is sent exactly when there is a body; the GET, DELETE and bare POST rows
        // must not have one.
        QCOMPARE(sent.hasHeader("Content-Type"), !body.isEmpty());
    }

    void refusals_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("result");
        auto row = [](const char *name) -> QTestData & { return QTest::newRow(name); };
        // Reading the shares is lenient: a refusal looks like having no shares. The changes below
        // report theirs.
        row("shares refused: empty") << "listShares"
                                     << "GET"
                                     << "/shares" << 500 << "shares:";
        // A 403 on sharing is singled out, since the user can do something about it by confirming
        // the address; other refusals get the general message.
        row("share needs a confirmed address")
            << "createShares"
            << "POST"
            << "/shares" << 403 << "refused:" + t("errConfirmEmailShareGeneric");
        row("share refused") << "createShares"
                             << "POST"
                             << "/shares" << 422 << "refused:" + t("errShareFail");
        // Success means one exact status per operation, not the whole 2xx range. Sharing expects
        // 200, so a 201 is a refusal.
        row("share answered 201") << "createShares"
                                  << "POST"
                                  << "/shares" << 201 << "refused:" + t("errShareFail");
        // Ending a share expects 204; even a 200 is taken to mean that it still exists.
        row("dive share kept") << "revokeDiveShare"
                               << "DELETE"
                               << "/shares/dives/d1/u1" << 200 << "refused:" + t("errShareStop");
        row("site share kept") << "revokeSiteShare"
                               << "DELETE"
                               << "/shares/sites/s1/u1" << 404 << "refused:" + t("errShareStopSite");
        // Story card and slideshow refusals carry the status after the bar, whereas those for
        // shares and printing give only the message.
        row("story card missing") << "getStoryCardLink"
                                  << "GET"
                                  << "/dives/d1/story-card-link" << 404
                                  << "refused:" + t("errDiveLoad") + "|404";
        row("story card not set") << "putStoryCardLink"
                                  << "PUT"
                                  << "/dives/d1/story-card-link" << 422
                                  << "refused:" + t("errDiveSave") + "|422";
        row("story card not removed")
            << "deleteStoryCardLink"
            << "DELETE"
            << "/dives/d1/story-card-link" << 200 << "refused:" + t("errDiveSave") + "|200";
        row("slideshow not made") << "createSlideshowLink"
                                  << "POST"
                                  << "/me/slideshow-links" << 201 << "refused:" + t("errDiveSave") + "|201";
        row("slideshow not changed") << "updateSlideshowLink"
                                     << "PUT"
                                     << "/me/slideshow-links/l1" << 409
                                     << "refused:" + t("errDiveSave") + "|409";
        row("slideshow not removed") << "deleteSlideshowLink"
                                     << "DELETE"
                                     << "/me/slideshow-links/l1" << 500
                                     << "refused:" + t("errDiveSave") + "|500";
        row("templates refused") << "listPrintTemplates"
                                 << "GET"
                                 << "/me/print-templates" << 403 << "refused:" + t("errPrintTemplates");
        // Unreadable preferences are replaced by the defaults, so that printing stays possible: no
        // last template, two reef photos and one night photo.
        row("preferences refused: defaults") << "getPrintPrefs"
                                             << "GET"
                                             << "/me/print-prefs" << 404 << "prefs:none/2/1";
        row("preferences not kept") << "putPrintPrefs"
                                    << "PUT"
                                    << "/me/print-prefs" << 204 << "refused:" + t("errPrintPrefs");
        // The print job is the reverse of sharing: it expects 201, and a plain 200 is refused.
        row("print job answered 200") << "createPrintJob"
                                      << "POST"
                                      << "/me/print-jobs" << 200 << "refused:" + t("errPrintCreate");
    }
    void refusals() {
        QFETCH(QString, op);
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QString, result);
        ApiFixture f;
        signIn(f);
        // A 204 has no body by definition, so that row needs the empty reply; the others send an
        // empty object with no detail to quote.
        f.fake.route(method.toLatin1(), path,
                     status == 204 ? FakeReply::empty(204) : FakeReply::json(status, "{}"));
        QCOMPARE(shareOutcome(*f.api, op), result);
    }

    // The status comes first: a 429 gives the busy message whatever the detail says. The limit
    // message needs a 400 and the exact wording with a capital T. Other details are shown as they
    // are, apart from a bare "Not found" and answers that are not JSON, which give the general
    // message.
    void printJobMessages_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::newRow("busy whatever the detail")
            << 429 << QByteArray("{\"detail\":\"slow down\"}") << t("errPrintBusy");
        QTest::newRow("too many dives")
            << 400 << QByteArray("{\"detail\":\"Too many dives (250)\"}") << t("errPrintLimit");
        QTest::newRow("case counts") << 400 << QByteArray("{\"detail\":\"too many dives\"}")
                                     << "too many dives";
        QTest::newRow("same words on 422")
            << 422 << QByteArray("{\"detail\":\"Too many dives (250)\"}") << "Too many dives (250)";
        QTest::newRow("Not found") << 404 << QByteArray("{\"detail\":\"Not found\"}") << t("errPrintCreate");
        QTest::newRow("not JSON") << 502 << QByteArray("<html/>") << t("errPrintCreate");
    }
    // Checks each row twice, once on the function that picks the message and once through the
    // whole operation, so that the two cannot drift apart.
    void printJobMessages() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        QCOMPARE(printJobErrorMessage(status, body), message);
        ApiFixture f;
        signIn(f);
        f.fake.route("POST", "/me/print-jobs", FakeReply::json(status, body));
        QCOMPARE(shareOutcome(*f.api, "createPrintJob"), "refused:" + message);
    }

    // Only the language part counts: "  DE_ch " is trimmed, put in lower case and cut at the
    // separator, which leaves "de". The language must then match as a whole, so "esp" does not
    // pass for "es" and falls back to "en".
    void printLocales_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("tag");
        QTest::newRow("Portuguese") << "pt_BR"
                                    << "en";
        QTest::newRow("Swiss German") << "de-CH"
                                      << "de";
        QTest::newRow("upper case, blanks") << "  DE_ch "
                                            << "de";
        QTest::newRow("plain") << "fr"
                               << "fr";
        QTest::newRow("empty") << ""
                               << "en";
        QTest::newRow("prefix is not enough") << "esp"
                                              << "en";
    }
    void printLocales() {
        QFETCH(QString, locale);
        QFETCH(QString, tag);
        QCOMPARE(printLocaleTag(locale), tag);
    }

    // Sets most choices away from their defaults and compares the whole body, so that a choice
    // that gets lost or lands in the wrong member shows up.
    void printJobSendsGivenIdsAndChoices() {
        ApiFixture f;
        signIn(f);
        f.fake.route("POST", "/me/print-jobs", FakeReply::json(201, "{}"));
        PrintJobRequest job;
        job.templateId = QStringLiteral("night_ledger");
        job.diveIds = QStringList{QStringLiteral("d1")};
        // An empty list is not the same as an unset one: it is sent as [], whereas the job in
        // runShareOp() leaves its lists unset and the body has no such member.
        job.siteIds = QStringList{};
        job.includeSites = true;
        job.includeBuddyPhotos = true;
        // Zero is a valid choice, meaning no photos, and must not be replaced by the default of 2.
        job.photosPerDive = 0;
        job.paper = QStringLiteral("letter");
        // The job's own locale is used, cut to "nl", and not the German that is bound for the
        // interface.
        job.locale = QStringLiteral("nl_NL");
        const PrintJobAnswer snapshot = await(f.api->createPrintJob("tok", job));
        // The answer was an empty object, so the snapshot shows its own defaults. The template is
        // reef_folio although the request asked for night_ledger: nothing is carried over from the
        // request.
        QCOMPARE(snapshot.templateId, QStringLiteral("reef_folio"));
        QCOMPARE(snapshot.diverName, QStringLiteral("Duiker"));
        QCOMPARE(
            QString::fromUtf8(f.fake.requests().first().body),
            QStringLiteral("{\"template_id\":\"night_ledger\",\"include_dives\":true,\"include_sites\":true,"
                           "\"dive_ids\":[\"d1\"],\"site_ids\":[],\"include_nonprintable_categories\":false,"
                           "\"include_shared\":false,\"include_price\":false,\"photos_per_dive\":0,"
                           "\"photos_per_site\":4,\"profile_points\":120,\"paper\":\"letter\","
                           "\"locale\":\"nl\",\"include_buddy_names\":false,\"include_buddy_photos\":true}"));
    }

    // These answers are all sent with status 200. Where the shape is wrong at a place the client
    // relies on, the result is "decoding" and not a refusal, so the two kinds of failure stay
    // apart.
    void answersOfAnotherShape_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("result");
        QTest::newRow("templates as an array")
            << "listPrintTemplates"
            << "/me/print-templates" << QByteArray("[{\"id\":\"reef_folio\"}]") << "decoding";
        // Stricter than for a null item: an object among the items has to have an id, and one
        // without it fails the whole list.
        QTest::newRow("template without id")
            << "listPrintTemplates"
            << "/me/print-templates" << QByteArray("{\"items\":[{\"name\":\"x\"}]}") << "decoding";
        QTest::newRow("shares as an array") << "listShares"
                                            << "/shares" << QByteArray("[]") << "decoding";
        // An overlay that is not an object counts as absent and gives the defaults. In the row
        // after it the overlay is an object but one member is wrong, and that fails.
        QTest::newRow("preferences with a text overlay")
            << "getPrintPrefs"
            << "/me/print-prefs" << QByteArray("{\"overlay\":\"x\"}") << "prefs:none/2/1";
        QTest::newRow("preferences with a wrong overlay member")
            << "getPrintPrefs"
            << "/me/print-prefs" << QByteArray("{\"overlay\":{\"night_ledger\":3}}") << "decoding";
        // Counts have to be whole numbers as written; 2.0 is refused although its value is 2.
        QTest::newRow("photos with a fraction")
            << "getPrintPrefs"
            << "/me/print-prefs" << QByteArray("{\"overlay\":{\"reef_folio\":{\"photos\":2.0}}}")
            << "decoding";
    }
    void answersOfAnotherShape() {
        QFETCH(QString, op);
        QFETCH(QString, path);
        QFETCH(QByteArray, answer);
        QFETCH(QString, result);
        ApiFixture f;
        signIn(f);
        f.fake.route("GET", path, FakeReply::json(200, answer));
        QCOMPARE(shareOutcome(*f.api, op), result);
    }

    // The answer to a share may name newly reached milestones. These go to the celebration slot,
    // beside the count that the caller receives.
    void sharesOfferNewMilestones() {
        ApiFixture f;
        signIn(f);
        QList<MilestoneUnlock> offered;
        // The slot is filled under this object's address and has to be emptied with the same one.
        // The callback writes into a local list, so it must be gone before the list is.
        CelebrationSlot::fill(this, [&](const QList<MilestoneUnlock> &unlocks) { offered << unlocks; });
        f.fake.route("POST", "/shares",
                     FakeReply::json(200, "{\"granted\":1,\"newly_unlocked\":[{\"code\":\"first_share\","
                                          "\"unlocked_at\":\"2026-12-01T10:00:00Z\"}]}"));
        QCOMPARE(shareOutcome(*f.api, "createShares"), QStringLiteral("granted:1"));
        CelebrationSlot::empty(this);
        QCOMPARE(offered.size(), 1);
        QCOMPARE(offered.first().code, QStringLiteral("first_share"));
    }

    // The mark is forgiving even when no answer comes at all, not only after the 500 in
    // requests_data.
    void sharedMarkSurvivesAnUnreachableService() {
        ApiFixture f;
        signIn(f);
        f.fake.setReachable(false);
        QCOMPARE(shareOutcome(*f.api, "markStoryCardShared"), QStringLiteral("ok"));
        // Shows that the service really is out of reach. It also marks the limit of the lenient
        // preferences: a refusal gives the defaults, but a lost connection is reported.
        QCOMPARE(shareOutcome(*f.api, "getPrintPrefs"), QStringLiteral("transport"));
    }

private:
    // The language that was bound before this class ran, held from initTestCase() until
    // cleanupTestCase().
    QString m_language;
};

PELARVINDE_TEST(ShareEndpointsTest)
#include "tst_shareendpoints.moc"
