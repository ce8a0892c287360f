#pragma once

#include "api/records/buddyrecords.h"
#include "api/records/namedentity.h"

#include <QList>
#include <QString>
#include <optional>

// Buddy suggestions from the diver's buddy cards and accepted links with other accounts,
// merged so that a person who is both appears once, people with an account first.

// Pass only accepted links with a peer. At most 8 entries: linked cards, other cards,
// then linked users without a card (id "link:" and the peer's user id), each in the
// given order and matching the query by name; kind "linked" or "buddy".
QList<NamedEntity> buddyPickerHits(const QList<BuddyLinkItem> &links, const QList<BuddyFiche> &fiches,
                                   const QString &linkedLabel, const QString &query);

bool ficheIsLinked(const BuddyFiche &fiche);
// The one link whose peer has the card's e-mail, else the one with the card's name; none
// when no link or more than one matches.
std::optional<BuddyLinkItem> uniqueAcceptedPeerForFiche(const BuddyFiche &fiche,
                                                        const QList<BuddyLinkItem> &links);
bool ficheLooksLinked(const BuddyFiche &fiche, const QList<BuddyLinkItem> &links);

// Whether a suggestion stands for a linked user without a buddy card.
bool isLinkedPeerHit(const QString &id);
std::optional<QString> peerIdFromHit(const QString &id);
