/*
 * Turns buddy cards, account links and a typed query into one short list of suggestions, and reads
 * the peer back out of a suggestion's id. buddyPickerHits first settles for each card whether it
 * belongs to an account, by its own linkedUserId or through uniqueAcceptedPeerForFiche, and notes
 * the peers covered that way. The links then add just the peers that remain, under a prefixed id
 * that peerIdFromHit can take apart again. The result depends on the arguments alone; no state is
 * kept between calls.
 */
#include "features/dive_edit/sections/people/buddyhits.h"

#include <QSet>

namespace {

constexpr qsizetype kMaxHits = 8;
const QString kLinkPrefix = QStringLiteral("link:");

QString buddyHitFolded(const std::optional<QString> &text) {
    return text.value_or(QString()).trimmed().toLower();
}

// Several matches count as none: picking one of two peers with the same name could tie a card to
// the wrong account.
std::optional<BuddyLinkItem> onlyOne(const QList<const BuddyLinkItem *> &found) {
    if (found.size() != 1) return std::nullopt;
    return *found.first();
}

} // namespace

bool ficheIsLinked(const BuddyFiche &fiche) {
    return !fiche.linkedUserId.value_or(QString()).trimmed().isEmpty();
}

std::optional<BuddyLinkItem> uniqueAcceptedPeerForFiche(const BuddyFiche &fiche,
                                                        const QList<BuddyLinkItem> &links) {
    QList<const BuddyLinkItem *> candidates;
    for (const auto &link : links)
        if (!link.peerUserId.trimmed().isEmpty()) candidates << &link;

    const QString email = buddyHitFolded(fiche.email);
    // Without this test a card with no e-mail would equal each link whose e-mail is blank as well.
    if (email.contains(QLatin1Char('@'))) {
        QList<const BuddyLinkItem *> found;
        for (const auto *link : candidates)
            if (buddyHitFolded(link->peerEmailMasked) == email) found << link;
        // No match or an ambiguous one falls through to the name, so two links sharing an e-mail
        // can still be told apart by it.
        if (const auto hit = onlyOne(found)) return hit;
    }
    const QString name = fiche.name.trimmed().toLower();
    if (!name.isEmpty()) {
        QList<const BuddyLinkItem *> found;
        for (const auto *link : candidates)
            if (link->peerDisplayName.trimmed().toLower() == name) found << link;
        if (const auto hit = onlyOne(found)) return hit;
    }
    return std::nullopt;
}

bool ficheLooksLinked(const BuddyFiche &fiche, const QList<BuddyLinkItem> &links) {
    return ficheIsLinked(fiche) || uniqueAcceptedPeerForFiche(fiche, links).has_value();
}

bool isLinkedPeerHit(const QString &id) {
    return id.startsWith(kLinkPrefix);
}

// "link:42" gives "42"; a plain card id and a bare "link:" both give nothing, so a returned peer
// is never blank.
std::optional<QString> peerIdFromHit(const QString &id) {
    if (!isLinkedPeerHit(id)) return std::nullopt;
    const QString peer = id.mid(kLinkPrefix.size()).trimmed();
    if (peer.isEmpty()) return std::nullopt;
    return peer;
}

QList<NamedEntity> buddyPickerHits(const QList<BuddyLinkItem> &links, const QList<BuddyFiche> &fiches,
                                   const QString &linkedLabel, const QString &query) {
    const QString q = query.trimmed().toLower();
    const auto matches = [&](const QString &name) { return q.isEmpty() || name.toLower().contains(q); };

    // Filled from all cards before the query or the limit applies, so a card left out by either
    // still keeps its link from appearing. The list linked runs parallel to fiches, index for
    // index.
    QSet<QString> covered;
    QList<bool> linked;
    linked.reserve(fiches.size());
    for (const BuddyFiche &fiche : fiches) {
        bool isLinked = false;
        if (ficheIsLinked(fiche)) {
            covered.insert(fiche.linkedUserId->trimmed());
            isLinked = true;
        }
        if (const auto peer = uniqueAcceptedPeerForFiche(fiche, links)) {
            covered.insert(peer->peerUserId);
            isLinked = true;
        }
        linked << isLinked;
    }

    QList<NamedEntity> hits;
    // The limit runs across all three passes: 6 linked cards and 5 others give 6 + 2 entries and
    // leave no room for links.
    const auto add = [&](NamedEntity e) {
        if (hits.size() < kMaxHits) hits << std::move(e);
    };
    for (qsizetype i = 0; i < fiches.size(); ++i) {
        if (!linked[i] || !matches(fiches[i].name)) continue;
        NamedEntity e;
        e.id = fiches[i].id;
        e.name = fiches[i].name;
        e.source = QStringLiteral("linked");
        e.subtitle = linkedLabel;
        add(e);
    }
    for (qsizetype i = 0; i < fiches.size(); ++i) {
        if (linked[i] || !matches(fiches[i].name)) continue;
        NamedEntity e;
        e.id = fiches[i].id;
        e.name = fiches[i].name;
        e.source = QStringLiteral("buddy");
        const QString city = fiches[i].city.value_or(QString()).trimmed();
        const QString email = fiches[i].email.value_or(QString()).trimmed();
        if (!city.isEmpty())
            e.subtitle = fiches[i].city;
        else if (!email.isEmpty())
            e.subtitle = fiches[i].email;
        add(e);
    }
    for (const BuddyLinkItem &link : links) {
        // A blank peer could not be turned into a buddy card when picked.
        if (link.peerUserId.trimmed().isEmpty() || covered.contains(link.peerUserId) ||
            !matches(link.peerDisplayName))
            continue;
        NamedEntity e;
        e.id = kLinkPrefix + link.peerUserId;
        e.name = link.peerDisplayName;
        e.source = QStringLiteral("linked");
        e.subtitle = linkedLabel;
        add(e);
    }
    return hits;
}
