// One account never reaches another's records: every served route with an id, called
// with a second account's token and an id of the first account's, answers 404, and
// references in queries and bodies are refused the same way.
#include "router.h"
#include "service.h"
#include "servicerunner.h"
#include "testregistry.h"

#include <QBuffer>
#include <QImage>
#include <QTest>
#include <nlohmann/json.hpp>

using namespace testing;
using nlohmann::json;

namespace {

// Exceptions are turned off, so a body that is not JSON gives a discarded value instead of ending
// the test. Such a value is neither an object nor an array, which the callers check for.
json parsed(const RawAnswer &a) {
    return json::parse(a.body.constBegin(), a.body.constEnd(), nullptr, false);
}

// Gives an empty string when the body is no object or lacks the key. A failed creation therefore
// goes unnoticed at the call and is caught by the check over the whole table of ids before the
// walk.
QString idOf(const RawAnswer &a, const char *key = "id") {
    const json j = parsed(a);
    return j.is_object() && j.contains(key) ? QString::fromStdString(j[key].get<std::string>()) : QString();
}

QByteArray jpeg() {
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::cyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

// The boundary named in the content type has to be the one used in the body, so the two are made
// together. The caller sends both, and uses the pair again for the second account's upload.
QByteArray form(const QByteArray &bytes, QByteArray *contentType) {
    *contentType = "multipart/form-data; boundary=wall";
    return "--wall\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a.jpg\"\r\nContent-Type: "
           "image/jpeg\r\n\r\n" +
           bytes + "\r\n--wall--\r\n";
}

} // namespace

class AccountWallsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs in four stages that depend on each other: the first account creates one record of each
    // kind, the second walks the routes with those ids, then tries them in queries and bodies, and
    // at the end the first account's data is read back.
    void anotherAccountsIdsAnswerNotFound() {
        LocalService svc;
        QVERIFY(svc.start());
        const QString base = svc.baseUrl();
        const auto url = [&](const QString &path) { return QUrl(base + path); };
        const QString a = signUp(svc, QStringLiteral("first@example.org"));
        const QString b = signUp(svc, QStringLiteral("second@example.org"));
        QVERIFY(!a.isEmpty() && !b.isEmpty());

        // The first account's records.
        QHash<QString, QString> ids;
        // The keys are the placeholder names of the route patterns, because the walk puts the
        // values in by name. A route with a new placeholder needs an entry here before the walk
        // can pass.
        ids[QStringLiteral("site")] =
            idOf(rawRequest("POST", url(QStringLiteral("/sites")), R"({"name":"Reef"})", bearer(a)));
        ids[QStringLiteral("buddy")] =
            idOf(rawRequest("POST", url(QStringLiteral("/buddies")), R"({"name":"Bo"})", bearer(a)));
        // The site and the buddy must exist first, since the dive refers to both. The reference to
        // the site is read back at the end to see that it survived.
        const QByteArray dive =
            QStringLiteral(R"({"started_at":"2024-05-01T08:30:00.000Z","duration_s":2400,)"
                           R"("site_id":"%1","buddy_ids":["%2"],"number":1})")
                .arg(ids[QStringLiteral("site")], ids[QStringLiteral("buddy")])
                .toUtf8();
        ids[QStringLiteral("dive")] =
            idOf(rawRequest("POST", url(QStringLiteral("/dives")), dive, bearer(a)));
        const QString divePath = QStringLiteral("/dives/") + ids[QStringLiteral("dive")];
        // Gives the dive a profile, so that the walk's attempt to store an empty one has something
        // to damage.
        QCOMPARE(rawRequest("PUT", url(divePath + QStringLiteral("/profile")),
                            R"({"points":[{"t":0,"d":0}]})", bearer(a))
                     .status,
                 200);
        ids[QStringLiteral("sighting")] =
            idOf(rawRequest("POST", url(divePath + QStringLiteral("/sightings")),
                            R"({"taxon_id":"t-octopus-vulgaris"})", bearer(a)));
        QByteArray type;
        const QByteArray body = form(jpeg(), &type);
        auto headers = bearer(a);
        headers.append({"Content-Type", type});
        ids[QStringLiteral("media")] =
            idOf(rawRequest("POST", url(QStringLiteral("/media/upload")), body, headers));
        // Kept in a variable because it is used three times: by the owner here, in the walk, and
        // later with the second account's own media.
        const QString attach =
            QStringLiteral(R"({"entity_type":"dive","entity_id":"%1"})").arg(ids[QStringLiteral("dive")]);
        QCOMPARE(rawRequest("POST",
                            url(QStringLiteral("/media/") + ids[QStringLiteral("media")] +
                                QStringLiteral("/attach")),
                            attach.toUtf8(), bearer(a))
                     .status,
                 201);
        // No account is made for this address, so the invitation stays open. It is one of the
        // three links counted at the end.
        ids[QStringLiteral("link")] = idOf(rawRequest("POST", url(QStringLiteral("/buddy-links")),
                                                      R"({"email":"third@example.org"})", bearer(a)));
        // A notice of the first account's, raised by the second one's invitation.
        QCOMPARE(rawRequest("POST", url(QStringLiteral("/buddy-links")), R"({"email":"first@example.org"})", bearer(b))
                     .status,
                 201);
        {
            const RawAnswer listed = rawRequest("GET", url(QStringLiteral("/me/notifications")), {}, bearer(a));
            const auto notices = nlohmann::json::parse(listed.body.constBegin(), listed.body.constEnd(), nullptr, false);
            // If no notice came, the key stays absent, and the walk then stops at the first route
            // that names it instead of passing it over.
            if (notices.is_array() && !notices.empty())
                ids[QStringLiteral("notice")] = QString::fromStdString(notices[0].value("id", std::string()));
        }
        // The catalogue, the equipment, a signing request and an offered copy of the dive.
        ids[QStringLiteral("trip")] =
            idOf(rawRequest("POST", url(QStringLiteral("/trips")), R"({"name":"Trip"})", bearer(a)));
        ids[QStringLiteral("category")] =
            idOf(rawRequest("POST", url(QStringLiteral("/categories")), R"({"name":"Cat"})", bearer(a)));
        ids[QStringLiteral("operator")] =
            idOf(rawRequest("POST", url(QStringLiteral("/operators")), R"({"name":"Op"})", bearer(a)));
        ids[QStringLiteral("item")] =
            idOf(rawRequest("POST", url(QStringLiteral("/me/equipment")), R"({"name":"Fins"})", bearer(a)));
        // The set holds the item created just before it, so the order of these two matters.
        ids[QStringLiteral("set")] =
            idOf(rawRequest("POST", url(QStringLiteral("/me/equipment-sets")),
                            QStringLiteral(R"({"name":"Kit","equipment_ids":["%1"]})")
                                .arg(ids[QStringLiteral("item")])
                                .toUtf8(),
                            bearer(a)));
        ids[QStringLiteral("validation")] =
            idOf(rawRequest("POST", url(divePath + QStringLiteral("/validations")),
                            QStringLiteral(R"({"buddy_id":"%1","role":"buddy","channels":["qr"]})")
                                .arg(ids[QStringLiteral("buddy")])
                                .toUtf8(),
                            bearer(a)));
        {
            // An offer needs a buddy linked to an account: the second one.
            const QString linkId =
                idOf(rawRequest("POST", url(QStringLiteral("/buddy-links")),
                                QStringLiteral(R"({"email":"second@example.org","buddy_id":"%1"})")
                                    .arg(ids[QStringLiteral("buddy")])
                                    .toUtf8(),
                                bearer(a)));
            // From here on the two accounts are linked buddies. The walk therefore tests the walls
            // against a linked account and not merely a stranger, which is the harder case.
            QCOMPARE(rawRequest("POST",
                                url(QStringLiteral("/buddy-links/") + linkId + QStringLiteral("/accept")),
                                "{}", bearer(b))
                         .status,
                     200);
            QCOMPARE(rawRequest(
                         "POST", url(divePath + QStringLiteral("/adopts")),
                         QStringLiteral(R"({"buddy_ids":["%1"]})").arg(ids[QStringLiteral("buddy")]).toUtf8(),
                         bearer(a))
                         .status,
                     200);
            // The id of the offer is taken from the sender's list, not from the answer to the
            // request. An empty list makes the access throw, which fails the test.
            const json sent =
                parsed(rawRequest("GET", url(divePath + QStringLiteral("/adopts")), {}, bearer(a)));
            ids[QStringLiteral("adopt")] = QString::fromStdString(sent.at(0).at("id").get<std::string>());
        }
        ids[QStringLiteral("entry")] =
            idOf(rawRequest("POST",
                            url(QStringLiteral("/me/equipment/") + ids[QStringLiteral("item")] +
                                QStringLiteral("/service-log")),
                            R"({"serviced_on":"2024-03-01","what":"Valve check"})", bearer(a)));
        // The dossier: a certification, a contact, an insurance and a share of the card.
        ids[QStringLiteral("cert")] = idOf(
            rawRequest("POST", url(QStringLiteral("/me/certifications")), R"({"agency":"PADI"})", bearer(a)));
        ids[QStringLiteral("contact")] = idOf(
            rawRequest("POST", url(QStringLiteral("/me/emergency-contacts")), R"({"name":"Mo"})", bearer(a)));
        ids[QStringLiteral("insurance")] = idOf(
            rawRequest("POST", url(QStringLiteral("/me/insurance")), R"({"company":"DAN"})", bearer(a)));
        // The share names the certification made above, so it has to come after it.
        ids[QStringLiteral("disclosure")] =
            idOf(rawRequest("POST", url(QStringLiteral("/me/personal/disclosures")),
                            QStringLiteral(R"({"audience":"school","grantee_email":"s@example.org",)"
                                           R"("expires_in_days":7,"certification_ids":["%1"]})")
                                .arg(ids[QStringLiteral("cert")])
                                .toUtf8(),
                            bearer(a)));
        ids[QStringLiteral("code")] =
            idOf(rawRequest("POST", url(QStringLiteral("/me/join-codes")), R"({"intent":"buddy"})", bearer(a)));
        // A media export, whose part is fetched by its signed address, not by a token.
        ids[QStringLiteral("job")] = idOf(rawRequest("POST", url(QStringLiteral("/me/exports/media")), "{}", bearer(a)));
        // A fixed name is enough here, as the walk needs a value for the placeholder and the test
        // does not wait for the export to finish.
        ids[QStringLiteral("part")] = QStringLiteral("part-1.zip");
        // A surface moment of the trip with a comment, and a private group with a post and an
        // event: the second account is no member.
        ids[QStringLiteral("kind")] = QStringLiteral("surface");
        // The moment belongs to the trip, and the comment below belongs to the moment, so the
        // three are created in this order. The kind set above is the same word that stands in the
        // comment's path.
        ids[QStringLiteral("moment")] = idOf(rawRequest(
            "POST", url(QStringLiteral("/trips/") + ids[QStringLiteral("trip")] + QStringLiteral("/moments")),
            R"({"title":"Lunch","occurred_at":"2024-05-01T12:00:00.000Z"})", bearer(a)));
        ids[QStringLiteral("comment")] =
            idOf(rawRequest("POST",
                            url(QStringLiteral("/trips/%1/moments/surface/%2/comments")
                                    .arg(ids[QStringLiteral("trip")], ids[QStringLiteral("moment")])),
                            R"({"body":"Nice"})", bearer(a)));
        // The group is private, so that its posts and events are closed to the second account. The
        // records below need the group's id in their paths.
        ids[QStringLiteral("group")] = idOf(rawRequest("POST", url(QStringLiteral("/groups")),
                                                       R"({"name":"Club","visibility":"private"})", bearer(a)));
        ids[QStringLiteral("post")] =
            idOf(rawRequest("POST", url(QStringLiteral("/groups/") + ids[QStringLiteral("group")] + QStringLiteral("/posts")),
                            R"({"title":"Hello","body":"First"})", bearer(a)));
        ids[QStringLiteral("event")] = idOf(
            rawRequest("POST", url(QStringLiteral("/groups/") + ids[QStringLiteral("group")] + QStringLiteral("/events")),
                       R"({"title":"Night dive","starts_at":"2030-05-01T20:00:00.000Z"})", bearer(a)));
        // Any member: the group is not the second account's to see.
        ids[QStringLiteral("user")] = QStringLiteral("anyone");
        // Any viewer: the trip is not the second account's to share.
        ids[QStringLiteral("viewer")] = QStringLiteral("anyone");
        // Sign-in methods this service never hands out: nobody's.
        ids[QStringLiteral("provider")] = QStringLiteral("google");
        ids[QStringLiteral("passkey")] = QStringLiteral("pk-1");
        // An empty id would leave a path that matches no record, and its 404 would look like a
        // wall that holds. Checking here, with the key as the message, names the creation that
        // failed.
        for (auto it = ids.cbegin(); it != ids.cend(); ++it)
            QVERIFY2(!it.value().isEmpty(), qPrintable(it.key()));

        // Every served route that names a record, with the second account's token.
        QTemporaryDir dir;
        // This second service is built on a temporary folder only to read its table of routes; the
        // requests still go to the running one. A newly added route is thus walked without being
        // listed here.
        localservice::Service service({dir.path()});
        int walked = 0;
        static const QRegularExpression placeholder(QStringLiteral("\\{([^}]*)\\}"));
        for (const auto &route : service.router().routes()) {
            // Patterns without a placeholder carry no id in their path, so there is nothing of the
            // first account's to put in.
            if (!route.pattern.contains(QLatin1Char('{'))) continue;
            // A join code is made to be entered by another account, and its page is public.
            if (route.pattern.startsWith(QLatin1String("/me/join/")) || route.pattern.startsWith(QLatin1String("/j/")))
                continue;
            // Map and imagery tiles name no record; they are the same for every account, and
            // so are the product site's files.
            if (route.pattern.startsWith(QLatin1String("/ArcGIS/")) ||
                route.pattern.startsWith(QLatin1String("/site-assets/")))
                continue;
            // A shared page is public: whoever holds the link may read it, and so are a
            // trip's journal link, a slideshow's and a story card's.
            if (route.pattern.startsWith(QLatin1String("/shared/")) || route.pattern.startsWith(QLatin1String("/journal/")) ||
                route.pattern.startsWith(QLatin1String("/slideshows/")) || route.pattern.startsWith(QLatin1String("/story/")))
                continue;
            // Species are the same for every account.
            if (route.pattern.startsWith(QLatin1String("/taxa/"))) continue;
            QString path = route.pattern;
            // The matches are taken from the unchanged pattern while the copy is edited, so
            // replacing a name does not shift the search. A pattern of the shape
            // /media/{media}/attach ends up with the id made above in place of the braces.
            auto m = placeholder.globalMatch(route.pattern);
            while (m.hasNext()) {
                const QString name = m.next().captured(1);
                // An unknown placeholder fails the test instead of skipping the route, so a new
                // kind of record cannot slip by. The offers, left out further down, still pass
                // through this check.
                QVERIFY2(ids.contains(name),
                         qPrintable(QStringLiteral("no record for {") + name + QLatin1Char('}')));
                path.replace(QLatin1Char('{') + name + QLatin1Char('}'), ids[name]);
            }
            // The bodies are made to fit the route, so that the answer is about the id. With an
            // unfitting body the service could answer 400 first and the wall would not be tested.
            QByteArray payload = "{}";
            if (route.pattern.endsWith(QLatin1String("/attach")) && route.method == "POST")
                payload = attach.toUtf8();
            if (route.pattern.endsWith(QLatin1String("/sightings")))
                payload = R"({"taxon_id":"t-octopus-vulgaris"})";
            if (route.pattern.endsWith(QLatin1String("/profile")) && route.method == "PUT")
                payload = R"({"points":[]})";
            if (route.pattern.endsWith(QLatin1String("/bytes"))) payload = "xx";
            if (route.method == "PATCH" && route.pattern.startsWith(QLatin1String("/sites")))
                payload = R"({"name":"Mine"})";
            if (route.method == "PATCH" && route.pattern.startsWith(QLatin1String("/buddies")))
                payload = R"({"name":"Mine"})";
            if (route.pattern.endsWith(QLatin1String("/attach-import")))
                payload = R"({"kind":"other","dump":"x","index":0})";
            // Comes last so that it overrides the choices above. Reading the sightings, for
            // instance, first gets the body meant for adding one and loses it here.
            if (route.method == "GET" || route.method == "DELETE") payload.clear();
            QString full = path;
            // Detaching names its dive in the query, as a DELETE is sent without a body here.
            if (route.method == "DELETE" && route.pattern.endsWith(QLatin1String("/attach")))
                full += QStringLiteral("?entity_type=dive&entity_id=") + ids[QStringLiteral("dive")];
            // The offer is the second account's to answer.
            if (route.pattern.startsWith(QLatin1String("/me/dive-adopts/"))) continue;
            // These are real calls, with PUT, PATCH and DELETE among them. A wall that failed
            // would change the first account's data, and the reads at the end look for such
            // changes as well.
            const RawAnswer answer = rawRequest(route.method, url(full), payload, bearer(b));
            // Only 404 will do. A 403 would refuse as well, but would tell the caller that the
            // record exists.
            QVERIFY2(answer.status == 404,
                     qPrintable(QString::fromLatin1(route.method) + QLatin1Char(' ') + route.pattern +
                                QStringLiteral(" answered %1 ").arg(answer.status) +
                                QString::fromUtf8(answer.body)));
            ++walked;
        }
        // Guards against a walk that passes because it did nothing, for example when an exception
        // above grows too wide. The offers are not counted.
        QVERIFY(walked >= 30);

        // References in queries and bodies.
        const QString bMedia =
            idOf(rawRequest("POST", url(QStringLiteral("/media/upload")), body,
                            {{"Authorization", "Bearer " + b.toUtf8()}, {"Content-Type", type}}));
        QCOMPARE(rawRequest("POST", url(QStringLiteral("/media/") + bMedia + QStringLiteral("/attach")),
                            attach.toUtf8(), bearer(b))
                     .status,
                 404);
        QCOMPARE(rawRequest(
                     "GET",
                     url(QStringLiteral("/media?entity_type=dive&entity_id=") + ids[QStringLiteral("dive")]),
                     {}, bearer(b))
                     .status,
                 404);
        // The reverse case: the profile is the caller's own and the media is the other account's.
        QCOMPARE(rawRequest("POST", url(QStringLiteral("/me/profile/avatar")),
                            QStringLiteral(R"({"media_id":"%1"})").arg(ids[QStringLiteral("media")]).toUtf8(),
                            bearer(b))
                     .status,
                 404);
        const RawAnswer foreignSite =
            rawRequest("POST", url(QStringLiteral("/dives")),
                       QStringLiteral(R"({"started_at":"2024-06-01T08:30:00Z","site_id":"%1"})")
                           .arg(ids[QStringLiteral("site")])
                           .toUtf8(),
                       bearer(b));
        // The linked second account sees the site (the first dived there) and logs a dive
        // at it under a copy of its own: the first account's site is not the dive's.
        QCOMPARE(foreignSite.status, 201);
        // A missing site reads as an empty string here, so what this rules out is the first
        // account's id and nothing more.
        QVERIFY(QString::fromStdString(parsed(foreignSite).value("site_id", std::string())) !=
                ids[QStringLiteral("site")]);
        // A buddy is treated differently from a site: no copy is made and the dive is refused. The
        // status is 400, as the path is valid and the body is at fault, and the text must name the
        // buddy.
        const RawAnswer foreignBuddy =
            rawRequest("POST", url(QStringLiteral("/dives")),
                       QStringLiteral(R"({"started_at":"2024-06-01T08:30:00Z","buddy_ids":["%1"]})")
                           .arg(ids[QStringLiteral("buddy")])
                           .toUtf8(),
                       bearer(b));
        QCOMPARE(foreignBuddy.status, 400);
        QVERIFY(foreignBuddy.body.contains("buddy"));
        // Taking the first account's dive id for a new dive does not reach it, nor tell it exists.
        const RawAnswer takenId = rawRequest("POST", url(QStringLiteral("/dives")),
                                             QStringLiteral(R"({"started_at":"2025-06-01T08:30:00Z","id":"%1"})")
                                                 .arg(ids[QStringLiteral("dive")])
                                                 .toUtf8(),
                                             bearer(b));
        QCOMPARE(takenId.status, 201);
        QVERIFY(QString::fromStdString(parsed(takenId)["id"].get<std::string>()) != ids[QStringLiteral("dive")]);
        // Filtering by a foreign site is answered with an empty list, not refused. The dive the
        // second account just logged there is not counted either, because it hangs on the copy.
        const json list = parsed(rawRequest(
            "GET", url(QStringLiteral("/dives?site_id=") + ids[QStringLiteral("site")]), {}, bearer(b)));
        QCOMPARE(list["total"].get<int>(), 0);

        // The first account's records are as they were.
        const json mine = parsed(rawRequest("GET", url(divePath), {}, bearer(a)));
        QCOMPARE(QString::fromStdString(mine["site_id"].get<std::string>()), ids[QStringLiteral("site")]);
        QCOMPARE(mine["has_profile"].get<bool>(), true);
        // The status also shows that the dive outlived the walk's DELETE calls, since this path
        // hangs under it.
        QCOMPARE(rawRequest("GET", url(divePath + QStringLiteral("/sightings")), {}, bearer(a)).status, 200);
        // Two of its own and the second account's invitation.
        QCOMPARE(parsed(rawRequest("GET", url(QStringLiteral("/buddy-links")), {}, bearer(a))).size(), 3u);
    }
};

PELARVINDE_TEST(AccountWallsTest)
#include "tst_accountwalls.moc"
