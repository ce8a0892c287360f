/*
 * Fills a data folder with a demo diver's logbook and a linked second account, and returns the
 * details to sign in with. seedDemo looks for a saved account file whose email still has a user
 * and reuses its password; otherwise it builds a new user with sites, buddies, dives, profiles and
 * photos from the tables below, then saves the file. Both paths end in the same chain of ensure
 * steps, and each step looks in the database for what it made earlier before it writes. Their
 * order matters: the second account comes first, its dives exist before they are shared, and trips
 * exist before the steps that look for dives by trip.
 */
#include "seeddemo.h"

#include "notices.h"

#include "accounts.h"
#include "dives.h"
#include "milestones.h"
#include "fields.h"
#include "media.h"
#include "service.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTimeZone>
#include <cmath>
#include <nlohmann/json.hpp>

namespace localservice {

namespace {

// Both addresses are lookup keys: the ensure steps find the two accounts by them, so a changed
// address no longer matches an account in a folder seeded earlier.
const QString demoEmail = QStringLiteral("demo@pelarvinde.local");
const QString demoBuddyEmail = QStringLiteral("lotte@pelarvinde.local");

// One row of the site table. The text fields go into the sites table as they stand, while temp is
// used only for the dives made there.
struct DemoSite {
    const char *name;
    const char *country;
    const char *region;
    const char *water;
    double lat;
    double lon;
    // Surface water in degrees Celsius, the start for a dive's water_temp_c and for the
    // temperatures in its profile.
    double temp;
};

// The position in this table is what trips refers to, and siteIds in seedDemo is built in the same
// order. Inserting or moving a row shifts the sites of the trips, so add new ones at the end.
// ensureDemoSitePage finds two of them by exact name, and ensureDemoHorizon picks the 'BQ' ones by
// country.
const DemoSite sites[] = {
    {"Zeelandbrug", "NL", "Zeeland", "salt", 51.6237, 3.9027, 14},
    {"Den Osse", "NL", "Zeeland", "salt", 51.7347, 3.8791, 15},
    {"Vinkeveense Plassen", "NL", "Utrecht", "fresh", 52.2117, 4.9442, 17},
    {"Shark Reef, Ras Mohammed", "EG", "South Sinai", "salt", 27.7323, 34.2550, 25},
    {"SS Thistlegorm", "EG", "Red Sea", "salt", 27.8136, 33.9206, 24},
    {"Blue Hole, Dahab", "EG", "South Sinai", "salt", 28.5722, 34.5369, 25},
    {"1000 Steps", "BQ", "Bonaire", "salt", 12.2192, -68.3364, 28},
    {"Salt Pier", "BQ", "Bonaire", "salt", 12.0860, -68.2820, 28},
    {"USAT Liberty, Tulamben", "ID", "Bali", "salt", -8.2760, 115.5930, 28},
    {"Manta Point, Nusa Penida", "ID", "Bali", "salt", -8.7955, 115.5270, 24},
    {"Playa Chica", "ES", "Lanzarote", "salt", 28.9225, -13.6719, 20},
    {"Blue Hole, Gozo", "MT", "Gozo", "salt", 36.0539, 14.1893, 21},
};

// 'Lotte Bakker' must keep this spelling: ensureDemoBuddy looks for a card of that name to link to
// the second account, and makes an extra card when it finds none.
const char *buddies[] = {"Jonas de Vries", "Lotte Bakker", "Samir El Amrani", "Inge Jansen", "Tomás Ruiz"};

// Trips of the three years: which sites, in which month, how many dives.
struct Trip {
    int monthsAgo;
    // Positions in sites, visited in turn: with {3, 4, 5} and 8 dives the order is 3, 4, 5, 3, 4,
    // 5, 3, 4.
    QList<int> siteIndexes;
    int dives;
};

// Listed oldest first, 60 dives in all, and far enough apart that no two trips overlap, so dive
// numbers rise with time. ensureDemoTrips and ensureDemoCatalog count back from the newest dive
// and rely on the last two rows: 9 dives in the Red Sea, and before those 4 in Zeeland.
const Trip trips[] = {
    {35, {0, 1}, 4}, {33, {3, 4, 5}, 8}, {29, {2}, 3},  {26, {6, 7}, 8}, {22, {0, 1, 2}, 5},
    {18, {10}, 6},   {14, {8, 9}, 8},    {10, {11}, 5}, {6, {0, 1}, 4},  {2, {3, 5}, 9},
};

// Paints an underwater scene and returns it as JPEG bytes. The variant shifts the colour of the
// water, and rng places the rocks and fish, so callers pass different variants to keep pictures
// apart. Both hues stay below 360 up to variant 42, where the upper one is 190 + 168 = 358.
QByteArray demoPicture(QRandomGenerator &rng, int variant) {
    // A new QImage has undefined pixels; the gradient fill below covers the whole of it before
    // anything else is drawn.
    QImage image(1200, 800, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient water(0, 0, 0, 800);
    water.setColorAt(0, QColor::fromHsv(190 + variant * 4, 160, 230));
    water.setColorAt(1, QColor::fromHsv(215 + variant * 3, 220, 60));
    p.fillRect(image.rect(), water);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Sand and rocks, then a school of fish.
    p.setBrush(QColor(194, 178, 128));
    // Wider and taller than the picture, so only the top of the ellipse shows, as a gently curved
    // sea floor that starts at y = 650.
    p.drawEllipse(QRectF(-200, 650, 1600, 400));
    for (int i = 0; i < 6; ++i) {
        p.setBrush(QColor::fromHsv(20 + int(rng.bounded(40)), 90, 90 + int(rng.bounded(60))));
        // The tops lie between y = 600 and 719, so rocks straddle the edge of the sand instead of
        // floating in the water.
        p.drawEllipse(
            QRectF(rng.bounded(1100), 600 + rng.bounded(120), 80 + rng.bounded(160), 60 + rng.bounded(80)));
    }
    // Drawn once, outside the loop, so that the whole school has one colour.
    const QColor fish = QColor::fromHsv(int(rng.bounded(360)), 200, 250);
    for (int i = 0; i < 14; ++i) {
        // The ranges keep the fish inside the picture and above the sand: the lowest body ends at
        // about y = 556.
        const double x = 200 + rng.bounded(800.0);
        const double y = 150 + rng.bounded(380.0);
        p.setBrush(fish);
        p.drawEllipse(QRectF(x, y, 60, 26));
        QPolygonF tail;
        // A triangle behind the body with its tip on the body's left end: for a fish at (300, 200)
        // the corners are (300, 213), (278, 200) and (278, 226).
        tail << QPointF(x, y + 13) << QPointF(x - 22, y) << QPointF(x - 22, y + 26);
        p.drawPolygon(tail);
    }
    // The painter must let go of the image before it is saved; ending it here finishes the drawing
    // while the image is still in scope.
    p.end();
    QByteArray bytes;
    // The buffer writes straight into bytes, which is why bytes has to outlive it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes;
}

// Builds a depth and temperature sample for every 10 seconds, in five parts: descent, a wavy
// bottom part, ascent to 5 m, a stop there, and the last 40 seconds to the surface. A dive of 2100
// s gives 211 points, from t = 0 up to and including t = 2100. The shape needs a dive well over
// 450 s, or the parts run into each other; seedDemo passes at least 2100.
Json demoProfile(QRandomGenerator &rng, qint64 durationS, double maxDepth, double temp) {
    Json points = Json::array();
    const qint64 descent = 90;
    // The last 240 seconds are the stop and the final ascent. For 2100 s the stop starts at 1860,
    // so the climb towards it runs from 1740 and the surface is approached from 2060.
    const qint64 stopStart = durationS - 240;
    for (qint64 t = 0; t <= durationS; t += 10) {
        double d;
        if (t < descent)
            d = maxDepth * double(t) / descent;
        else if (t < stopStart - 120)
            d = maxDepth * (0.72 + 0.28 * std::cos(double(t) / 300.0)) + rng.bounded(0.6);
        else if (t < stopStart)
            d = 5 + (maxDepth * 0.72 - 5) * double(stopStart - t) / 120.0;
        else if (t < durationS - 40)
            d = 5 + rng.bounded(0.4);
        else
            d = 5.0 * double(durationS - t) / 40.0;
        // Clamped at the surface and rounded to one decimal. The temperature below uses this
        // rounded depth.
        d = std::round(std::max(0.0, d) * 10.0) / 10.0;
        // The water cools by 0.08 degrees for each metre: with 25 at the surface, a sample at 20 m
        // reads 23.4.
        points.push_back({{"t", t}, {"d", d}, {"c", std::round((temp - d * 0.08) * 10.0) / 10.0}});
    }
    return points;
}

// A second account, Lotte's, linked to the demo account's card of her, with a few of the
// demo's dives shared with her; made once, also for a data folder seeded before it existed.
void ensureDemoBuddy(Service &s, const QString &password) {
    // The user row of the second account is the sign that this step was done, so when it exists
    // none of the rows below are made or repaired.
    Store &db = s.store();
    if (db.row(QStringLiteral("SELECT 1 FROM users WHERE email = ?"), {demoBuddyEmail})) return;
    const QVariant demoId = db.value(QStringLiteral("SELECT id FROM users WHERE email = ?"), {demoEmail});
    // Without the demo account there is nothing to link to, and nothing has been written yet.
    if (demoId.isNull() || !demoId.isValid()) return;
    // Builds both sides of the connection: a card of Lotte with the demo diver, a card of the demo
    // diver with Lotte, and one accepted link that names both cards.
    db.write([&] {
        const QString lotte = createUser(s, demoBuddyEmail, password, true);
        db.exec(QStringLiteral("UPDATE users SET first_name = 'Lotte', last_name = 'Bakker' WHERE id = ?"), {lotte});
        // Takes the card seedDemo made from the buddies table, which the dives already refer to by
        // id. Cards that are linked to some account are left alone.
        QVariant card = db.value(QStringLiteral("SELECT id FROM buddies WHERE user_id = ? AND name = 'Lotte Bakker'"
                                                " AND linked_user_id IS NULL"),
                                 {demoId});
        if (card.isNull() || !card.isValid()) {
            card = newId();
            db.exec(QStringLiteral("INSERT INTO buddies (id, user_id, name, fields, created_at) VALUES (?, ?,"
                                   " 'Lotte Bakker', '{}', ?)"),
                    {card, demoId, Service::now()});
        }
        // Replaces the whole fields value, so anything else on the reused card is dropped. Seeded
        // cards hold only '{}' at this point.
        db.exec(QStringLiteral("UPDATE buddies SET linked_user_id = ?, fields = ? WHERE id = ?"),
                {lotte, QStringLiteral("{\"email\":\"%1\"}").arg(demoBuddyEmail), card});
        // The card for the opposite direction, owned by Lotte and pointing at the demo account.
        // Its id is kept for peer_buddy_id in the link.
        const QString back = newId();
        db.exec(QStringLiteral("INSERT INTO buddies (id, user_id, name, fields, linked_user_id, created_at)"
                               " VALUES (?, ?, 'Mara Visser', ?, ?, ?)"),
                {back, lotte, QStringLiteral("{\"email\":\"%1\"}").arg(demoEmail), demoId, Service::now()});
        // ensureDemoChat looks for exactly this accepted row and hangs its messages on it, so
        // without it no chat is made.
        db.exec(QStringLiteral("INSERT INTO buddy_links (id, from_user, to_email, to_user, buddy_id, peer_buddy_id,"
                               " status, created_at) VALUES (?, ?, ?, ?, ?, ?, 'accepted', ?)"),
                {newId(), demoId, demoBuddyEmail, lotte, card, back, Service::now()});
        for (const Row &r : db.rows(QStringLiteral("SELECT id FROM dives WHERE user_id = ? ORDER BY started_at DESC"
                                                   " LIMIT 2"),
                                    {demoId}))
            db.exec(QStringLiteral("INSERT OR IGNORE INTO shares (owner_id, grantee_id, kind, target_id, created_at)"
                                   " VALUES (?, ?, 'dive', ?, ?)"),
                    {demoId, lotte, r[0], Service::now()});
        // The link and the shares were made elsewhere before too: no celebration for them.
        markMilestonesTold(s, demoId.toString());
        markMilestonesTold(s, lotte);
    });
}

// A short chat between the two demo accounts and a few unread notices from Lotte; made
// once, also for a data folder seeded before chats existed.
// Lotte's seeded notices still waiting keep the words they are made of, so that they read
// in the demo account's language of the moment, also in a data folder seeded before.
void rewordDemoNotices(Service &s, const QVariant &demoId, const QVariant &lotte) {
    // The search key differs for each kind because the payloads differ: ensureDemoChat puts
    // peer_user_id in the chat notice, but only dive_id and peer_name in the heart notice. A
    // change to those payloads has to be matched here.
    NoticeWording chat;
    chat.title = NoticeWords::ChatFrom;
    chat.name = QStringLiteral("Lotte Bakker");
    keepNoticeWording(s, demoId.toString(), QStringLiteral("chat"), "peer_user_id", lotte.toString(), chat);
    // Copied from chat to keep the same name; only the title is another one.
    NoticeWording heart = chat;
    heart.title = NoticeWords::DiveHeart;
    keepNoticeWording(s, demoId.toString(), QStringLiteral("dive_heart"), "peer_name", heart.name, heart);
}

// Writes three messages on the link between the two accounts, then raises a chat notice and a
// heart notice for the demo account. If the 'demo_chat' row exists, it only refreshes the wording
// of the notices. If an account or the accepted link is missing it returns without leaving the
// mark, so a later call tries again.
void ensureDemoChat(Service &s) {
    Store &db = s.store();
    const QVariant demoId = db.value(QStringLiteral("SELECT id FROM users WHERE email = ?"), {demoEmail});
    const QVariant lotte = db.value(QStringLiteral("SELECT id FROM users WHERE email = ?"), {demoBuddyEmail});
    if (demoId.toString().isEmpty() || lotte.toString().isEmpty()) return;
    if (db.row(QStringLiteral("SELECT 1 FROM service_state WHERE key = 'demo_chat'"))) {
        rewordDemoNotices(s, demoId, lotte);
        return;
    }
    const QVariant link = db.value(QStringLiteral("SELECT id FROM buddy_links WHERE status = 'accepted' AND"
                                                  " ((from_user = ? AND to_user = ?) OR (from_user = ? AND to_user = ?))"),
                                   {demoId, lotte, lotte, demoId});
    if (link.toString().isEmpty()) return;
    db.write([&] {
        const qint64 now = Service::now();
        struct Line {
            // A reference to one of the two ids of the enclosing function, which outlive the
            // lambda. It also serves to tell below who wrote the line.
            const QVariant &from;
            const char *body;
            qint64 agoMs;
        };
        // Oldest first, because the loop keeps the last line by Lotte that it meets as the text of
        // the notice.
        const Line lines[] = {
            {lotte, "Hoi Mara! Zin in een duik bij Bonaire volgend weekend?", 26 * 3'600'000LL},
            {demoId, "Zeker! Ik zag vorige keer een :manta: bij de rif-rand.", 25 * 3'600'000LL},
            {lotte, "Wauw. Ik hoop op een :murene: en een paar \xf0\x9f\x90\xa2", 3 * 3'600'000LL},
        };
        QString lastBody;
        for (const Line &line : lines) {
            // The bodies are UTF-8, including bytes written as escapes, so they must be read as
            // UTF-8 and not as Latin-1.
            const QString body = QString::fromUtf8(line.body);
            const bool fromLotte = line.from == lotte;
            // A message by Lotte from less than 4 hours ago gets a NULL read_at and so stays
            // unread; here that is the one of 3 hours ago. The others count as read one minute
            // after they were sent.
            db.exec(QStringLiteral("INSERT INTO chat_messages (id, link_id, sender_id, body, created_at, read_at)"
                                   " VALUES (?, ?, ?, ?, ?, ?)"),
                    {newId(), link, line.from, body, now - line.agoMs,
                     fromLotte && line.agoMs < 4 * 3'600'000LL ? QVariant(QMetaType(QMetaType::LongLong))
                                                                : QVariant(now - line.agoMs + 60'000)});
            if (fromLotte) lastBody = body;
        }
        // These keys are what rewordDemoNotices searches by later; peer_user_id is the one used
        // for chat.
        const Json peer = {{"link_id", link.toString().toStdString()},
                           {"peer_name", "Lotte Bakker"},
                           {"peer_user_id", lotte.toString().toStdString()}};
        const QString lotteName = QStringLiteral("Lotte Bakker");
        raiseNotice(s, demoId.toString(), QStringLiteral("chat"), NoticeWords::ChatFrom, lotteName, lastBody, peer);
        const QVariant dive = db.value(QStringLiteral("SELECT id FROM dives WHERE user_id = ? ORDER BY started_at DESC"
                                                      " LIMIT 1"),
                                       {demoId});
        if (!dive.toString().isEmpty()) {
            // The heart goes to the newest dive, the same one that ensureDemoTimeline picks, which
            // is why both inserts ignore a row that is already there.
            db.exec(QStringLiteral("INSERT OR IGNORE INTO dive_hearts (dive_id, user_id, created_at) VALUES (?, ?, ?)"),
                    {dive, lotte, now});
            raiseNotice(s, demoId.toString(), QStringLiteral("dive_heart"), NoticeWords::DiveHeart, lotteName, QString(),
                        Json{{"dive_id", dive.toString().toStdString()}, {"peer_name", "Lotte Bakker"}});
        }
        // The mark comes last, after the messages and notices it stands for.
        db.exec(QStringLiteral("INSERT INTO service_state (key, value) VALUES ('demo_chat', '1')"));
    });
}

// What makes the site page full: sightings on the dives, photos of the sites, two own sites
// copied from the catalogue, and a site of Lotte's that she shares; made once.
void ensureDemoSitePage(Service &s) {
    Store &db = s.store();
    const QVariant demoId = db.value(QStringLiteral("SELECT id FROM users WHERE email = ?"), {demoEmail});
    const QVariant lotte = db.value(QStringLiteral("SELECT id FROM users WHERE email = ?"), {demoBuddyEmail});
    if (demoId.isNull() || !demoId.isValid() || lotte.isNull() || !lotte.isValid()) return;
    // This step has no row in service_state: a demo site with copied_from set, as written by
    // copyOf below, is the sign that it was done.
    if (db.row(QStringLiteral("SELECT 1 FROM sites WHERE user_id = ? AND copied_from IS NOT NULL"), {demoId})) return;
    // A fixed seed gives the same sequence of draws in every folder. An extra draw anywhere below
    // shifts all later ones.
    QRandomGenerator rng(20'240'777);
    db.write([&] {
        // Marks one of the demo diver's sites as a copy from the catalogue. The site is found by
        // exact name, so a renamed site is left unchanged. The name is put into the JSON text as
        // it is, so it must not contain quotes or backslashes.
        const auto copyOf = [&](const char *name, const char *catalogId) {
            const QString from = QStringLiteral("{\"copied_from\":{\"kind\":\"catalog\",\"site_id\":\"%1\","
                                                "\"name\":\"%2\",\"precise\":true}}")
                                     .arg(QString::fromLatin1(catalogId), QString::fromUtf8(name));
            db.exec(QStringLiteral("UPDATE sites SET copied_from = ? WHERE user_id = ? AND name = ?"),
                    {from, demoId, QString::fromUtf8(name)});
        };
        copyOf("Zeelandbrug", "cat-zeelandbrug");
        copyOf("Blue Hole, Dahab", "cat-blue-hole-dahab");
        // Read in a fixed order, so that a drawn position means the same taxon as long as the
        // table is the same. With an empty table the loop below adds no sightings.
        const QList<Row> taxa = db.rows(QStringLiteral("SELECT id FROM taxa ORDER BY id"));
        const QList<Row> dives = db.rows(QStringLiteral("SELECT id FROM dives WHERE user_id = ?"), {demoId});
        // Gives a dive one to three sightings. The inner bound is drawn again at each test: the
        // first sighting always comes, a second in two of three cases, and after that a third in
        // one of three. The same taxon can be drawn more than once.
        for (qsizetype i = 0; i < dives.size() && !taxa.isEmpty(); ++i)
            for (int n = 0; n < 1 + int(rng.bounded(3)); ++n)
                db.exec(QStringLiteral("INSERT INTO dive_sightings (id, dive_id, taxon_id, created_at) VALUES (?, ?, ?, ?)"),
                        {newId(), dives[i][0], taxa[int(rng.bounded(int(taxa.size())))][0], Service::now()});
        // Lotte dived at Zeelandbrug too, and shares her site of Den Osse.
        const QString zeeland = newId(), osse = newId();
        // The catalogue id in copied_from ties this site to the same place as the demo diver's
        // Zeelandbrug. ensureDemoHorizon finds Lotte's dives there through that id, not through
        // the name.
        db.exec(QStringLiteral("INSERT INTO sites (id, user_id, name, country_code, region, water_type, latitude, longitude,"
                               " created_at, copied_from) VALUES (?, ?, 'Zeelandbrug', 'NL', 'Zeeland', 'salt', 51.6237,"
                               " 3.9027, ?, '{\"copied_from\":{\"kind\":\"catalog\",\"site_id\":\"cat-zeelandbrug\"}}')"),
                {zeeland, lotte, Service::now()});
        db.exec(QStringLiteral("INSERT INTO sites (id, user_id, name, country_code, region, water_type, latitude, longitude,"
                               " created_at) VALUES (?, ?, 'Den Osse (Lotte)', 'NL', 'Zeeland', 'salt', 51.7351, 3.8802, ?)"),
                {osse, lotte, Service::now()});
        db.exec(QStringLiteral("INSERT OR IGNORE INTO shares (owner_id, grantee_id, kind, target_id, created_at)"
                               " VALUES (?, ?, 'site', ?, ?)"),
                {lotte, demoId, osse, Service::now()});
        // Four dives, 20, 50, 80 and 110 days ago, taking turns between the two sites: the first
        // and third at Zeelandbrug, the second and fourth at Den Osse. These are the dives that
        // ensureDemoTimeline shares.
        for (int i = 0; i < 4; ++i) {
            const qint64 start = Service::now() - qint64(20 + i * 30) * 86'400'000;
            Json doc = {{"number", i + 1}, {"duration_s", 2700}, {"max_depth_m", 14.0 + i}, {"water_temp_c", 12.0 + i * 2}};
            doc["site_id"] = (i % 2 ? osse : zeeland).toStdString();
            insertDive(s, lotte.toString(), newId(), start, doc);
        }
        // A photo of each of the first sites.
        const QList<Row> own = db.rows(QStringLiteral("SELECT id FROM sites WHERE user_id = ? ORDER BY name LIMIT 4"), {demoId});
        // The first four sites by name. Variants 7 to 10 stay clear of the 0 to 5 that seedDemo
        // uses for its dive photos.
        for (qsizetype i = 0; i < own.size(); ++i) {
            const QString media = storeMedia(s, demoId.toString(), demoPicture(rng, int(i) + 7), QStringLiteral("image/jpeg"),
                                             QStringLiteral("Site photo %1").arg(i + 1), std::nullopt);
            linkMedia(s, demoId.toString(), media, QStringLiteral("site"), own[i][0].toString(), QStringLiteral("gallery"), 0);
        }
        // Comes after the new dives and sightings, so that they are covered for both accounts too.
        markMilestonesTold(s, demoId.toString());
        markMilestonesTold(s, lotte.toString());
    });
}

// What fills the globe's timeline: Lotte shares her dives with the demo diver, and gave
// a heart to the demo's latest dive; made once.
void ensureDemoTimeline(Service &s) {
    Store &db = s.store();
    const QVariant demoId = db.value(QStringLiteral("SELECT id FROM users WHERE email = ?"), {demoEmail});
    const QVariant lotte = db.value(QStringLiteral("SELECT id FROM users WHERE email = ?"), {demoBuddyEmail});
    if (demoId.isNull() || !demoId.isValid() || lotte.isNull() || !lotte.isValid()) return;
    // A single dive shared by Lotte with the demo account counts as done. This has to run after
    // ensureDemoSitePage, which makes her dives: without dives nothing is shared, and the next
    // call gets here again.
    if (db.row(QStringLiteral("SELECT 1 FROM shares WHERE owner_id = ? AND grantee_id = ? AND kind = 'dive'"),
               {lotte, demoId}))
        return;
    db.write([&] {
        for (const Row &r : db.rows(QStringLiteral("SELECT id FROM dives WHERE user_id = ?"), {lotte}))
            db.exec(QStringLiteral("INSERT OR IGNORE INTO shares (owner_id, grantee_id, kind, target_id, created_at)"
                                   " VALUES (?, ?, 'dive', ?, ?)"),
                    {lotte, demoId, r[0], Service::now()});
        // No columns are named, so the values rely on the table's order: dive_id, user_id,
        // created_at. ensureDemoChat may have given this heart already, in which case the row is
        // ignored.
        if (const auto latest = db.row(
                QStringLiteral("SELECT id FROM dives WHERE user_id = ? ORDER BY started_at DESC LIMIT 1"), {demoId}))
            db.exec(QStringLiteral("INSERT OR IGNORE INTO dive_hearts VALUES (?, ?, ?)"),
                    {(*latest)[0], lotte, Service::now()});
    });
}

// The demo library's photos carry the facts a camera writes, as photos from a dive trip do.
void ensureDemoMediaFacts(Service &s) {
    // Has no mark of its own: it takes the demo account's images whose exif is still NULL, and
    // filling exif takes them out of the next search. Photos added after this step are picked up
    // by a later call if they have no facts by then.
    Store &db = s.store();
    const QVariant demoId = db.value(QStringLiteral("SELECT id FROM users WHERE email = ?"), {demoEmail});
    if (demoId.isNull() || !demoId.isValid()) return;
    const QList<Row> bare = db.rows(QStringLiteral("SELECT id, created_at FROM media WHERE user_id = ?"
                                                   " AND exif IS NULL AND content_type LIKE 'image/%'"
                                                   " ORDER BY created_at, id"),
                                    {demoId});
    if (bare.isEmpty()) return;
    db.write([&] {
        int n = 0;
        for (const Row &r : bare) {
            // Counted back from the moment of storing, in steps of 9 days: the first photo was
            // taken 40 days before, the fourth 67 days before.
            const qint64 taken = r[1].toLongLong() - qint64(40 + n * 9) * 86'400'000;
            // Moves each photo a little further from the last, so that they don't share one point
            // on a map: the fourth lies at 12.189, -68.313.
            const double lat = 12.15 + n * 0.013;
            const double lon = -68.28 - n * 0.011;
            const Json facts = {{"source", "exif"},
                                {"camera_make", "OM Digital Solutions"},
                                {"camera_model", n % 2 ? "TG-7" : "OM-5"},
                                {"taken_at", QDateTime::fromMSecsSinceEpoch(taken, QTimeZone::utc())
                                                 .toString(Qt::ISODate)
                                                 .toStdString()},
                                {"gps", {{"lat", lat}, {"lon", lon}}}};
            // The time and position are stored twice, in columns of their own and inside the exif
            // JSON. Both come from the same variables and should be kept equal.
            db.exec(QStringLiteral("UPDATE media SET exif_taken_at = ?, gps_latitude = ?, gps_longitude = ?,"
                                   " exif = ? WHERE id = ?"),
                    {taken, lat, lon, QString::fromStdString(facts.dump()), r[0]});
            ++n;
        }
    });
}

// A text file in the data folder with the email on the first line and the password on the second.
// seedDemo both reads and writes it through this path.
QString accountFile(Service &s) {
    return QDir(s.config().dataDir).filePath(QStringLiteral("demo-account.txt"));
}

} // namespace

// A group the two demo accounts share, with news, a discussion and an event, and a
// public group of Lotte's to find; made once.
void ensureDemoGroup(Service &s) {
    // The 'demo_group' row marks this step as done, whatever has since become of the groups
    // themselves. With either account missing it returns before writing, so a later call can still
    // do the work.
    Store &db = s.store();
    if (db.row(QStringLiteral("SELECT 1 FROM service_state WHERE key = 'demo_group'"))) return;
    const QString demoId = db.value(QStringLiteral("SELECT id FROM users WHERE email = ?"), {demoEmail}).toString();
    const QString lotte = db.value(QStringLiteral("SELECT id FROM users WHERE email = ?"), {demoBuddyEmail}).toString();
    if (demoId.isEmpty() || lotte.isEmpty()) return;
    db.write([&] {
        const qint64 now = Service::now();
        const qint64 day = 24 * 3'600'000LL;
        const QString group = newId();
        db.exec(QStringLiteral("INSERT INTO groups (id, name, tagline, region, about, visibility, join_mode, frozen,"
                               " modules, created_by, created_at) VALUES (?, 'Zeeland Duikclub', 'Samen het"
                               " water in', 'Zeeland', 'Wekelijkse duiken in de Oosterschelde en het Grevelingenmeer.',"
                               " 'public', 'request', 0, '[]', ?, ?)"),
                {group, demoId, now - 30 * day});
        // Adds an active member to the first group, with the group's own age as the date of
        // joining.
        const auto member = [&](const QString &user, const char *role) {
            db.exec(QStringLiteral("INSERT INTO group_members (group_id, user_id, role, status, muted, created_at)"
                                   " VALUES (?, ?, ?, 'active', 0, ?)"),
                    {group, user, QString::fromLatin1(role), now - 30 * day});
        };
        member(demoId, "admin");
        member(lotte, "member");
        // Returns the new post's id, because the comment and the reaction below have to refer to
        // the thread. The age is counted back from the single now above, which keeps the thread (2
        // days) older than its reply (1 day).
        const auto post = [&](const QString &author, const char *kind, const char *title, const char *body,
                              qint64 agoMs) {
            const QString id = newId();
            db.exec(QStringLiteral("INSERT INTO group_posts (id, group_id, kind, title, body, link_url, author_id,"
                                   " locked, created_at) VALUES (?, ?, ?, ?, ?, '', ?, 0, ?)"),
                    {id, group, QString::fromLatin1(kind), QString::fromUtf8(title), QString::fromUtf8(body), author,
                     now - agoMs});
            return id;
        };
        post(demoId, "news", "Nieuwe vulstation-tijden", "Het vulstation is voortaan ook op zondag open.", 5 * day);
        const QString thread = post(lotte, "discussion", "Wie heeft er een droogpak over?",
                                    "Ik zoek een droogpak maat M voor de winter.", 2 * day);
        db.exec(QStringLiteral("INSERT INTO group_comments (id, post_id, author_id, body, created_at)"
                               " VALUES (?, ?, ?, 'Ik heb er nog een liggen!', ?)"),
                {newId(), thread, demoId, now - day});
        db.exec(QStringLiteral("INSERT INTO group_reactions (post_id, user_id, kind, created_at) VALUES (?, ?, ?, ?)"),
                {thread, demoId, QStringLiteral("thumb"), now - day});
        // Starts a week after seeding, so the event is still to come when a new folder is first
        // opened.
        db.exec(QStringLiteral("INSERT INTO group_events (id, group_id, title, body, starts_at, place_text, latitude,"
                               " longitude, created_by, created_at) VALUES (?, ?, 'Nachtduik Zeelandbrug',"
                               " 'Verzamelen op de parkeerplaats.', ?, 'Zeelandbrug', 51.622, 3.91, ?, ?)"),
                {newId(), group, now + 7 * day, demoId, now});
        // Only Lotte is a member here, so the demo account sees this group from the outside, and
        // its join_mode is 'open' where the first group has 'request'.
        const QString other = newId();
        db.exec(QStringLiteral("INSERT INTO groups (id, name, tagline, region, about, visibility, join_mode, frozen,"
                               " modules, created_by, created_at) VALUES (?, 'Noordzee Wrakduikers',"
                               " 'Wrakken van de Noordzee', 'Noordzee', '', 'public', 'open', 0, '[]', ?, ?)"),
                {other, lotte, now - 10 * day});
        db.exec(QStringLiteral("INSERT INTO group_members (group_id, user_id, role, status, muted, created_at)"
                               " VALUES (?, ?, 'admin', 'active', 0, ?)"),
                {other, lotte, now - 10 * day});
        db.exec(QStringLiteral("INSERT INTO service_state (key, value) VALUES ('demo_group', '1')"));
    });
}

// Two trips of the latest dives, with a moment at the surface between dives, its photos,
// Lotte as a viewer of the first trip and her comment on that moment; made once.
void ensureDemoTrips(Service &s) {
    Store &db = s.store();
    if (db.row(QStringLiteral("SELECT 1 FROM service_state WHERE key = 'demo_trips'"))) return;
    const QString demoId = db.value(QStringLiteral("SELECT id FROM users WHERE email = ?"), {demoEmail}).toString();
    const QString lotte = db.value(QStringLiteral("SELECT id FROM users WHERE email = ?"), {demoBuddyEmail}).toString();
    if (demoId.isEmpty()) return;
    // The newest 13 dives are the last two rows of trips: positions 0 to 8 are the 9 Red Sea
    // dives, 9 to 12 the 4 in Zeeland. Dives added or removed before this step has run shift these
    // positions.
    const auto latest = db.rows(QStringLiteral("SELECT id, started_at FROM dives WHERE user_id = ?"
                                               " ORDER BY started_at DESC LIMIT 13"),
                                {demoId});
    // With fewer dives the positions below would run past the end of the list. No mark is left, so
    // a later call tries again.
    if (latest.size() < 13) return;
    QRandomGenerator rng(20'241'107);
    db.write([&] {
        struct DemoTripRun {
            // A name for the run and a half-open range: from is included, to is not, so {0, 9}
            // covers 9 dives.
            const char *name;
            int from;
            int to; // rows of `latest`, newest first
        };
        const DemoTripRun runs[] = {{"Red Sea, Sinai", 0, 9}, {"Zeeland weekend", 9, 13}};
        QString firstTrip;
        for (const DemoTripRun &run : runs) {
            const QString trip = newId();
            // The list is newest first, so the trip ends on the day of its lowest position and
            // starts on the day of its highest, to - 1.
            const QDate last = QDateTime::fromMSecsSinceEpoch(latest[run.from][1].toLongLong()).date();
            const QDate first = QDateTime::fromMSecsSinceEpoch(latest[run.to - 1][1].toLongLong()).date();
            db.exec(QStringLiteral("INSERT INTO catalog_groups (id, user_id, kind, name, started_on, ended_on,"
                                   " created_at) VALUES (?, ?, 'trip', ?, ?, ?, ?)"),
                    {trip, demoId, QString::fromUtf8(run.name), first.toString(Qt::ISODate),
                     last.toString(Qt::ISODate), Service::now()});
            // The tie between a dive and its trip is the trip_id in the dive's JSON document.
            // ensureDemoOperator and ensureDemoSlideshowPhotos search on it.
            for (int i = run.from; i < run.to; ++i)
                db.exec(QStringLiteral("UPDATE dives SET doc = json_set(doc, '$.trip_id', ?) WHERE id = ?"),
                        {trip, latest[i][0]});
            // Keeps the Red Sea trip, the first of runs, for the moment, the viewer and the
            // comment below.
            if (firstTrip.isEmpty()) firstTrip = trip;
        }
        // Between the first two dives of the Red Sea trip, on the beach.
        const qint64 firstDive = latest[8][1].toLongLong();
        const QString moment = newId();
        db.exec(QStringLiteral("INSERT INTO trip_moments (id, trip_id, user_id, title, body, occurred_at, latitude,"
                               " longitude, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {moment, firstTrip, demoId, QStringLiteral("Lunch on the beach"),
                 QStringLiteral("Falafel in the shade while the boat refuelled."), firstDive + 3 * 3'600'000LL,
                 27.7401, 34.2480, Service::now()});
        // Two pictures with variants 12 and 13; the last argument gives them places 0 and 1 in the
        // gallery.
        for (int i = 0; i < 2; ++i) {
            const QString media = storeMedia(s, demoId, demoPicture(rng, 12 + i), QStringLiteral("image/jpeg"),
                                             QStringLiteral("Beach %1").arg(i + 1), std::nullopt);
            linkMedia(s, demoId, media, QStringLiteral("trip_moment"), moment, QStringLiteral("gallery"), i);
        }
        // The viewer and her comment are added only if the accounts are linked. The trips and the
        // mark are written either way, so a link made later does not bring them in.
        if (!lotte.isEmpty() && linkedAccounts(s, demoId, lotte)) {
            db.exec(QStringLiteral("INSERT OR IGNORE INTO trip_viewers (trip_id, user_id, created_at) VALUES (?, ?, ?)"),
                    {firstTrip, lotte, Service::now()});
            db.exec(QStringLiteral("INSERT INTO trip_moment_comments (id, trip_id, moment_kind, moment_id, body,"
                                   " author_id, created_at) VALUES (?, ?, 'surface', ?, ?, ?, ?)"),
                    {newId(), firstTrip, moment, QStringLiteral("Best falafel of the whole trip!"), lotte,
                     Service::now()});
        }
        db.exec(QStringLiteral("INSERT INTO service_state (key, value) VALUES ('demo_trips', '1')"));
    });
}

// A dive school of the Red Sea trip, with the address its editor finds on the map; the
// trip's dives name it. Made once.
void ensureDemoOperator(Service &s) {
    Store &db = s.store();
    if (db.row(QStringLiteral("SELECT 1 FROM service_state WHERE key = 'demo_operator'"))) return;
    const QString demoId = db.value(QStringLiteral("SELECT id FROM users WHERE email = ?"), {demoEmail}).toString();
    if (demoId.isEmpty()) return;
    // Found by the exact name that ensureDemoTrips gives it, so that step has to run first and the
    // two names have to stay the same.
    const QString trip = db.value(QStringLiteral("SELECT id FROM catalog_groups WHERE user_id = ? AND kind = 'trip'"
                                                 " AND name = 'Red Sea, Sinai'"),
                                  {demoId})
                             .toString();
    const Json fields = {{"address", "Mashraba, Peace Road 12"}, {"city", "Dahab"},
                         {"country", "EG"},      {"phone", "+20 69 364 0000"},
                         {"website", "bluehole.example"}, {"rating", 4},
                         {"tank_filling", "Air, Nitrox"}, {"main_language", "English"},
                         {"education", "Advanced Open Water Diver"}};
    db.write([&] {
        const QString id = newId();
        db.exec(QStringLiteral("INSERT INTO operators (id, user_id, name, fields, created_at) VALUES (?, ?, ?, ?, ?)"),
                {id, demoId, QStringLiteral("Blue Hole Divers"), QString::fromStdString(fields.dump()), Service::now()});
        // Without the trip the dive school is still made and marked as done, but no dive points to
        // it.
        if (!trip.isEmpty())
            db.exec(QStringLiteral("UPDATE dives SET doc = json_set(doc, '$.operator_id', ?) WHERE user_id = ?"
                                   " AND json_extract(doc, '$.trip_id') = ?"),
                    {id, demoId, trip});
        db.exec(QStringLiteral("INSERT INTO service_state (key, value) VALUES ('demo_operator', '1')"));
    });
}

// Two categories (one holds the wreck dives, one is locked and empty) and two dive schools,
// the first with the Red Sea trip's dives and what they cost; made once.
void ensureDemoCatalog(Service &s) {
    Store &db = s.store();
    if (db.row(QStringLiteral("SELECT 1 FROM service_state WHERE key = 'demo_catalog'"))) return;
    const QString demoId = db.value(QStringLiteral("SELECT id FROM users WHERE email = ?"), {demoEmail}).toString();
    if (demoId.isEmpty()) return;
    // Positions up to 27 are used below, and with fewer than 30 dives the step returns without a
    // mark.
    const auto latest = db.rows(QStringLiteral("SELECT id FROM dives WHERE user_id = ? ORDER BY started_at DESC LIMIT 30"),
                                {demoId});
    if (latest.size() < 30) return;
    db.write([&] {
        const QString wrecks = newId();
        db.exec(QStringLiteral("INSERT INTO catalog_groups (id, user_id, kind, name, created_at)"
                               " VALUES (?, ?, 'category', 'Wrecks', ?)"),
                {wrecks, demoId, Service::now()});
        db.exec(QStringLiteral("INSERT INTO catalog_groups (id, user_id, kind, name, locked, printable, created_at)"
                               " VALUES (?, ?, 'category', 'Night dives', 1, 0, ?)"),
                {newId(), demoId, Service::now()});
        // Chosen by position, counted from the newest dive, and not by a look at the site. The
        // category is kept in the dive's document, like the trip.
        for (const int i : {2, 5, 14, 21, 27})
            db.exec(QStringLiteral("UPDATE dives SET doc = json_set(doc, '$.category_id', ?) WHERE id = ?"),
                    {wrecks, latest[i][0]});
        const QString school = newId();
        db.exec(QStringLiteral("INSERT INTO operators (id, user_id, name, fields, created_at) VALUES (?, ?, ?, ?, ?)"),
                {school, demoId, QStringLiteral("Red Sea Divers"),
                 QStringLiteral(R"({"city":"Dahab","country":"Egypt","rating":4,"email":"info@redsea.example"})"),
                 Service::now()});
        db.exec(QStringLiteral("INSERT INTO operators (id, user_id, name, fields, created_at) VALUES (?, ?, ?, ?, ?)"),
                {newId(), demoId, QStringLiteral("Zeeland Duikcentrum"),
                 QStringLiteral(R"({"city":"Zierikzee","country":"Nederland"})"), Service::now()});
        // The first 9 positions are the Red Sea trip. json_set replaces an existing value, so
        // these dives end up with this school instead of the one from ensureDemoOperator, which
        // runs earlier.
        for (int i = 0; i < 9; ++i)
            db.exec(QStringLiteral("UPDATE dives SET doc = json_set(doc, '$.operator_id', ?, '$.price_amount', 45,"
                                   " '$.price_currency', 'EUR') WHERE id = ?"),
                    {school, latest[i][0]});
        db.exec(QStringLiteral("INSERT INTO service_state (key, value) VALUES ('demo_catalog', '1')"));
    });
}

// A photo for each dive of the demo trips that has none, so their slideshows have
// something to show; made once.
void ensureDemoSlideshowPhotos(Service &s) {
    Store &db = s.store();
    if (db.row(QStringLiteral("SELECT 1 FROM service_state WHERE key = 'demo_slideshow'"))) return;
    const QString demoId = db.value(QStringLiteral("SELECT id FROM users WHERE email = ?"), {demoEmail}).toString();
    if (demoId.isEmpty()) return;
    // Takes dives with a trip_id and no linked media, oldest first. seedDemo gives photos to the
    // newest dive and to the one seven places before it, both in the Red Sea trip, so 11 of the 13
    // trip dives are left in a new folder.
    const auto bare = db.rows(QStringLiteral("SELECT d.id FROM dives d WHERE d.user_id = ?"
                                             " AND json_extract(d.doc, '$.trip_id') IS NOT NULL"
                                             " AND NOT EXISTS (SELECT 1 FROM media_links l WHERE l.entity_type = 'dive'"
                                             " AND l.entity_id = d.id) ORDER BY d.started_at"),
                              {demoId});
    QRandomGenerator rng(20'251'218);
    db.write([&] {
        // Starts at 20 to stay clear of the variants used by the other steps, the highest of which
        // is 13.
        int variant = 20;
        for (const Row &dive : bare) {
            // The number also makes the title: variant 20 becomes 'Trip photo 1'.
            const int shown = variant++;
            const QString media = storeMedia(s, demoId, demoPicture(rng, shown), QStringLiteral("image/jpeg"),
                                             QStringLiteral("Trip photo %1").arg(shown - 19), std::nullopt);
            linkMedia(s, demoId, media, QStringLiteral("dive"), dive[0].toString(), QStringLiteral("gallery"), 0);
        }
        db.exec(QStringLiteral("INSERT INTO service_state (key, value) VALUES ('demo_slideshow', '1')"));
    });
}

// The wish list: a planned trip with its season and year, sites with notes and a priority,
// a trip back to Bonaire that shows the photos of its sites; and what Lotte saw at
// Zeelandbrug, which the demo diver has not seen there yet; made once.
void ensureDemoHorizon(Service &s) {
    Store &db = s.store();
    if (db.row(QStringLiteral("SELECT 1 FROM service_state WHERE key = 'demo_horizon'"))) return;
    const QString demoId = db.value(QStringLiteral("SELECT id FROM users WHERE email = ?"), {demoEmail}).toString();
    const QString lotte = db.value(QStringLiteral("SELECT id FROM users WHERE email = ?"), {demoBuddyEmail}).toString();
    if (demoId.isEmpty() || lotte.isEmpty()) return;
    db.write([&] {
        // Goes up by one millisecond with each trip and wish, so the rows have distinct times that
        // keep the order in which they were written.
        qint64 at = Service::now();
        // A missing season or year is stored as NULL, and the id is returned so that wishes can be
        // put under the trip.
        const auto trip = [&](const char *title, const char *season, std::optional<int> year) {
            const QString id = newId();
            db.exec(QStringLiteral("INSERT INTO horizon_trips (id, user_id, title, created_at, season_note, target_year)"
                                   " VALUES (?, ?, ?, ?, ?, ?)"),
                    {id, demoId, QString::fromUtf8(title), at++, season ? QVariant(QString::fromUtf8(season)) : QVariant(),
                     year ? QVariant(*year) : QVariant()});
            return id;
        };
        // An empty tripId makes a wish that belongs to no trip, and a null note is stored as NULL.
        const auto wish = [&](const QString &siteId, const QString &tripId, const char *note, bool priority) {
            db.exec(QStringLiteral("INSERT INTO horizon_sites (id, user_id, site_id, created_at, trip_id, note, priority)"
                                   " VALUES (?, ?, ?, ?, ?, ?, ?)"),
                    {newId(), demoId, siteId, at++, tripId.isEmpty() ? QVariant() : QVariant(tripId),
                     note ? QVariant(QString::fromUtf8(note)) : QVariant(), priority ? 1 : 0});
        };
        // The target year is the calendar year after the one in which the folder is seeded.
        const QString raja = trip("Raja Ampat", "October to April, calm seas", QDate::currentDate().year() + 1);
        wish(QStringLiteral("cat-023"), raja, "Reef hook for the current", true);
        wish(QStringLiteral("cat-024"), raja, "Mantas at the cleaning station", false);
        const QString bonaire = trip("Bonaire again", nullptr, std::nullopt);
        // These are the demo diver's own sites, by their row ids, whereas the other wishes use
        // catalogue ids.
        for (const Row &r : db.rows(QStringLiteral("SELECT id FROM sites WHERE user_id = ? AND country_code = 'BQ'"
                                                   " ORDER BY name"),
                                    {demoId}))
            wish(r[0].toString(), bonaire, nullptr, false);
        wish(QStringLiteral("cat-016"), QString(), "After the drysuit course", false);
        const QList<Row> taxa = db.rows(QStringLiteral("SELECT id FROM taxa ORDER BY id"));
        // Lotte's dives at Zeelandbrug, found by the catalogue id that ensureDemoSitePage wrote
        // into her site. Without that step the list is empty and no sightings are added.
        const QList<Row> dives = db.rows(
            QStringLiteral("SELECT d.id FROM dives d JOIN sites x ON x.id = d.site_id WHERE d.user_id = ?"
                           " AND json_extract(x.copied_from, '$.copied_from.site_id') = 'cat-zeelandbrug'"),
            {lotte});
        // Deals all taxa out over her dives like cards: with two dives the first gets positions 0,
        // 2, 4 and the second 1, 3, 5. Together they cover the whole table, so whatever the demo
        // diver has not seen there, she has.
        for (qsizetype i = 0; i < dives.size(); ++i)
            for (qsizetype n = i; n < taxa.size(); n += dives.size())
                db.exec(QStringLiteral("INSERT INTO dive_sightings (id, dive_id, taxon_id, created_at) VALUES (?, ?, ?, ?)"),
                        {newId(), dives[i][0], taxa[n][0], Service::now()});
        db.exec(QStringLiteral("INSERT INTO service_state (key, value) VALUES ('demo_horizon', '1')"));
    });
}

// Returns the demo email, its password and the second account's email. May be called again on the
// same folder: existing accounts are kept as long as the saved file and the user row agree, and
// only missing parts are added.
DemoAccount seedDemo(Service &s) {
    QFile saved(accountFile(s));
    if (saved.open(QIODevice::ReadOnly)) {
        const QStringList lines =
            QString::fromUtf8(saved.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // The file counts only with both lines present and a user for that email in this database.
        // A file left from another database, or a cut-off one, leads to a fresh account below.
        if (lines.size() >= 2 &&
            s.store().row(QStringLiteral("SELECT 1 FROM users WHERE email = ?"), {lines[0]})) {
            // Runs on each call, not just the first, so that a folder seeded earlier also gets the
            // parts added to the chain later. The same list in the same order follows the fresh
            // path below; a new step belongs in both.
            ensureDemoBuddy(s, lines[1]);
            ensureDemoChat(s);
            ensureDemoSitePage(s);
            ensureDemoTimeline(s);
            ensureDemoGroup(s);
            ensureDemoTrips(s);
            ensureDemoOperator(s);
            ensureDemoMediaFacts(s);
            ensureDemoCatalog(s);
            ensureDemoSlideshowPhotos(s);
            ensureDemoHorizon(s);
            return {lines[0], lines[1], demoBuddyEmail};
        }
    }
    const QString password = randomToken(9);
    // The fixed seed repeats the choice of sites, depths and buddies between folders. The password
    // and ids are drawn elsewhere, and the dates depend on the current day.
    QRandomGenerator rng(20'240'501);
    Store &db = s.store();
    QString userId;
    db.write([&] {
        // Getting here with a demo user in the database means its password could not be read back
        // from the file, so that user is removed before the email is used again.
        if (const auto old = db.row(QStringLiteral("SELECT id FROM users WHERE email = ?"), {demoEmail}))
            db.exec(QStringLiteral("DELETE FROM users WHERE id = ?"), {(*old)[0]});
        userId = createUser(s, demoEmail, password, true);
        db.exec(
            QStringLiteral("UPDATE users SET first_name = 'Mara', last_name = 'Visser', default_log_level ="
                           " 'advanced' WHERE id = ?"),
            {userId});
        QStringList siteIds;
        for (const DemoSite &site : sites) {
            const QString id = newId();
            db.exec(QStringLiteral(
                        "INSERT INTO sites (id, user_id, name, country_code, region, water_type, latitude,"
                        " longitude, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                    {id, userId, QString::fromUtf8(site.name), QString::fromLatin1(site.country),
                     QString::fromUtf8(site.region), QString::fromLatin1(site.water), site.lat, site.lon,
                     Service::now()});
            // Keeps siteIds in step with sites, so that one index finds both the id and the table
            // row.
            siteIds << id;
        }
        QStringList buddyIds;
        for (const char *name : buddies) {
            const QString id = newId();
            db.exec(
                QStringLiteral(
                    "INSERT INTO buddies (id, user_id, name, fields, created_at) VALUES (?, ?, ?, '{}', ?)"),
                {id, userId, QString::fromUtf8(name), Service::now()});
            buddyIds << id;
        }
        const QDate today = QDate::currentDate();
        int number = 0;
        QStringList diveIds;
        for (const Trip &trip : trips) {
            // Up to 9 days earlier than the whole number of months, so that trips don't all start
            // on the same day of the month.
            const QDate first = today.addMonths(-trip.monthsAgo).addDays(-int(rng.bounded(10)));
            for (int i = 0; i < trip.dives; ++i) {
                const int siteIndex = trip.siteIndexes[i % trip.siteIndexes.size()];
                const DemoSite &site = sites[siteIndex];
                // Two dives a day, morning and afternoon.
                const QDate day = first.addDays(i / 2);
                // Even dives start between 9:00 and 9:49 and odd ones between 14:00 and 14:49, in
                // UTC. ensureDemoTrips counts on this gap for its lunch on the beach.
                const QTime time(i % 2 ? 14 : 9, int(rng.bounded(50)));
                const qint64 start = QDateTime(day, time, QTimeZone::utc()).toMSecsSinceEpoch();
                // Whole minutes from 35 to 64, so 2100 to 3840 seconds, long enough for all the
                // parts of demoProfile.
                const qint64 duration = 35 * 60 + qint64(rng.bounded(30)) * 60;
                // From 8 m up to 32 m, rounded to one decimal. The lower bound also keeps the
                // ascent in demoProfile going upwards. The mean depth below is 0.62 of this: 20 m
                // gives 12.4.
                const double maxDepth = std::round((8 + rng.bounded(24.0)) * 10.0) / 10.0;
                Json doc = {{"number", ++number},
                            {"duration_s", duration},
                            {"site_id", siteIds[siteIndex].toStdString()},
                            {"max_depth_m", maxDepth},
                            {"mean_depth_m", std::round(maxDepth * 6.2) / 10.0},
                            {"log_level", "advanced"},
                            {"visibility", "private"},
                            {"water_temp_c", site.temp + rng.bounded(2.0) - 1.0},
                            {"repetitive", i % 2 == 1},
                            {"rating", 3 + int(rng.bounded(3))}};
                Json dive_buddies = Json::array();
                dive_buddies.push_back(buddyIds[int(rng.bounded(int(buddyIds.size())))].toStdString());
                // One dive in three gets a second buddy, unless the draw gives the same one again;
                // then the dive keeps a single buddy.
                if (rng.bounded(3) == 0) {
                    const QString second = buddyIds[int(rng.bounded(int(buddyIds.size())))];
                    if (second.toStdString() != dive_buddies[0]) dive_buddies.push_back(second.toStdString());
                }
                doc["buddy_ids"] = dive_buddies;
                // Every third dive of a trip, starting with the first, has 32% oxygen in its gas
                // and the others have 21%.
                doc["cylinders"] = Json::array({{{"position", 0},
                                                 {"use", "oc_gas"},
                                                 {"size_l", 12},
                                                 {"start_bar", 200},
                                                 {"end_bar", 50 + int(rng.bounded(30))},
                                                 {"gasmix", {{"o2", i % 3 == 0 ? 0.32 : 0.21}, {"he", 0}}}}});
                if (i == 0) doc["notes"] = "First dive of the trip; easy check-out dive.";
                const QString id = newId();
                insertDive(s, userId, id, start, doc);
                storeDiveProfile(s, id, std::nullopt, QStringLiteral("Demo computer"),
                                 demoProfile(rng, duration, maxDepth, site.temp), Json::array());
                // Filled in order of time, oldest first, which the choice of photos below relies
                // on.
                diveIds << id;
            }
        }
        // A few photos, of some of the later dives.
        for (int i = 0; i < 6; ++i) {
            const QString media = storeMedia(s, userId, demoPicture(rng, i), QStringLiteral("image/jpeg"),
                                             QStringLiteral("Demo photo %1").arg(i + 1), std::nullopt);
            // Counts back from the newest dive in steps of 7: with 60 dives these are positions
            // 59, 52, 45, 38, 31 and 24. At least 36 dives are needed, or the last position would
            // fall below zero.
            linkMedia(s, userId, media, QStringLiteral("dive"), diveIds[int(diveIds.size()) - 1 - i * 7],
                      QStringLiteral("gallery"), 0);
        }
        // The demo logbook was kept elsewhere before: nothing of it is news here.
        markMilestonesTold(s, userId);
    });
    QFile file(accountFile(s));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        // Narrowed to the owner while the file is still empty, before the password is written to
        // it.
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // One value on each line, in the order in which the start of this function reads them
        // back.
        file.write((demoEmail + QLatin1Char('\n') + password + QLatin1Char('\n')).toUtf8());
    }
    // The same chain as for a saved account. It runs after the write above, as the steps look up
    // the demo user and its dives in the database.
    ensureDemoBuddy(s, password);
    ensureDemoChat(s);
    ensureDemoSitePage(s);
    ensureDemoTimeline(s);
    ensureDemoGroup(s);
    ensureDemoTrips(s);
    ensureDemoOperator(s);
    ensureDemoMediaFacts(s);
    ensureDemoCatalog(s);
    ensureDemoSlideshowPhotos(s);
    ensureDemoHorizon(s);
    return {demoEmail, password, demoBuddyEmail};
}

} // namespace localservice
