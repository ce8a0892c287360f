// The notices the service raises read in their addressee's language: every kind, for two
// divers who both read one language, and English for an account that chose none; a chat's
// title opens with the client's own words; and a dive adopt's title, without the sender's
// name beside it, still gives the banner that name in each language; and the demo's seeded
// notices follow the demo account's language.
#include "api/httppelarvindeapi.h"
#include "features/dive_edit/signing/confirmvalidationstate.h"
#include "features/notices/noticehoststate.h"
#include "l10n/uicopy.h"
#include "servicerunner.h"
#include "storeddata.h"
#include "taskwait.h"
#include "testregistry.h"

#include <QMap>
#include <QRegularExpression>
#include <QTest>

using namespace testing;

namespace noticewords {

using Texts = QMap<QString, QStringList>;

const qint64 july9 = 1'720'512'000'000; // 2024-07-09T08:00:00Z

// One account with its own client and session. The constructor signs up, signs in and then patches
// the profile, in that order, because the patch needs the token the sign-in gives. The service is
// not kept, so after a restart the caller has to run connect and signIn again by hand.
struct Diver {
    Diver(LocalService &svc, const QString &mail, const QString &first, const QString &last,
          const QString &language)
        : email(mail) {
        connect(svc);
        // signUp answers with an empty string when it fails. A constructor can't return that, so
        // the outcome goes into ok, which tests check before they use the account.
        ok = !signUp(svc, email).isEmpty();
        if (!ok) return;
        signIn();
        ProfileChanges changes;
        changes.firstName = first;
        changes.lastName = last;
        // An empty language leaves the locale out of the patch, which is how a test gets an
        // account that chose none. "system" is not empty and is sent as it stands.
        if (!language.isEmpty()) changes.locale = language;
        await(api->patchProfile(token(), changes));
    }
    // Apart from the constructor because the base URL is read when the client is made: a test that
    // restarts the service calls this again. It replaces the client but leaves the old session in
    // place until signIn runs.
    void connect(LocalService &svc) {
        HttpPelarvindeApi::Options options;
        options.baseUrl = svc.baseUrl();
        api = std::make_unique<HttpPelarvindeApi>(QStringLiteral("macos"), nullptr, options);
    }
    // The password has to match the one signUp registers the account with, or there is no session
    // to work with.
    void signIn() { session = await(api->login(email, QStringLiteral("coral-reef-2024!"))); }
    // Gives an empty string when the session holds no token, so a failed sign-in shows as a
    // refused call and not as a read of an empty optional.
    QString token() const { return session.accessToken.value_or(QString()); }
    // Every notice's title (and the buddy invitation's body) by kind, oldest first.
    QMap<QString, QStringList> notices() const {
        // Keyed by kind, so the order between different kinds is lost and just the order within
        // one kind is compared.
        QMap<QString, QStringList> out;
        const QList<AppNotification> all = await(api->listNotifications(token()));
        // The service lists the newest notice first; walking backwards puts the oldest first. Thus
        // "shares a dive" comes before "shares 2 dives" in the expected lists, as the test shares
        // them in that order.
        for (auto it = all.crbegin(); it != all.crend(); ++it) {
            out[it->kind] << it->title;
            // The body goes under a key of its own, so that one comparison of the whole map covers
            // it along with the titles.
            if (it->kind == QLatin1String("buddy_invite"))
                out[QStringLiteral("buddy_invite body")] << it->body;
        }
        return out;
    }
    QString email;
    // The signing sheet and the notice host get this as a bare pointer, so they must be gone
    // before the Diver is, or before connect replaces the client.
    std::unique_ptr<HttpPelarvindeApi> api;
    Session session;
    // Stays false until the sign-up has succeeded; it says nothing of the sign-in or the profile
    // patch after it.
    bool ok = false;
};

// `b` holds a card of `a` linked to `a`'s account; gives `a`'s card of `b` and `b`'s user id.
std::pair<QString, QString> link(Diver &a, Diver &b, const QString &cardName) {
    // The card comes first because the invitation names it; accepting on b's side then ties that
    // card to b's account. The invitation goes by mail address, since a doesn't know b's user id
    // until the link is accepted.
    BuddyFields card;
    card.name = cardName;
    const QString cardId = await(a.api->createBuddy(a.token(), card)).id;
    await(a.api->inviteBuddy(a.token(), b.email, cardId));
    const QList<BuddyLinkItem> incoming = await(b.api->listBuddyLinks(b.token()));
    // Exactly one link may be waiting for b, so b should be a fresh account. Otherwise both
    // strings come back empty, and callers check one of them before going on.
    if (incoming.size() != 1) return {};
    await(b.api->acceptBuddyLink(b.token(), incoming.first().id));
    // Takes the first accepted link, so the user id is sure to be b's just while a has a single
    // one. The adopt title test links Ana to several readers and therefore uses the card alone.
    return {cardId, await(a.api->listBuddyLinks(a.token(), QStringLiteral("accepted"))).first().peerUserId};
}

// Logs a dive without a site and gives its id. An empty buddy leaves the buddy list unset, so the
// dive has no companion; otherwise the argument is the id of a card in d's own logbook.
QString diveWith(Diver &d, qint64 at, const QString &buddy) {
    DiveDraft draft;
    draft.startedAt = Instant::fromMsecs(at);
    draft.durationS = 2700;
    draft.maxDepthM = 18.0;
    if (!buddy.isEmpty()) draft.buddyIds = {buddy};
    return await(d.api->createDive(d.token(), draft)).id;
}

} // namespace noticewords

using namespace noticewords;

// The tests that leave the service running share m_svc, so their accounts need mail addresses that
// differ. The tests that stop and restart a service, or seed it, bring their own.
class NoticeWordsTest : public QObject {
    Q_OBJECT

    // A signing request of `dive` by `owner`, answered by `signer`.
    static void signingAnswered(Diver &owner, Diver &signer, const QString &dive, const QString &card,
                                qint64 at, bool sign) {
        // The request names the card, not the user, so the card must already be linked to the
        // signer's account for the request to turn up in the signer's list.
        await(owner.api->requestDiveValidation(owner.token(), card, {QStringLiteral("in_app")}, dive,
                                               QStringLiteral("buddy"), Instant::fromMsecs(at)));
        const QList<DiveValidation> open =
            await(signer.api->listMyValidations(signer.token(), QStringLiteral("pending")));
        // One open request is expected, so an earlier one must be answered before the next is
        // made. A failed check here leaves this helper but not the test that called it.
        QCOMPARE(open.size(), 1);
        // The answer goes through the state behind the app's own sheet rather than a bare API
        // call, so a refusal shows up in its error text.
        ConfirmValidationSheetState answer(signer.api.get(), signer.session, open.first());
        // True leads to a "dive_validated" notice for the owner, false to
        // "dive_validation_declined".
        await(answer.submit(sign));
        QVERIFY2(answer.errorText().isEmpty(), qPrintable(answer.errorText()));
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_svc.start()); }

    // Qt Test runs this before the test of the same name and then calls that test once for each
    // row. The column names must match the names in its QFETCH lines.
    void everyKindReadsInTheAddresseesLanguage_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<Texts>("toBen");
        QTest::addColumn<Texts>("toAna");
        // Wraps one text as a one-entry list. It decodes UTF-8 because the texts hold curly quotes
        // and umlauts.
        const auto s = [](const char *text) { return QStringList{QString::fromUtf8(text)}; };
        // Kinds with two entries are raised twice by the test: one share of a single dive and one
        // of two, two adopt offers, and two signing requests.
        const Texts englishToBen{
            {"buddy_invite", s("Ana Lind wants to be your buddy")},
            {"buddy_invite body", s("Link your logbooks.")},
            {"chat", s("New message from Ana Lind")},
            {"dive_share", {"Ana Lind shares a dive with you", "Ana Lind shares 2 dives with you"}},
            {"dive_adopt_request", {"Ana Lind is sharing a dive", "Ana Lind is sharing a dive"}},
            {"dive_validation_request",
             {"Ana Lind asks you to sign a dive", "Ana Lind asks you to sign a dive"}},
            {"certification_shared", s("Ana Lind shares certifications with you")},
            {"medical_shared", s("Ana Lind shares medical details with you")},
            {"trip_shared", s("Ana Lind shares the trip “Zeeland” with you")}};
        // Ana's list holds answers and reactions alone. Ben's acceptance of the buddy link is not
        // in it, so a notice for that would fail the test.
        const Texts englishToAna{{"dive_adopt_accepted", s("Ben Roos adopted your dive")},
                                 {"dive_adopt_declined", s("Ben Roos declined your dive")},
                                 {"dive_validated", s("Ben Roos signed your dive")},
                                 {"dive_validation_declined", s("Ben Roos did not sign your dive")},
                                 {"trip_moment_comment", s("Ben Roos commented on your trip")},
                                 {"trip_moment_reaction", s("Ben Roos reacted to your trip")}};
        // The first two letters of a row's name go into the mail addresses, so they must differ
        // between rows.
        QTest::newRow("English") << QStringLiteral("en") << englishToBen << englishToAna;
        // As the client's copy table falls back to English.
        QTest::newRow("no language: English") << QString() << englishToBen << englishToAna;
        // Here a locale is stored, but it names no language of the copy table, so this takes
        // another road to English than the row above.
        QTest::newRow("system language: English") << QStringLiteral("system") << englishToBen << englishToAna;
        QTest::newRow("Dutch")
            << QStringLiteral("nl")
            << Texts{{"buddy_invite", s("Ana Lind wil je buddy worden")},
                     {"buddy_invite body", s("Koppel jullie logboeken.")},
                     {"chat", s("Nieuw bericht van Ana Lind")},
                     {"dive_share", {"Ana Lind deelt een duik met je", "Ana Lind deelt 2 duiken met je"}},
                     {"dive_adopt_request", {"Ana Lind deelt een duik", "Ana Lind deelt een duik"}},
                     {"dive_validation_request",
                      {"Ana Lind vraagt je een duik te tekenen", "Ana Lind vraagt je een duik te tekenen"}},
                     {"certification_shared", s("Ana Lind deelt brevetten met je")},
                     {"medical_shared", s("Ana Lind deelt medische gegevens met je")},
                     {"trip_shared", s("Ana Lind deelt de reis “Zeeland” met je")}}
            << Texts{{"dive_adopt_accepted", s("Ben Roos nam je duik over")},
                     {"dive_adopt_declined", s("Ben Roos sloeg je duik af")},
                     {"dive_validated", s("Ben Roos tekende je duik")},
                     {"dive_validation_declined", s("Ben Roos tekende je duik niet")},
                     {"trip_moment_comment", s("Ben Roos gaf commentaar op je reis")},
                     {"trip_moment_reaction", s("Ben Roos reageerde op je reis")}};
        // The quotes around the trip's name belong to the language as well: „Zeeland“ here,
        // “Zeeland” in the English and Dutch rows.
        QTest::newRow("German")
            << QStringLiteral("de")
            << Texts{{"buddy_invite", s("Ana Lind möchte dein Buddy werden")},
                     {"buddy_invite body", s("Verknüpft eure Logbücher.")},
                     {"chat", s("Neue Nachricht von Ana Lind")},
                     {"dive_share",
                      {"Ana Lind teilt einen Tauchgang mit dir", "Ana Lind teilt 2 Tauchgänge mit dir"}},
                     {"dive_adopt_request",
                      {"Ana Lind teilt einen Tauchgang", "Ana Lind teilt einen Tauchgang"}},
                     {"dive_validation_request",
                      {"Ana Lind bittet dich, einen Tauchgang zu unterschreiben",
                       "Ana Lind bittet dich, einen Tauchgang zu unterschreiben"}},
                     {"certification_shared", s("Ana Lind teilt Brevets mit dir")},
                     {"medical_shared", s("Ana Lind teilt medizinische Angaben mit dir")},
                     {"trip_shared", s("Ana Lind teilt die Reise „Zeeland“ mit dir")}}
            << Texts{{"dive_adopt_accepted", s("Ben Roos hat deinen Tauchgang übernommen")},
                     {"dive_adopt_declined", s("Ben Roos hat deinen Tauchgang abgelehnt")},
                     {"dive_validated", s("Ben Roos hat deinen Tauchgang unterschrieben")},
                     {"dive_validation_declined", s("Ben Roos hat deinen Tauchgang nicht unterschrieben")},
                     {"trip_moment_comment", s("Ben Roos hat deine Reise kommentiert")},
                     {"trip_moment_reaction", s("Ben Roos hat auf deine Reise reagiert")}};
    }

    // Ana invites, chats, shares, offers copies, asks for signatures, shares her dossier;
    // Ben answers and comments on her trip. Each reads what the other did in his language.
    void everyKindReadsInTheAddresseesLanguage() {
        QFETCH(QString, language);
        QFETCH(Texts, toBen);
        QFETCH(Texts, toAna);
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).left(2);
        Diver ana(m_svc, QStringLiteral("ana-%1@example.org").arg(tag), QStringLiteral("Ana"),
                  QStringLiteral("Lind"), language);
        Diver ben(m_svc, QStringLiteral("ben-%1@example.org").arg(tag), QStringLiteral("Ben"),
                  QStringLiteral("Roos"), language);
        QVERIFY(ana.ok && ben.ok);
        // This call has to stand before the local variable named link below, which hides the
        // function for the rest of the test.
        const auto [card, benId] = link(ana, ben, QStringLiteral("Ben"));
        QVERIFY(!benId.isEmpty());

        // A chat is addressed by the id of the buddy link. Ana is new and has one buddy, so the
        // first chat is the one with Ben.
        const QString link = await(ana.api->listChats(ana.token())).first().linkId;
        await(
            ana.api->sendChatMessage(ana.token(), QStringLiteral("Tomorrow at the jetty?"), QString(), link));

        // Three dives on three days in a row. The first two carry Ben's card because they are
        // offered and signed later; the third is there just to be shared, so it needs no buddy.
        const QString first = diveWith(ana, july9, card);
        const QString second = diveWith(ana, july9 + 86'400'000, card);
        const QString third = diveWith(ana, july9 + 2 * 86'400'000, QString());
        // One call raises one notice whatever the number of dives: this gives the singular title,
        // and the next call, with two dives, the title with "2".
        await(ana.api->createShares(ana.token(), {first}, {benId}));
        await(ana.api->createShares(ana.token(), {second, third}, {benId}));

        // Two offers, so that one can be accepted and the other declined. Their titles read alike,
        // which is why the expected list holds the same text twice.
        await(ana.api->inviteDiveAdopt(ana.token(), false, {card}, first));
        await(ana.api->inviteDiveAdopt(ana.token(), false, {card}, second));
        const QList<DiveAdoptInvite> offered = await(ben.api->listDiveAdopts(ben.token()));
        QCOMPARE(offered.size(), 2);
        // Matching on the source dive keeps the test free of the order in which the offers are
        // listed.
        for (const DiveAdoptInvite &offer : offered) {
            if (offer.sourceDiveId == first)
                await(ben.api->acceptDiveAdopt(ben.token(), offer.id));
            else
                await(ben.api->declineDiveAdopt(ben.token(), offer.id));
        }

        // Must be answered before the next request is made, as the helper accepts one pending
        // request at a time.
        signingAnswered(ana, ben, first, card, july9, true);
        signingAnswered(ana, ben, second, card, july9 + 86'400'000, false);

        // The certification disclosure below has to name an item, so Ana needs a certificate
        // first; the medical one goes out with an empty list.
        const CertificationItem cert = await(ana.api->createCertification(ana.token(), QStringLiteral("PADI"),
                                                                          QStringLiteral("Open Water"), {}));
        // The last argument decides the kind of notice: "certification" gives
        // certification_shared, and "medical" in the next call gives medical_shared.
        await(ana.api->createDisclosure(ana.token(), QStringLiteral("divemaster"), 7, ben.email, {cert.id},
                                        QStringLiteral("certification")));
        await(ana.api->createDisclosure(ana.token(), QStringLiteral("divemaster"), 7, ben.email, {},
                                        QStringLiteral("medical")));

        NewCatalogGroup group;
        group.kind = QStringLiteral("trip");
        group.name = QStringLiteral("Zeeland");
        const CatalogGroup trip = await(ana.api->createCatalogGroup(ana.token(), group));
        // The dive joins the trip first because Ben's comment and reaction below are about this
        // dive as a moment of the trip.
        await(ana.api->assignDivesToTrip(ana.token(), trip.id, {first}));
        // Raises trip_shared for Ben. From here on the notices go the other way, to Ana.
        await(ana.api->addTripViewer(ana.token(), trip.id, benId));
        await(ben.api->createTripMomentComment(ben.token(), trip.id, QStringLiteral("dive"), first,
                                               QStringLiteral("Lovely visibility")));
        await(ben.api->putTripMomentReaction(ben.token(), trip.id, QStringLiteral("dive"), first,
                                             QStringLiteral("heart")));

        // The whole map is compared, so a missing kind, an unexpected one or a notice raised twice
        // fails as surely as a wrong word.
        QCOMPARE(ben.notices(), toBen);
        QCOMPARE(ana.notices(), toAna);
        // The chat notice's title opens with the words the client takes off to find the sender.
        const QString clientLanguage = UiCopy::languages().contains(language) ? language : QStringLiteral("en");
        // The copy's text is used as it stands, trailing space included: "New message from " and
        // "Ana Lind" must join to the exact title. For no language and for "system" the English
        // text is taken.
        QCOMPARE(ben.notices().value(QStringLiteral("chat")).value(0),
                 UiCopy::translate(clientLanguage, QStringLiteral("newMessageFrom")) +
                     QStringLiteral("Ana Lind"));
    }

    // A notice raised while its addressee had no language reads in the language the
    // addressee picks afterwards, the next time the list is read, without the service
    // starting again; the text the sender wrote stays as written.
    void noticesFollowTheAddresseesLaterLanguage() {
        // Neither account names a language, so the first reading has to be in English.
        Diver ana(m_svc, QStringLiteral("ana-later@example.org"), QStringLiteral("Ana"), QStringLiteral("Lind"),
                  QString());
        Diver ben(m_svc, QStringLiteral("ben-later@example.org"), QStringLiteral("Ben"), QStringLiteral("Roos"),
                  QString());
        QVERIFY(ana.ok && ben.ok);
        const auto [card, benId] = link(ana, ben, QStringLiteral("Ben"));
        QVERIFY(!benId.isEmpty());
        const QString chat = await(ana.api->listChats(ana.token())).first().linkId;
        await(ana.api->sendChatMessage(ana.token(), QStringLiteral("Tot morgen!"), QString(), chat));
        const QString dive = diveWith(ana, july9, card);
        await(ana.api->createShares(ana.token(), {dive}, {benId}));
        // Reads the title once in English, so the German text below is shown to come from the same
        // notice and not from one raised later.
        QCOMPARE(ben.notices().value(QStringLiteral("chat")), QStringList{QStringLiteral("New message from Ana Lind")});

        ProfileChanges german;
        german.locale = QStringLiteral("de");
        // Ben keeps his token and client; nothing but his locale changes between the two readings.
        await(ben.api->patchProfile(ben.token(), german));
        const Texts now = ben.notices();
        QCOMPARE(now.value(QStringLiteral("chat")),
                 QStringList{QStringLiteral("Neue Nachricht von Ana Lind")});
        // The number is worked out again in the new language: one dive gives the singular form.
        QCOMPARE(now.value(QStringLiteral("dive_share")),
                 QStringList{QStringLiteral("Ana Lind teilt einen Tauchgang mit dir")});
        QCOMPARE(now.value(QStringLiteral("buddy_invite")),
                 QStringList{QStringLiteral("Ana Lind möchte dein Buddy werden")});
        QCOMPARE(now.value(QStringLiteral("buddy_invite body")),
                 QStringList{QStringLiteral("Verknüpft eure Logbücher.")});
        // notices() keeps bodies for buddy invitations alone, so the chat's body needs the plain
        // list.
        const QList<AppNotification> listed = await(ben.api->listNotifications(ben.token()));
        for (const AppNotification &n : listed)
            if (n.kind == QLatin1String("chat")) QCOMPARE(n.body, QStringLiteral("Tot morgen!"));
        // A shared dive without a site is called a dive in the reader's language too.
        const QList<TimelineFeedCard> feed = await(ben.api->listTimelineFeed(ben.token()));
        // Ana shared one dive with Ben, and diveWith gives it no site, so the single card has no
        // place name to use as its title.
        QCOMPARE(feed.size(), 1);
        QCOMPARE(feed.first().title, QStringLiteral("Tauchgang"));
    }

    // Without "from_name" the banner reads the sender's name off the adopt title's ending,
    // in whichever of the five languages the service wrote it.
    void theAdoptTitleGivesTheBannerItsSender() {
        // A service of its own, because this test stops it and edits its stored data.
        LocalService svc;
        QVERIFY(svc.start());
        Diver ana(svc, QStringLiteral("adopt-ana@example.org"), QStringLiteral("Ana"), QStringLiteral("Lind"),
                  QStringLiteral("en"));
        QVERIFY(ana.ok);
        std::vector<std::unique_ptr<Diver>> readers;
        // Raised by a day before each use, so the first dive falls on July 10 and no two dives
        // share a start.
        qint64 day = july9;
        // Walks the client's own list of languages, so a language added there is tried here too
        // and needs an ending in the table below.
        for (const QString &language : UiCopy::languages()) {
            readers.push_back(std::make_unique<Diver>(svc,
                                                      QStringLiteral("adopt-%1@example.org").arg(language),
                                                      QStringLiteral("Reader"), language, language));
            Diver &reader = *readers.back();
            QVERIFY(reader.ok);
            const QString card = link(ana, reader, language).first;
            QVERIFY(!card.isEmpty());
            const QString dive = diveWith(ana, day += 86'400'000, card);
            await(ana.api->inviteDiveAdopt(ana.token(), false, {card}, dive));
        }
        // The data is changed by hand next, so the service must not be running on it. The inner
        // block closes the store again before the restart.
        svc.stop();
        {
            StoredData stored(svc.dataDir());
            // Takes the name out of the notices already stored, which leaves the title as the one
            // place the banner can get it from.
            QVERIFY(stored.exec(
                QStringLiteral("UPDATE notifications SET payload = json_remove(payload, '$.from_name')"
                               " WHERE kind = 'dive_adopt_request'"),
                {}));
        }
        QVERIFY(svc.start());
        // The leading space belongs to the ending: what stands before it must be the bare name.
        const QMap<QString, QString> endings{{"nl", " deelt een duik"},
                                             {"en", " is sharing a dive"},
                                             {"de", " teilt einen Tauchgang"},
                                             {"fr", " partage une plongée"},
                                             {"es", " comparte una inmersión"}};
        for (const auto &reader : readers) {
            // The clients were made before the restart, so they are made again with the address
            // the service has now.
            reader->connect(svc);
            reader->signIn();
            const QString title = reader->notices().value(QStringLiteral("dive_adopt_request")).value(0);
            QCOMPARE(title,
                     QStringLiteral("Ana Lind") + endings.value(reader->email.section(u'@', 0, 0).mid(6)));
            NoticeHostState host(
                reader->api.get(), [&] { return reader->session; }, NoticeScreens{});
            host.start();
            // The host fetches the notices in the background, so the banner is waited for, ten
            // seconds at most.
            QVERIFY(QTest::qWaitFor([&] { return host.bannerShown(); }, 10'000));
            // The banner speaks the app's current language, whichever language the title was
            // written in.
            QCOMPARE(host.bannerTitle(),
                     UiCopy::t("sharesADive", {{QStringLiteral("name"), QStringLiteral("Ana Lind")}}));
            // Had the banner merely shown the title, this would catch it; the name must have been
            // taken out and put into the banner's own phrase.
            QVERIFY2(host.bannerTitle() != title, qPrintable(title));
            // No look left under way when the host goes with its client.
            QVERIFY(QTest::qWaitFor([&] { return !host.refreshing(); }, 10'000));
        }
        svc.stop();
    }

    // The demo's seeded notices from Lotte read in the demo account's language, also after
    // its owner chose another one.
    void theDemoNoticesFollowTheDemoAccountsLanguage() {
        LocalService demo;
        // Reads the titles first and changes the language afterwards, so the argument shows its
        // effect in the next call, not in this one. A failed start or unreadable credentials give
        // an empty map, which matches neither expectation.
        const auto titles = [&](const QString &language) -> Texts {
            if (!demo.start(0, {QStringLiteral("--seed-demo")})) return {};
            // The account and its password are taken from what the service prints at start, so
            // each run uses the ones just announced.
            const auto m = QRegularExpression(QStringLiteral("demo account: (\\S+) password: (\\S+)"))
                               .match(demo.output());
            if (!m.hasMatch()) return {};
            HttpPelarvindeApi::Options options;
            options.baseUrl = demo.baseUrl();
            HttpPelarvindeApi api(QStringLiteral("macos"), nullptr, options);
            const QString token = *await(api.login(m.captured(1), m.captured(2))).accessToken;
            Texts out;
            for (const AppNotification &n : await(api.listNotifications(token, true)))
                if (n.kind == QLatin1String("chat") || n.kind == QLatin1String("dive_heart"))
                    out[n.kind] << n.title;
            // An empty argument leaves the account's language as it is.
            if (!language.isEmpty()) {
                ProfileChanges changes;
                changes.locale = language;
                await(api.patchProfile(token, changes));
            }
            // Stopped here so that the next call starts the same service again, on the data this
            // one leaves behind.
            demo.stop();
            return out;
        };
        // The demo account names no language until its owner picks one.
        QCOMPARE(titles(QStringLiteral("fr")), (Texts{{"chat", {"New message from Lotte Bakker"}},
                                                      {"dive_heart", {"Lotte Bakker likes your dive"}}}));
        // The second start asks for the demo data again, yet there is still one notice of each
        // kind and the chosen French is kept.
        QCOMPARE(titles(QString()), (Texts{{"chat", {"Nouveau message de Lotte Bakker"}},
                                           {"dive_heart", {"Lotte Bakker aime votre plongée"}}}));
    }

private:
    LocalService m_svc;
};

PELARVINDE_TEST(NoticeWordsTest)
#include "tst_noticewords.moc"
