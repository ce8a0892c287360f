/*
 * Raises, words and settles the notices one account's action causes for another. A notice is
 * stored with its text in the addressee's language of that moment and, in notice_words, with the
 * number of its wording, the name and the count. Reading goes through noticeTextNow, which builds
 * the text again from that number in the reader's present language and falls back to the stored
 * text. The wording number is the link between the enum, the table of texts and the kept rows, so
 * the three must stay in step. Unread notices are found again by a value inside their JSON
 * payload.
 */
#include "notices.h"

#include "accounts.h"
#include "service.h"
#include "store.h"

#include <nlohmann/json.hpp>

#include <iterator>

namespace localservice {

QString personName(Service &service, const QString &userId) {
    // The NULLIF turns a blank display name into null, so that COALESCE moves on to the first and
    // last name. With only a first name the join leaves a trailing space, which the outer TRIM
    // removes.
    const auto row = service.store().row(
        QStringLiteral("SELECT COALESCE(NULLIF(TRIM(display_name), ''), TRIM(COALESCE(first_name, '') || ' ' ||"
                       " COALESCE(last_name, ''))), email FROM users WHERE id = ?"),
        {userId});
    // An unknown account yields a null string, which callers put into texts as an empty name.
    if (!row) return QString();
    const QString name = (*row)[0].toString().trimmed();
    // With neither kind of name set, section 0 of the address is the part before the at sign, or
    // the whole text if it has none.
    return name.isEmpty() ? (*row)[1].toString().section(QLatin1Char('@'), 0, 0) : name;
}

namespace {

// The position in this list is the column in `wordings`. Adding or moving a language means
// changing every row there the same way, and the fixed width of five with it.
const QStringList languages{QStringLiteral("nl"), QStringLiteral("en"), QStringLiteral("de"),
                            QStringLiteral("fr"), QStringLiteral("es")};

// One row per NoticeWords, in its order; the columns follow `languages`. The dive adopt's
// ending and the chat's opening are what the client strips to find the sender's name.
const char *const wordings[][5] = {
    {"Nieuw bericht van %1", "New message from %1", "Neue Nachricht von %1", "Nouveau message de %1",
     "Nuevo mensaje de %1"},
    {"%1 vindt je duik mooi", "%1 likes your dive", "%1 mag deinen Tauchgang", "%1 aime votre plongée",
     "A %1 le gusta tu inmersión"},
    {"%1 wil je buddy worden", "%1 wants to be your buddy", "%1 möchte dein Buddy werden",
     "%1 veut devenir votre binôme", "%1 quiere ser tu compañero de buceo"},
    {"Koppel jullie logboeken.", "Link your logbooks.", "Verknüpft eure Logbücher.",
     "Reliez vos carnets de plongée.", "Vincula vuestros cuadernos de buceo."},
    {"%1 nodigt je uit voor een groep", "%1 invites you to a group", "%1 lädt dich in eine Gruppe ein",
     "%1 vous invite dans un groupe", "%1 te invita a un grupo"},
    {"%1 wil lid worden van je groep", "%1 asks to join your group", "%1 möchte deiner Gruppe beitreten",
     "%1 demande à rejoindre votre groupe", "%1 quiere unirse a tu grupo"},
    {"Nieuws in %1", "News in %1", "Neuigkeiten in %1", "Actualités dans %1", "Noticias en %1"},
    {"Nieuwe discussie in %1", "New discussion in %1", "Neue Diskussion in %1", "Nouvelle discussion dans %1",
     "Nueva conversación en %1"},
    {"Nieuwe activiteit in %1", "New event in %1", "Neue Veranstaltung in %1", "Nouvel événement dans %1",
     "Nuevo evento en %1"},
    {"%1 deelt een duik met je", "%1 shares a dive with you", "%1 teilt einen Tauchgang mit dir",
     "%1 partage une plongée avec vous", "%1 comparte una inmersión contigo"},
    {"%1 deelt %2 duiken met je", "%1 shares %2 dives with you", "%1 teilt %2 Tauchgänge mit dir",
     "%1 partage %2 plongées avec vous", "%1 comparte %2 inmersiones contigo"},
    {"%1 deelt een duik", "%1 is sharing a dive", "%1 teilt einen Tauchgang", "%1 partage une plongée",
     "%1 comparte una inmersión"},
    {"%1 nam je duik over", "%1 adopted your dive", "%1 hat deinen Tauchgang übernommen",
     "%1 a adopté votre plongée", "%1 adoptó tu inmersión"},
    {"%1 sloeg je duik af", "%1 declined your dive", "%1 hat deinen Tauchgang abgelehnt",
     "%1 a refusé votre plongée", "%1 rechazó tu inmersión"},
    {"%1 vraagt je een duik te tekenen", "%1 asks you to sign a dive",
     "%1 bittet dich, einen Tauchgang zu unterschreiben", "%1 vous demande de signer une plongée",
     "%1 te pide que firmes una inmersión"},
    {"%1 tekende je duik", "%1 signed your dive", "%1 hat deinen Tauchgang unterschrieben",
     "%1 a signé votre plongée", "%1 firmó tu inmersión"},
    {"%1 tekende je duik niet", "%1 did not sign your dive", "%1 hat deinen Tauchgang nicht unterschrieben",
     "%1 n'a pas signé votre plongée", "%1 no firmó tu inmersión"},
    {"%1 deelt medische gegevens met je", "%1 shares medical details with you",
     "%1 teilt medizinische Angaben mit dir", "%1 partage des informations médicales avec vous",
     "%1 comparte datos médicos contigo"},
    {"%1 deelt brevetten met je", "%1 shares certifications with you", "%1 teilt Brevets mit dir",
     "%1 partage des brevets avec vous", "%1 comparte certificaciones contigo"},
    {"%1 gaf commentaar op je reis", "%1 commented on your trip", "%1 hat deine Reise kommentiert",
     "%1 a commenté votre voyage", "%1 comentó tu viaje"},
    {"%1 reageerde op je reis", "%1 reacted to your trip", "%1 hat auf deine Reise reagiert",
     "%1 a réagi à votre voyage", "%1 reaccionó a tu viaje"},
    {"Duik", "Dive", "Tauchgang", "Plongée", "Inmersión"},
};
// Catches a row added without its enum value and the reverse: UntitledDive is 21, so 22 rows are
// needed. It holds only while UntitledDive stays last, and it does not notice two swapped rows.
// The row numbers are also stored in notice_words, so moving a row changes the words of notices
// already kept.
static_assert(std::size(wordings) == std::size_t(NoticeWords::UntitledDive) + 1);

} // namespace

QString noticeLanguage(Service &service, const QString &userId) {
    // An unknown account or an empty locale ends up as English too. The match is exact: "de" is
    // found, "de-AT" is not and reads as English.
    const QString locale =
        service.store().value(QStringLiteral("SELECT locale FROM users WHERE id = ?"), {userId}).toString();
    // English, as the client's copy table falls back to it, for an account that named none.
    return languages.contains(locale) ? locale : QStringLiteral("en");
}

QString noticeWords(const QString &language, NoticeWords words, const QString &name, qsizetype count) {
    // indexOf gives -1 for a language not in the list, and the English column then stands in, so
    // the table is not indexed with a negative number.
    const qsizetype at = languages.indexOf(language);
    const qsizetype column = at >= 0 ? at : languages.indexOf(QStringLiteral("en"));
    // The index is not checked here: a number read from the database has to pass noticeTextNow
    // first. The highest placeholder in the text decides how it is filled, so for DivesShared with
    // a count of 3, "%1 shares %2 dives with you" gets the name and "3", while a text without
    // placeholders is returned untouched.
    const QString text = QString::fromUtf8(wordings[std::size_t(words)][column]);
    // One pass, so a name holding "%2" stays as written.
    return text.contains(QLatin1String("%2"))   ? text.arg(name, QString::number(count))
           : text.contains(QLatin1String("%1")) ? text.arg(name)
                                                : text;
}

QString noticeWordsFor(Service &service, const QString &userId, NoticeWords words, const QString &name,
                       qsizetype count) {
    return noticeWords(noticeLanguage(service, userId), words, name, count);
}

namespace {

// An unset wording becomes a typed null and is stored as NULL. noticeTextNow takes that as the
// sign that the text is an account's own and returns it as stored.
QVariant wordsIndex(const std::optional<NoticeWords> &words) {
    return words ? QVariant(int(*words)) : QVariant(QMetaType(QMetaType::Int));
}

} // namespace

void keepNoticeWording(Service &service, const QString &userId, const QString &kind, const char *key,
                       const QString &value, const NoticeWording &wording) {
    // Without this return the statement below would replace kept words with nulls.
    if (!wording.title && !wording.body) return;
    // The SELECT supplies the ids, so the notice must exist already, and several matching notices
    // get a row each. REPLACE overwrites the words kept earlier, for instance when a sender has
    // changed name. The key becomes a JSON path, "link_id" giving "$.link_id", and must be a plain
    // member name.
    service.store().exec(QStringLiteral("INSERT OR REPLACE INTO notice_words (notice_id, title_words, body_words, name,"
                                        " count) SELECT id, ?, ?, ?, ? FROM notifications WHERE user_id = ?"
                                        " AND kind = ? AND read_at IS NULL AND json_extract(payload, ?) = ?"),
                         {wordsIndex(wording.title), wordsIndex(wording.body), wording.name, qint64(wording.count),
                          userId, kind, QStringLiteral("$.") + QLatin1String(key), value});
}

QString noticeTextNow(const QString &language, const QString &stored, const QVariant &words, const QVariant &name,
                      const QVariant &count) {
    // Starts false and stays so for null words, since toInt is not called then. Null, text that is
    // no number and a number outside the table thus all lead to the stored text.
    bool ok = false;
    const int index = words.isNull() ? -1 : words.toInt(&ok);
    if (!ok || index < 0 || index >= int(std::size(wordings))) return stored;
    return noticeWords(language, NoticeWords(index), name.toString(), count.toLongLong());
}

void raiseNotice(Service &service, const QString &userId, const QString &kind, const QString &title,
                 const QString &body, const Json &payload, const NoticeWording &wording) {
    // Without an addressee nothing is written, so callers need not test for one.
    if (userId.isEmpty()) return;
    const QString id = newId();
    // The title and body stored here are also the fallback for a notice without kept words. The
    // notice goes in before its words, which refer to its id; a caller that wants both or neither
    // wraps the call in a write, as sendMessage does.
    service.store().exec(QStringLiteral("INSERT INTO notifications (id, user_id, kind, title, body, payload,"
                                        " created_at) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                         {id, userId, kind, title, body, QString::fromStdString(payload.dump()), Service::now()});
    if (wording.title || wording.body)
        service.store().exec(QStringLiteral("INSERT INTO notice_words (notice_id, title_words, body_words, name, count)"
                                            " VALUES (?, ?, ?, ?, ?)"),
                             {id, wordsIndex(wording.title), wordsIndex(wording.body), wording.name,
                              qint64(wording.count)});
}

// Gives the same words twice: as text in the addressee's present language, and as a wording from
// which the title follows a later change of language. The body is not marked as service words and
// stays as passed.
void raiseNotice(Service &service, const QString &userId, const QString &kind, NoticeWords title,
                 const QString &name, const QString &body, const Json &payload, qsizetype count) {
    NoticeWording wording;
    wording.title = title;
    wording.name = name;
    wording.count = count;
    raiseNotice(service, userId, kind, noticeWordsFor(service, userId, title, name, count), body, payload, wording);
}

void settleNotices(Service &service, const QString &userId, const QString &kind, const char *key,
                   const QString &value) {
    // Finds the notices by what they are about, so the caller needs no notice id. The payload must
    // hold the value as a JSON string, because it is compared with bound text. Notices read
    // earlier keep their time, and finding none is no error.
    service.store().exec(QStringLiteral("UPDATE notifications SET read_at = ? WHERE user_id = ? AND kind = ?"
                                        " AND read_at IS NULL AND json_extract(payload, ?) = ?"),
                         {Service::now(), userId, kind, QStringLiteral("$.") + QLatin1String(key), value});
}

} // namespace localservice
