#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

// A contact card as address books exchange it; every field may be absent.
struct BuddyCard {
    std::optional<QString> name;
    std::optional<QString> email;
    std::optional<QString> phone;
    std::optional<QString> phoneWork;
    std::optional<QString> address;
    std::optional<QString> city;
    // A country code or a country name, as the source had it.
    std::optional<QString> country;
    std::optional<QString> website;
    std::optional<QString> certification;
    std::optional<QString> certNumber;
    std::optional<QDate> birthday;
    // "Man", "Vrouw" or "Anders" when read from a card; any text when built from a buddy.
    std::optional<QString> sex;

    bool hasName() const { return name && !name->trimmed().isEmpty(); }
    bool operator==(const BuddyCard &) const = default;
};

// The text of one vCard 3.0 entry: lines end in CR LF and are folded at 75 octets of UTF-8.
QString encodeVCard(const BuddyCard &card);
// Every named card of the text, in file order; vCard 2.1 and 3.0 habits of other programs
// (folded lines, item groups, repeated and quoted parameters, quoted-printable values with
// soft line breaks, phones as "tel:" addresses) are read too.
QList<BuddyCard> parseVCards(const QString &text);

// A card file's bytes as text: UTF-8 when the bytes are valid UTF-8, else one character
// per byte (the files of earlier versions and of older address books).
QString decodeCardFile(const QByteArray &bytes);
// The bytes of a card file: always UTF-8.
QByteArray encodeCardFile(const QString &text);

struct BuddyCardFields {
    std::optional<QString> name, email, phone, phoneWork, address, city, country, website, certification,
        certNumber;
    std::optional<QDate> birthday;
    std::optional<QString> sex;
};
BuddyCard buddyCardFromFiche(const BuddyCardFields &fields);
