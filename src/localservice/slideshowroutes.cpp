// Public slideshow links: the account makes, changes and withdraws them; anyone holding
// a link's address reads its slides, and the photos on them, without signing in.
#include "accounts.h"
#include "dives.h"
#include "fields.h"
#include "media.h"
#include "router.h"
#include "service.h"
#include "store.h"

#include <QFile>
#include <QSet>
#include <algorithm>
#include <nlohmann/json.hpp>

namespace localservice {

namespace {

// Besides bounding the stored text, this bounds the work: a slide costs one or two ownership
// queries when it is saved, and its dive is looked up again on each public reading.
constexpr int slideshowMaxSlides = 200;

// The checked form of a request, handed from slideshowReadBody to the create and update handlers.
// Its slides are rebuilt from accepted fields, so they can be stored as they stand.
struct SlideshowLinkBody {
    QString title;
    QString locale;
    Json slides = Json::array();
    // The dive ids the slideshow was made of, sorted; empty when not told.
    QString selection;
};

// Gives one text for one set of dives, whatever order they were sent in: b, a, b becomes
// ["a","b"]. createSlideshowLink compares this text for equality, so duplicates and order must go
// first. An empty list gives an empty string, not "[]", which callers read as not told.
QString slideshowSelectionText(QStringList ids) {
    ids.removeDuplicates();
    std::sort(ids.begin(), ids.end());
    Json list = Json::array();
    for (const QString &id : ids)
        list.push_back(id.toStdString());
    return ids.isEmpty() ? QString() : QString::fromStdString(list.dump());
}

// Every slide must name one of the account's dives, and a photo slide one of the
// account's media; nothing else is kept of it.
SlideshowLinkBody slideshowReadBody(Call &c) {
    const Json body = c.body();
    const Fields f(body);
    SlideshowLinkBody out;
    out.title = f.optText("title", 200).value_or(QString());
    out.locale = f.optWord("locale", {QStringLiteral("nl"), QStringLiteral("en"), QStringLiteral("de"),
                                      QStringLiteral("fr"), QStringLiteral("es")})
                     .value_or(QStringLiteral("en"));
    const Json *slides = f.optArray("slides", slideshowMaxSlides);
    // Title and locale have fallbacks, but slides do not. The loop below dereferences the pointer,
    // so it relies on refuse not returning.
    if (!slides) f.refuse("slides", "is required");
    Store &db = c.service.store();
    for (const Json &slide : *slides) {
        if (!slide.is_object()) f.refuse("slides", "must hold objects");
        const Fields s(slide);
        const QString kind = s.optWord("kind", {QStringLiteral("photo"), QStringLiteral("globe")})
                                 .value_or(QString());
        if (kind.isEmpty()) f.refuse("slides", "need a kind of photo or globe");
        const QString dive = s.text("dive_id", 100);
        // The query asks for id and owner together, so a dive that does not exist and one of
        // another account get the same answer.
        if (!db.value(QStringLiteral("SELECT COUNT(*) FROM dives WHERE id = ? AND user_id = ?"), {dive, c.userId}).toInt())
            throw HttpError(422, QStringLiteral("slides"), QStringLiteral("A slide names a dive that is not yours"));
        // Built afresh instead of copied from the request, so unknown keys are dropped and the
        // public handlers read back a known shape.
        Json kept = {{"kind", kind.toStdString()}, {"dive_id", dive.toStdString()}};
        // A media id sent with a globe slide is ignored. This matters because publicSlideshowPhoto
        // serves whatever media ids the stored slides hold.
        if (kind == QLatin1String("photo")) {
            const QString media = s.text("media_id", 100);
            if (!db.value(QStringLiteral("SELECT COUNT(*) FROM media WHERE id = ? AND user_id = ?"), {media, c.userId})
                     .toInt())
                throw HttpError(422, QStringLiteral("slides"), QStringLiteral("A slide names a photo that is not yours"));
            kept["media_id"] = media.toStdString();
        }
        // Kept as sent, without a lookup. The name and coordinates shown to viewers come from the
        // dive's own site, not from this id.
        if (const auto site = s.optText("site_id", 100)) kept["site_id"] = site->toStdString();
        out.slides.push_back(std::move(kept));
    }
    out.selection = slideshowSelectionText(f.optTextList("selection", 500).value_or(QStringList()));
    return out;
}

// Reads the row by position, so it must be given the columns of slideshowLinkColumns in that
// order. Parsing runs without exceptions: text that is not valid JSON yields a value that is no
// array, and so a count of 0 or an empty selection.
Json slideshowLinkJson(const Row &r) {
    // id, url, title, slides, selection
    Json out = {{"active", true},
                {"id", r[0].toString().toStdString()},
                {"url", r[1].toString().toStdString()},
                {"title", r[2].toString().toStdString()}};
    const Json slides = Json::parse(r[3].toString().toStdString(), nullptr, false);
    out["slide_count"] = slides.is_array() ? slides.size() : 0;
    const Json selection = Json::parse(r[4].toString().toStdString(), nullptr, false);
    out["selection"] = selection.is_array() ? selection : Json::array();
    return out;
}

// Changing the order here means changing the indexes in slideshowLinkJson as well.
const char *slideshowLinkColumns = "id, url, title, slides, selection";

// Reads a link of the signed-in account, or ends in notFound, whether the id is unknown or belongs
// to someone else. Update and delete also call it just for that check.
Row slideshowOwnLink(Call &c, const QString &id) {
    const auto r = c.service.store().row(QStringLiteral("SELECT %1 FROM slideshow_links WHERE id = ? AND user_id = ?")
                                             .arg(QLatin1String(slideshowLinkColumns)),
                                         {id, c.userId});
    if (!r) notFound();
    return *r;
}

Reply listSlideshowLinks(Call &c) {
    Json items = Json::array();
    for (const Row &r : c.service.store().rows(
             QStringLiteral("SELECT %1 FROM slideshow_links WHERE user_id = ? ORDER BY updated_at DESC, created_at DESC")
                 .arg(QLatin1String(slideshowLinkColumns)),
             {c.userId}))
        items.push_back(slideshowLinkJson(r));
    return Reply::json(200, Json{{"items", items}});
}

// Overwrites title, locale and slides but leaves url and created_at alone, so an address already
// shared goes on working. An empty selection turns into NULL in NULLIF, and COALESCE then keeps
// the stored one: a change that does not tell the dives does not erase them.
void slideshowStore(Call &c, const QString &id, const SlideshowLinkBody &body) {
    c.service.store().exec(QStringLiteral("UPDATE slideshow_links SET title = ?, locale = ?, slides = ?,"
                                          " selection = COALESCE(NULLIF(?, ''), selection), updated_at = ?"
                                          " WHERE id = ? AND user_id = ?"),
                           {body.title, body.locale, QString::fromStdString(body.slides.dump()), body.selection,
                            Service::now(), id, c.userId});
}

// One link per selection: making it again changes the link already there.
Reply createSlideshowLink(Call &c) {
    const SlideshowLinkBody body = slideshowReadBody(c);
    Store &db = c.service.store();
    QString id;
    // Without a selection there is nothing to match on, so such a request makes a new link each
    // time.
    if (!body.selection.isEmpty())
        id = db.value(QStringLiteral("SELECT id FROM slideshow_links WHERE user_id = ? AND selection = ?"),
                      {c.userId, body.selection})
                 .toString();
    if (id.isEmpty()) {
        id = newId();
        // The whole address is stored and the token has no column of its own; slideshowByToken
        // finds the row by the end of this text.
        const QString url = Service::baseUrl(c.request) + QStringLiteral("/slideshows/") + randomToken(24);
        const qint64 now = Service::now();
        // A selection not told is stored as "[]". slideshowSelectionText never returns that text,
        // so the lookup above cannot match such a row by accident.
        db.exec(QStringLiteral("INSERT INTO slideshow_links (id, user_id, url, title, locale, slides, selection,"
                               " created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {id, c.userId, url, body.title, body.locale, QString::fromStdString(body.slides.dump()),
                 body.selection.isEmpty() ? QStringLiteral("[]") : body.selection, now, now});
    } else {
        slideshowStore(c, id, body);
    }
    // Read back from the database so that the answer shows what is stored, including the address
    // of a link that was already there.
    return Reply::json(200, slideshowLinkJson(slideshowOwnLink(c, id)));
}

Reply updateSlideshowLink(Call &c) {
    const QString id = c.param("link");
    // Checked before the body is read, so a link that is not the account's gives not found even
    // when the body is invalid too.
    slideshowOwnLink(c, id);
    const SlideshowLinkBody body = slideshowReadBody(c);
    slideshowStore(c, id, body);
    return Reply::json(200, slideshowLinkJson(slideshowOwnLink(c, id)));
}

Reply deleteSlideshowLink(Call &c) {
    const QString id = c.param("link");
    // Without this check, deleting an unknown link would also answer 204, since the DELETE would
    // simply touch no rows.
    slideshowOwnLink(c, id);
    c.service.store().exec(QStringLiteral("DELETE FROM slideshow_links WHERE id = ? AND user_id = ?"), {id, c.userId});
    return Reply::empty(204);
}

// Finds a link by the end of its stored address; the row holds user_id, title, locale and slides,
// in that order. With an address of 40 characters and a suffix of 15, substr starts at 26 and
// takes the last 15. Plain equality is used, so a % or _ in the token has no special meaning.
std::optional<Row> slideshowByToken(Call &c) {
    const QString token = c.param("token");
    if (token.isEmpty() || token.size() > 100) return std::nullopt;
    // The path before the token makes the whole token count: "bc" does not find an address ending
    // in "/slideshows/abc".
    const QString suffix = QStringLiteral("/slideshows/") + token;
    return c.service.store().row(
        QStringLiteral("SELECT user_id, title, locale, slides FROM slideshow_links"
                       " WHERE length(url) >= length(?) AND substr(url, length(url) - length(?) + 1) = ?"),
        {suffix, suffix, suffix});
}

// The slides as a viewer needs them, read now: a dive or photo deleted since drops out.
Reply publicSlideshow(Call &c) {
    const auto link = slideshowByToken(c);
    if (!link) notFound();
    // Nobody need be signed in here, so the link's owner takes the place of c.userId in the
    // queries below.
    const QString owner = (*link)[0].toString();
    const QString base = Service::baseUrl(c.request) + QStringLiteral("/slideshows/") + c.param("token");
    const Json stored = Json::parse((*link)[3].toString().toStdString(), nullptr, false);
    Json slides = Json::array();
    Store &db = c.service.store();
    for (const Json &slide : stored.is_array() ? stored : Json::array()) {
        const QString dive = QString::fromStdString(slide.value("dive_id", std::string()));
        // The second column is a fixed NULL that nothing reads, but it counts in the indexes
        // below. The LEFT JOIN keeps dives without a site, whose name and coordinates are then
        // NULL.
        const auto d = db.row(
            QStringLiteral("SELECT d.started_at, NULL,"
                           " json_extract(d.doc, '$.max_depth_m'), json_extract(d.doc, '$.duration_s'),"
                           " s.name, s.latitude, s.longitude FROM dives d"
                           " LEFT JOIN sites s ON s.id = d.site_id WHERE d.id = ? AND d.user_id = ?"),
            {dive, owner});
        if (!d) continue;
        Json out = {{"kind", slide.value("kind", std::string("photo"))},
                    {"dive_id", dive.toStdString()},
                    {"started_at", instantJson((*d)[0].toLongLong())}};
        out["number"] = diveNumberAt(c.service, owner, (*d)[0].toLongLong(), dive);
        if (!(*d)[2].isNull()) out["max_depth_m"] = (*d)[2].toDouble();
        if (!(*d)[3].isNull()) out["duration_s"] = (*d)[3].toLongLong();
        if (!(*d)[4].isNull()) out["site_name"] = (*d)[4].toString().toStdString();
        if (slide.contains("site_id")) out["site_id"] = slide["site_id"];
        // Coordinates go out only for a globe slide, and only as a pair.
        if (out["kind"] == "globe" && !(*d)[5].isNull() && !(*d)[6].isNull()) {
            out["site_latitude"] = (*d)[5].toDouble();
            out["site_longitude"] = (*d)[6].toDouble();
        }
        if (slide.contains("media_id")) {
            const QString media = QString::fromStdString(slide.value("media_id", std::string()));
            // A missing photo skips the whole slide, not just its picture, because the slide is
            // appended only at the end of the loop.
            if (!db.value(QStringLiteral("SELECT COUNT(*) FROM media WHERE id = ? AND user_id = ?"), {media, owner}).toInt())
                continue;
            out["media_id"] = media.toStdString();
            out["photo_url"] = (base + QStringLiteral("/photos/") + media).toStdString();
        }
        slides.push_back(std::move(out));
    }
    return Reply::json(200, Json{{"title", (*link)[1].toString().toStdString()},
                                 {"locale", (*link)[2].toString().toStdString()},
                                 {"slides", slides}});
}

// Only the photos the link shows, never another of the owner's media.
Reply publicSlideshowPhoto(Call &c) {
    const auto link = slideshowByToken(c);
    if (!link) notFound();
    const QString media = c.param("media");
    const Json stored = Json::parse((*link)[3].toString().toStdString(), nullptr, false);
    bool shown = false;
    // The id in the address must occur in the stored slides. The ownership query below would by
    // itself accept any media of the owner.
    for (const Json &slide : stored.is_array() ? stored : Json::array())
        if (slide.is_object() && slide.value("media_id", std::string()) == media.toStdString()) shown = true;
    if (!shown) notFound();
    const auto row = c.service.store().row(QStringLiteral("SELECT content_type FROM media WHERE id = ? AND user_id = ?"),
                                           {media, (*link)[0].toString()});
    if (!row) notFound();
    // The card rendition is preferred and is sent as JPEG. Only when it cannot be opened is the
    // original sent, with the content type from the database.
    QFile card(mediaPath(c.service, media, QStringLiteral("card")));
    if (card.open(QIODevice::ReadOnly)) return Reply::bytes(card.readAll(), "image/jpeg");
    QFile original(mediaPath(c.service, media));
    if (!original.open(QIODevice::ReadOnly)) notFound();
    return Reply::bytes(original.readAll(), (*row)[0].toString().toLatin1());
}

} // namespace

void addSlideshowRoutes(Router &r) {
    r.add("GET", QStringLiteral("/me/slideshow-links"), listSlideshowLinks);
    r.add("POST", QStringLiteral("/me/slideshow-links"), createSlideshowLink, {true, 256 * 1024});
    r.add("PUT", QStringLiteral("/me/slideshow-links/{link}"), updateSlideshowLink, {true, 256 * 1024});
    r.add("DELETE", QStringLiteral("/me/slideshow-links/{link}"), deleteSlideshowLink);
    // The handlers of these last two routes do not use c.userId; the token decides what they may
    // read.
    r.add("GET", QStringLiteral("/slideshows/{token}"), publicSlideshow, {false});
    r.add("GET", QStringLiteral("/slideshows/{token}/photos/{media}"), publicSlideshowPhoto, {false});
}

} // namespace localservice
