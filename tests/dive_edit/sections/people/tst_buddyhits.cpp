/*
 * Checks how accepted buddy links and buddy cards are merged into one list of picker hits, and the
 * small rules that merge rests on. Each row of merging_data gives links, cards and a query;
 * merging runs them through buddyPickerHits and compares the flattened hits, so order and
 * subtitles count as much as ids. The later tests call the matching and hit id helpers directly,
 * where a merged list would not show which rule decided.
 */
#include "features/dive_edit/sections/people/buddyhits.h"
#include "testregistry.h"

namespace {

// The optional fields stand in the order linked user, e-mail, city, so a row that wants a city has
// to pass std::nullopt for the two before it.
BuddyFiche fiche(const QString &id, const QString &name, std::optional<QString> linkedUser = std::nullopt,
                 std::optional<QString> email = std::nullopt, std::optional<QString> city = std::nullopt) {
    BuddyFiche f;
    f.id = id;
    f.name = name;
    f.linkedUserId = std::move(linkedUser);
    f.email = std::move(email);
    f.city = std::move(city);
    return f;
}

// The status is fixed to "accepted", so the rows below say nothing about links in another state.
BuddyLinkItem acceptedLink(const QString &peer, const QString &name,
                           std::optional<QString> masked = std::nullopt) {
    BuddyLinkItem l;
    l.status = QStringLiteral("accepted");
    l.peerUserId = peer;
    l.peerDisplayName = name;
    l.peerEmailMasked = std::move(masked);
    return l;
}

// "id kind subtitle" per hit.
QStringList shown(const QList<NamedEntity> &hits) {
    QStringList out;
    // A hit without a subtitle prints as "-", which keeps it apart from one whose subtitle is an
    // empty string.
    for (const auto &h : hits)
        out << h.id + QLatin1Char(' ') + h.source + QLatin1Char(' ') +
                   h.subtitle.value_or(QStringLiteral("-"));
    return out;
}

// Handed to buddyPickerHits as the label for linked hits and expected back as their subtitle.
// Being a plain constant, it keeps these tests independent of the bound language.
const QString kLinked = QStringLiteral("On Pelarvinde");

} // namespace

class BuddyHitsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void merging_data() {
        QTest::addColumn<QList<BuddyLinkItem>>("links");
        QTest::addColumn<QList<BuddyFiche>>("fiches");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("hits");
        // The card's user id has spaces around it and still has to meet "u1". The one hit carries
        // the card's id, and no separate link:u1 follows.
        QTest::newRow("a card tied to a linked user stands for both")
            << QList<BuddyLinkItem>{acceptedLink("u1", "Ana")}
            << QList<BuddyFiche>{fiche("b1", "Ana", " u1 ")} << "" << QStringList{"b1 linked On Pelarvinde"};
        // "Ana" and "Ana P." differ, so only the e-mail can join b1 to u1. The two addresses
        // differ in spaces and case alone, which the match must ignore. Nothing claims u2, so it
        // stays a hit of its own.
        QTest::newRow("matched by the masked e-mail")
            << QList<BuddyLinkItem>{acceptedLink("u1", "Ana P.", "a***@x.org"),
                                    acceptedLink("u2", "Cy", "c***@x.org")}
            << QList<BuddyFiche>{fiche("b1", "Ana", std::nullopt, " A***@X.org ")} << ""
            << QStringList{"b1 linked On Pelarvinde", "link:u2 linked On Pelarvinde"};
        // " bo " and "Bo" count as the same name, which leaves two candidates for the card.
        // Neither is picked: the card stays an ordinary buddy and both links are listed beside it.
        QTest::newRow("two links of the same name match neither")
            << QList<BuddyLinkItem>{acceptedLink("u1", "Bo"), acceptedLink("u2", " bo ")}
            << QList<BuddyFiche>{fiche("b1", "Bo")} << ""
            << QStringList{"b1 buddy -", "link:u1 linked On Pelarvinde", "link:u2 linked On Pelarvinde"};
        // The link has no masked address, so the card's e-mail finds nobody and the name decides,
        // again without regard to case.
        QTest::newRow("matched by name when the e-mail finds no one")
            << QList<BuddyLinkItem>{acceptedLink("u1", "Bo")}
            << QList<BuddyFiche>{fiche("b1", "bo", std::nullopt, "bo@y.org")} << ""
            << QStringList{"b1 linked On Pelarvinde"};
        // b3 comes last in the input but first in the result, because it is linked to u1. b1 and
        // b2 keep their input order, and u9, which has no card, closes the list. A plain card
        // shows its city, or its e-mail when it has no city.
        QTest::newRow("linked first, then cards, then users")
            << QList<BuddyLinkItem>{acceptedLink("u9", "Zoe"), acceptedLink("u1", "Ana")}
            << QList<BuddyFiche>{fiche("b1", "Cy", std::nullopt, std::nullopt, "Urk"),
                                 fiche("b2", "Dee", std::nullopt, "dee@x.org"), fiche("b3", "Ana", "u1")}
            << ""
            << QStringList{"b3 linked On Pelarvinde", "b1 buddy Urk", "b2 buddy dee@x.org",
                           "link:u9 linked On Pelarvinde"};
        // The query is trimmed, ignores case and may match inside a name: " ANN" finds "Hanne" as
        // well as "Anna" and "Annemarie". b3 counts as linked by its own user id, though no link
        // to u7 is given.
        QTest::newRow("the query narrows every group")
            << QList<BuddyLinkItem>{acceptedLink("u9", "Annemarie"), acceptedLink("u8", "Bo")}
            << QList<BuddyFiche>{fiche("b1", "Anna"), fiche("b2", "Cy"), fiche("b3", "Hanne", "u7")} << " ANN"
            << QStringList{"b3 linked On Pelarvinde", "b1 buddy -", "link:u9 linked On Pelarvinde"};
        QList<BuddyFiche> nine;
        for (int i = 1; i <= 9; ++i)
            nine << fiche("b" + QString::number(i), "Diver " + QString::number(i));
        // The limit holds for the merged list, not per group: nine cards and one link make ten
        // candidates, and b9 and the link to u1 both fall off the end.
        QTest::newRow("at most eight") << QList<BuddyLinkItem>{acceptedLink("u1", "Solo")} << nine << ""
                                       << QStringList{"b1 buddy -", "b2 buddy -", "b3 buddy -", "b4 buddy -",
                                                      "b5 buddy -", "b6 buddy -", "b7 buddy -", "b8 buddy -"};
        // A peer id of spaces counts as missing just like an empty one; otherwise a hit with the
        // bare id "link:" could be offered.
        QTest::newRow("links without a peer are left out")
            << QList<BuddyLinkItem>{acceptedLink("  ", "Ghost"), acceptedLink("", "Nobody")}
            << QList<BuddyFiche>{} << "" << QStringList{};
    }
    void merging() {
        QFETCH(QList<BuddyLinkItem>, links);
        QFETCH(QList<BuddyFiche>, fiches);
        QFETCH(QString, query);
        QFETCH(QStringList, hits);
        QCOMPARE(shown(buddyPickerHits(links, fiches, kLinked, query)), hits);
    }

    // ficheIsLinked looks at the card alone, so "u5" is enough without any link to it, and a blank
    // id is not. ficheLooksLinked also needs the links, and here finds Ana by name.
    void linkedCards() {
        const QList<BuddyLinkItem> links{acceptedLink("u1", "Ana")};
        QVERIFY(ficheIsLinked(fiche("b1", "X", "u5")));
        QVERIFY(!ficheIsLinked(fiche("b1", "X", "  ")));
        QVERIFY(ficheLooksLinked(fiche("b1", " ana "), links));
        QVERIFY(!ficheLooksLinked(fiche("b1", "Bo"), links));
        QCOMPARE(uniqueAcceptedPeerForFiche(fiche("b1", "ANA"), links)->peerUserId, QStringLiteral("u1"));
        // An e-mail without "@" is no e-mail; the name still matches.
        QCOMPARE(uniqueAcceptedPeerForFiche(fiche("b1", "Ana", std::nullopt, "ana"), links)->peerUserId,
                 QStringLiteral("u1"));
    }

    // The "link:" prefix tells a linked account from a card. peerIdFromHit trims what follows it
    // and gives no value when nothing is left or the prefix is absent.
    void hitIds() {
        QVERIFY(isLinkedPeerHit("link:u1"));
        QVERIFY(!isLinkedPeerHit("b1"));
        QCOMPARE(peerIdFromHit("link: u1 "), QStringLiteral("u1"));
        QVERIFY(!peerIdFromHit("link:   "));
        QVERIFY(!peerIdFromHit("b1"));
    }
};

PELARVINDE_TEST(BuddyHitsTest)
#include "tst_buddyhits.moc"
