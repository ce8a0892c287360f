// The story card of a dive: its public link with what the link shows (the name, the
// buddies, the number, the depth profile and the card's kind), the count of shares the
// application reported, and the public page the link opens.
#include "accounts.h"
#include "dives.h"
#include "fields.h"
#include "router.h"
#include "service.h"
#include "store.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

namespace localservice {

namespace {

// Both the kinds a PUT accepts and the values stored in card_kind. storyPage compares with
// "profile" by its text, so renaming a kind means changing it there and in the stored rows too.
const QStringList storyKinds{QStringLiteral("story"), QStringLiteral("profile")};
const QStringList storyLocales{QStringLiteral("nl"), QStringLiteral("en"), QStringLiteral("de"), QStringLiteral("fr"),
                               QStringLiteral("es")};
constexpr int storyMaxDepthPoints = 400;

// The path has to agree with the /story/{token} route that addStoryRoutes registers for storyPage.
QString storyLinkUrl(const Request &request, const QString &token) {
    return Service::baseUrl(request) + QStringLiteral("/story/") + token;
}

// The link's state as the application reads it; a dive without a link has one switched off.
Json storyLinkJson(Call &c, const QString &diveId) {
    const auto row = c.service.store().row(
        QStringLiteral("SELECT token, show_name, show_buddies, show_number, show_profile, card_kind"
                       " FROM story_card_links WHERE dive_id = ?"),
        {diveId});
    Json out = {{"dive_id", diveId.toStdString()}, {"active", row.has_value()}};
    // These fallbacks repeat the defaults in putStoryLink, so a dive without a link reads the same
    // as one whose link was made with an empty object. Change them in both places.
    out["show_name"] = row ? (*row)[1].toBool() : true;
    out["show_buddies"] = row ? (*row)[2].toBool() : false;
    out["show_number"] = row ? (*row)[3].toBool() : true;
    out["show_profile"] = row ? (*row)[4].toBool() : false;
    out["card_kind"] = row ? (*row)[5].toString().toStdString() : std::string("story");
    // Without a row there is no token to build an address from, so the key is left out and the
    // reader has to go by "active".
    if (row) out["url"] = storyLinkUrl(c.request, (*row)[0].toString()).toStdString();
    return out;
}

// Only the owner makes a card of a dive: a buddy's shared dive answers 404, as one unknown.
QString ownStoryDive(Call &c) {
    const QString diveId = c.param("dive");
    // The statements on the link and share tables below filter by dive_id alone. This check is
    // what ties them to the caller, so each handler for a dive calls it before it touches those
    // tables.
    requireOwn(c.service, "dives", diveId, c.userId);
    return diveId;
}

Reply getStoryLink(Call &c) {
    const QString diveId = ownStoryDive(c);
    return Reply::json(200, storyLinkJson(c, diveId));
}

// Copies the points into a new array that holds nothing but t and d, so other keys a client sends
// are not stored. An absent profile gives an empty array, which storyProfileSvg later draws as
// nothing.
Json checkedDepthProfile(const Fields &f) {
    Json out = Json::array();
    const Json *points = f.optArray("depth_profile", storyMaxDepthPoints);
    if (!points) return out;
    for (const Json &point : *points) {
        if (!point.is_object()) f.refuse("depth_profile", "must hold objects of t and d");
        const Fields p(point);
        const auto t = p.optInteger("t", 0, longestDiveS);
        const auto d = p.optNumber("d", 0, 400);
        // Zero is a valid time and a valid depth; the test is for a missing value, since both are
        // optionals.
        if (!t || !d) f.refuse("depth_profile", "must hold objects of t and d");
        // Depth is kept to one decimal: 18.26 becomes 182.6, rounds to 183 and is stored as 18.3.
        out.push_back({{"t", *t}, {"d", std::round(*d * 10.0) / 10.0}});
    }
    return out;
}

Reply putStoryLink(Call &c) {
    const QString diveId = ownStoryDive(c);
    const Json body = c.body();
    const Fields f(body);
    // A PUT replaces the whole state. A flag that is left out goes back to its default rather than
    // keeping what the row held, and a left out depth profile empties the stored one.
    const bool showName = f.optFlag("show_name").value_or(true);
    const bool showBuddies = f.optFlag("show_buddies").value_or(false);
    const bool showNumber = f.optFlag("show_number").value_or(true);
    const bool showProfile = f.optFlag("show_profile").value_or(false);
    const QString kind = f.optWord("card_kind", storyKinds).value_or(QStringLiteral("story"));
    const QString locale = f.optWord("locale", storyLocales).value_or(QStringLiteral("nl"));
    const Json depth = checkedDepthProfile(f);
    Store &db = c.service.store();
    db.write([&] {
        // The old token is read in the same transaction as the insert, so a link that exists keeps
        // its address when its settings change. The conflict branch leaves token, user_id and
        // created_at alone as well. Without this lookup the fresh token would simply be dropped on
        // an update, as the branch does not set it.
        const auto old = db.row(QStringLiteral("SELECT token FROM story_card_links WHERE dive_id = ?"), {diveId});
        const QString token = old ? (*old)[0].toString() : randomToken(18);
        const qint64 now = Service::now();
        db.exec(QStringLiteral("INSERT INTO story_card_links (dive_id, user_id, token, show_name, show_buddies,"
                               " show_number, show_profile, card_kind, depth_profile, locale, created_at, updated_at)"
                               " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT(dive_id) DO UPDATE SET"
                               " show_name = excluded.show_name, show_buddies = excluded.show_buddies,"
                               " show_number = excluded.show_number, show_profile = excluded.show_profile,"
                               " card_kind = excluded.card_kind, depth_profile = excluded.depth_profile,"
                               " locale = excluded.locale, updated_at = excluded.updated_at"),
                {diveId, c.userId, token, showName, showBuddies, showNumber, showProfile, kind,
                 QString::fromStdString(depth.dump()), locale, now, now});
    });
    return Reply::json(200, storyLinkJson(c, diveId));
}

// Withdrawn for good: a link made later gets an address of its own.
Reply deleteStoryLink(Call &c) {
    const QString diveId = ownStoryDive(c);
    c.service.store().write([&] {
        // Deleting a link that does not exist matches no row and still answers 204, so a repeated
        // request is harmless. The share count lives in its own table and is not touched by this
        // statement.
        c.service.store().exec(QStringLiteral("DELETE FROM story_card_links WHERE dive_id = ?"), {diveId});
    });
    return Reply::empty(204);
}

Reply markStoryShared(Call &c) {
    const QString diveId = ownStoryDive(c);
    c.service.store().write([&] {
        // The first report inserts a count of 1 and later ones add to it inside the statement, so
        // no earlier read is needed. It does not ask for a link to exist.
        c.service.store().exec(QStringLiteral("INSERT INTO story_card_shares (dive_id, user_id, shares, last_shared_at)"
                                              " VALUES (?, ?, 1, ?) ON CONFLICT(dive_id) DO UPDATE SET"
                                              " shares = shares + 1, last_shared_at = excluded.last_shared_at"),
                               {diveId, c.userId, Service::now()});
    });
    return Reply::empty(204);
}

// A missing key, a JSON null and a value of another type all give an empty text, so callers need a
// single isEmpty test.
QString storyText(const Json &object, const char *key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// Returns nullopt instead of 0 for a missing or non-numeric value, so the page can leave a fact
// out rather than print a zero.
std::optional<double> storyNumber(const Json &object, const char *key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number()) return std::nullopt;
    return it->get<double>();
}

// The profile as a filled line, depth downwards, in a 600 × 160 box.
QString storyProfileSvg(const Json &points) {
    // A text that failed to parse arrives here as a discarded value, which is no array, and so
    // yields an empty result. One point makes no line.
    if (!points.is_array() || points.size() < 2) return {};
    double maxDepth = 0;
    qint64 first = points.front().value("t", qint64(0));
    qint64 last = points.back().value("t", qint64(0));
    for (const Json &p : points) maxDepth = std::max(maxDepth, p.value("d", 0.0));
    // The greatest depth is the divisor for y, so a profile that never leaves the surface is not
    // drawn.
    if (maxDepth <= 0) return {};
    // At least 1, so points that all share one time do not divide by zero.
    const double span = double(std::max<qint64>(last - first, 1));
    QStringList line;
    for (const Json &p : points) {
        // Time runs over the full width and the deepest point lands at 150, which leaves 10 units
        // of the box for the stroke. With t 0, 600 and 1200 and d 0, 20 and 5, the points are
        // 0.0,0.0 then 300.0,150.0 then 600.0,37.5.
        const double x = double(p.value("t", qint64(0)) - first) / span * 600.0;
        const double y = p.value("d", 0.0) / maxDepth * 150.0;
        // QString::number writes a decimal point whatever the locale; a decimal comma would be
        // read as a separator between coordinates.
        line << QString::number(x, 'f', 1) + QLatin1Char(',') + QString::number(y, 'f', 1);
    }
    const QString path = line.join(QLatin1Char(' '));
    // The fill and the stroke are separate shapes over the same points. The polygon adds 0,0 and
    // 600,0 to close along the surface, while the polyline leaves that edge without a stroke.
    return QStringLiteral("<svg viewBox=\"0 0 600 160\" width=\"100%\" role=\"img\" aria-label=\"Depth profile\">"
                          "<polygon fill=\"#14B8A633\" points=\"0,0 ") +
           path + QStringLiteral(" 600,0\"/><polyline fill=\"none\" stroke=\"#14B8A6\" stroke-width=\"2.5\""
                                 " stroke-linejoin=\"round\" stroke-linecap=\"round\" points=\"") +
           path + QStringLiteral("\"/></svg>");
}

// The public page of a link: only what its owner chose to show.
Reply storyPage(Call &c) {
    static const QRegularExpression shape(QStringLiteral("^[A-Za-z0-9_\\-]{8,128}$"));
    const QString token = c.param("token");
    // A token of another shape gets the same 404 as an unknown one, without a query. Tokens made
    // in putStoryLink have to fit this pattern or their links would not open.
    if (!shape.match(token).hasMatch()) return Reply::detail(404, QStringLiteral("Not found"));
    Store &db = c.service.store();
    const auto link = db.row(QStringLiteral("SELECT dive_id, user_id, show_name, show_buddies, show_number, show_profile,"
                                            " card_kind, depth_profile FROM story_card_links WHERE token = ?"),
                             {token});
    if (!link) return Reply::detail(404, QStringLiteral("Not found"));
    const QString diveId = (*link)[0].toString();
    const QString ownerId = (*link)[1].toString();
    // The dive is read as its owner's, with the account taken from the link row. The result holds
    // more than the link may show, so everything below picks single fields out of it.
    const Json dive = diveOf(c.service, ownerId, diveId, true, &c.request);
    QString title = storyText(dive, "site_name").trimmed();
    if (title.isEmpty()) title = QStringLiteral("Dive");
    QStringList facts;
    if (const auto depth = storyNumber(dive, "max_depth_m")) facts << QString::number(*depth, 'f', 1) + QStringLiteral(" m");
    // Rounded to whole minutes: 2730 s is 45.5 and shows as 46 min. A duration of zero is left
    // out.
    if (const auto duration = storyNumber(dive, "duration_s"); duration && *duration > 0)
        facts << QString::number(qint64(std::round(*duration / 60.0))) + QStringLiteral(" min");
    QString body;
    if ((*link)[4].toBool())
        if (const auto number = storyNumber(dive, "number"))
            body += QStringLiteral("<p><strong>#") + QString::number(qint64(*number)).rightJustified(3, QLatin1Char('0')) +
                    QStringLiteral("</strong></p>");
    // Ten characters keep the date of a text such as 2024-05-01T09:30:00 and drop the time.
    body += QStringLiteral("<p>") + storyText(dive, "started_at").left(10).toHtmlEscaped() + QStringLiteral("</p>");
    if (!facts.isEmpty()) body += QStringLiteral("<p>") + facts.join(QStringLiteral(" · ")).toHtmlEscaped() + QStringLiteral("</p>");
    // The card kind "profile" draws the line even when show_profile is off.
    const bool profile = (*link)[5].toBool() || (*link)[6].toString() == QLatin1String("profile");
    // The last argument turns parse exceptions off, so an unreadable text costs the drawing and
    // not the page.
    if (profile) body += storyProfileSvg(Json::parse((*link)[7].toString().toStdString(), nullptr, false));
    if ((*link)[2].toBool()) {
        const auto user = db.row(QStringLiteral("SELECT first_name, last_name, display_name FROM users WHERE id = ?"), {ownerId});
        QString name;
        if (user) {
            // The outer trim removes the space that join leaves when one of the two names is
            // empty. With both empty the display name takes over, and with that empty too the line
            // is dropped.
            name = QStringList{(*user)[0].toString().trimmed(), (*user)[1].toString().trimmed()}.join(QLatin1Char(' ')).trimmed();
            if (name.isEmpty()) name = (*user)[2].toString().trimmed();
        }
        if (!name.isEmpty()) body += QStringLiteral("<p>") + name.toHtmlEscaped() + QStringLiteral("</p>");
    }
    if ((*link)[3].toBool()) {
        QStringList buddies;
        if (const auto it = dive.find("buddy_names"); it != dive.end() && it->is_array())
            for (const Json &name : *it)
                if (name.is_string() && !QString::fromStdString(name.get<std::string>()).trimmed().isEmpty())
                    buddies << QString::fromStdString(name.get<std::string>()).trimmed();
        if (!buddies.isEmpty()) body += QStringLiteral("<p>") + buddies.join(QStringLiteral(" · ")).toHtmlEscaped() + QStringLiteral("</p>");
    }
    // The body goes in as markup, unescaped. Texts from the dive and the user are escaped where
    // they are appended above, and anything added to the body later must be as well.
    const QByteArray page =
        (QStringLiteral("<!doctype html><html><head><meta charset=\"utf-8\">"
                        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"><title>") +
         title.toHtmlEscaped() +
         QStringLiteral("</title><style>body{font-family:sans-serif;max-width:40em;margin:2em auto;padding:0 1em;"
                        "background:#0B1C2C;color:#E8F1F8;line-height:1.5}h1{color:#fff}</style></head><body><h1>") +
         title.toHtmlEscaped() + QStringLiteral("</h1>") + body + QStringLiteral("<p>Pelarvinde</p></body></html>"))
            .toUtf8();
    return Reply::bytes(page, "text/html; charset=utf-8");
}

} // namespace

void addStoryRoutes(Router &r) {
    r.add("GET", QStringLiteral("/dives/{dive}/story-card-link"), getStoryLink);
    r.add("PUT", QStringLiteral("/dives/{dive}/story-card-link"), putStoryLink);
    r.add("DELETE", QStringLiteral("/dives/{dive}/story-card-link"), deleteStoryLink);
    r.add("POST", QStringLiteral("/dives/{dive}/story-card-link/shared"), markStoryShared);
    // Its visitor brings a token and no account, which is why storyPage takes the owner from the
    // link and does not read c.userId.
    r.add("GET", QStringLiteral("/story/{token}"), storyPage, {false});
}

} // namespace localservice
