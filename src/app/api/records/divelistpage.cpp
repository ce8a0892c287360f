// A dive list page read into its rows straight from the answer's text.
#include "api/records/divelistitem.h"

#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "data/jsonparse.h"
#include "../../../common/civildate.h"
#include "l10n/uicopy.h"

#include <QDate>
#include <QHash>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

template <typename T>
T load(const char *p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
// The date-times a page holds in the form the service writes them with a zone,
// "YYYY-MM-DDThh:mm:ss[.digits](Z|+hh:mm|-hh:mm)", read at their fixed places; any other
// text is left to Instant::parseIso, which reads this form to the same instant.
std::optional<Instant> dateTime(std::string_view t) {
    const std::size_t n = t.size();
    const auto number = [&](std::size_t at, std::size_t count, int &out) {
        int v = 0;
        for (std::size_t i = at; i < at + count; ++i) {
            if (t[i] < '0' || t[i] > '9') return false;
            v = v * 10 + (t[i] - '0');
        }
        out = v;
        return true;
    };
    int year, month, day, hour, minute, second;
    if (n < 20 || t[4] != '-' || t[7] != '-' || t[10] != 'T' || t[13] != ':' || t[16] != ':' ||
        !number(0, 4, year) || !number(5, 2, month) || !number(8, 2, day) || !number(11, 2, hour) ||
        !number(14, 2, minute) || !number(17, 2, second))
        return Instant::parseIso(t);
    std::size_t at = 19;
    qint64 fraction = 0;
    if (t[at] == '.') {
        const std::size_t first = ++at;
        while (at < n && t[at] >= '0' && t[at] <= '9') {
            if (at - first < 6) fraction = fraction * 10 + (t[at] - '0');
            ++at;
        }
        if (at == first) return Instant::parseIso(t);
        for (std::size_t kept = std::min<std::size_t>(at - first, 6); kept < 6; ++kept)
            fraction *= 10;
    }
    int offset = 0;
    if (at + 1 == n && t[at] == 'Z') {
    } else if (at + 6 == n && (t[at] == '+' || t[at] == '-') && t[at + 3] == ':') {
        int hours, minutes;
        if (!number(at + 1, 2, hours) || !number(at + 4, 2, minutes)) return Instant::parseIso(t);
        offset = (hours * 3600 + minutes * 60) * (t[at] == '-' ? -1 : 1);
    } else {
        return Instant::parseIso(t);
    }
    if (year < 1 || !QDate::isValid(year, month, day) || hour > 23 || minute > 59 || second > 59)
        return Instant::parseIso(t);
    const qint64 seconds = daysFromCivil(year, month, day) * 86'400 + hour * 3600 + minute * 60 + second - offset;
    return Instant::fromMicros(seconds * 1'000'000 + fraction, true);
}

// Equality of short texts such as keys, a word at a time and without a call.
[[gnu::always_inline]] inline bool same(std::string_view a, std::string_view b) {
    const std::size_t n = a.size();
    if (n != b.size()) return false;
    const char *p = a.data(), *q = b.data();
    if (n >= 8) {
        for (std::size_t i = 0; i + 8 < n; i += 8)
            if (load<std::uint64_t>(p + i) != load<std::uint64_t>(q + i)) return false;
        return load<std::uint64_t>(p + n - 8) == load<std::uint64_t>(q + n - 8);
    }
    if (n >= 4) return load<std::uint32_t>(p) == load<std::uint32_t>(q) &&
                       load<std::uint32_t>(p + n - 4) == load<std::uint32_t>(q + n - 4);
    for (std::size_t i = 0; i < n; ++i)
        if (p[i] != q[i]) return false;
    return true;
}

// The rows of a dive list page straight from the answer's text. Each row's events are
// kept on a tape (its texts in one buffer, both reused from row to row); a row whose keys
// all hold values of the expected types, each key once, becomes a DiveListItem from the
// tape, every text made a QString once from its bytes. Any other row is built from the
// tape as the tree would hold it and read by DiveListItem::fromJson, so every row reads,
// or fails, as it does from the tree.
class DiveRowsReader final : public JsonEvents {
public:
    QList<DiveListItem> rows;
    // The first failing row's failure; no row after it is read.
    std::optional<std::string> failure;

    bool null() override { return put(Kind::null); }
    bool boolean(bool value) override { return put(value ? Kind::yes : Kind::no); }
    bool integer(qint64 value) override {
        if (inRow()) m_tape.add(Kind::integer).integer = value;
        return true;
    }
    bool unsignedInteger(quint64 value) override {
        if (inRow()) m_tape.add(Kind::unsignedInteger).unsignedInteger = value;
        return true;
    }
    bool real(double value) override {
        if (inRow()) m_tape.add(Kind::real).real = value;
        return true;
    }
    bool text(std::string_view value) override { return putText(Kind::text, value); }
    bool key(std::string_view name) override { return putText(Kind::key, name); }

    // The texts and keys of a scan of the answer itself stand in `source` where they
    // need no unescaping.
    void readFrom(const char *source) { m_source = source; }
    bool sourceText(bool isKey, const char *at, std::size_t size) {
        if (!inRow()) return true;
        Event &e = m_tape.add(isKey ? Kind::key : Kind::text);
        e.inSource = true;
        e.at = quint32(at - m_source);
        e.size = quint32(size);
        if (isKey && m_open.empty()) {
            e.field = quint16(fieldOf({at, size}, m_scanHint)); // the hint past it when found
            if (m_scanHint == fieldCount) m_scanHint = 0;
        }
        return true;
    }
    // The row's key the service writes next, where the scan stands at a row's own key:
    // a scan that finds its bytes there takes it as that key without reading it as text.
    // Its field, or -1; keyOf gives its bytes.
    int expectedKey() const { return inRow() && m_open.empty() ? m_scanHint : -1; }
    static std::string_view keyOf(int field) { return kKeys[field]; }
    bool rowKey(const char *at, std::size_t size, int field) {
        Event &e = m_tape.add(Kind::key);
        e.inSource = true;
        e.at = quint32(at - m_source);
        e.size = quint32(size);
        e.field = quint16(field);
        m_scanHint = field + 1 == fieldCount ? 0 : field + 1;
        return true;
    }
    // The bytes of the list just opened, from its bracket to past its closing one.
    void listFrom(const char *at) {
        if (inRow() && !m_open.empty()) {
            Event &e = m_tape[m_open.back()];
            e.inSource = true;
            e.source.from = quint32(at - m_source);
        }
    }
    void listTo(const char *past) {
        if (inRow() && !m_open.empty()) m_tape[m_open.back()].source.to = quint32(past - m_source);
    }
    bool unescapedText(bool isKey, std::string_view value) { return putText(isKey ? Kind::key : Kind::text, value); }
    bool startObject() override { return open(Kind::object); }
    bool startArray() override {
        if (m_depth == 0) {
            // The key once more: its last list is the one that counts.
            rows.clear();
            failure.reset();
        }
        return open(Kind::array);
    }
    bool endObject() override { return close(); }
    bool endArray() override { return close(); }

private:
    static constexpr quint16 kNoField = 255;
    enum class Kind : quint8 { null, yes, no, integer, unsignedInteger, real, text, key, object, array };
    struct Bytes {
        quint32 from, to;
    };
    struct Event {
        Kind kind = Kind::null;
        // A text's bytes in the answer, else in m_texts; a list's bytes known in the answer.
        bool inSource = false;
        // A row's own key's field, when the scan found it. Not a byte: a store of a byte may
        // alias any other value, and the scan's position would be read back after each.
        quint16 field = kNoField;
        quint32 size = 0; // a text's length; for an object or array, the index past its last event
        union {
            quint32 at = 0; // a text's or key's first byte
            qint64 integer;
            quint64 unsignedInteger;
            double real;
            Bytes source; // a list's, when inSource
        };
    };
    // The row's events, reused from row to row; an event is added in place.
    class Tape {
    public:
        [[gnu::always_inline]] Event &add(Kind kind) {
            if (m_size == m_events.size()) [[unlikely]]
                grow();
            Event &e = m_events[m_size++];
            e.kind = kind;
            e.inSource = false;
            e.field = kNoField;
            return e;
        }
        std::size_t size() const { return m_size; }
        void clear() { m_size = 0; }
        Event &operator[](std::size_t i) { return m_events[i]; }
        const Event &operator[](std::size_t i) const { return m_events[i]; }

    private:
        void grow() { m_events.resize(std::max<std::size_t>(256, 2 * m_events.size())); }
        std::vector<Event> m_events;
        std::size_t m_size = 0;
    };

    // Lists repeat from row to row as well (a party, its roles, the names of regular
    // buddies): a list read once is shared by every row whose list has the same bytes.
    // Only lists whose bytes stand in the answer are shared; the same bytes read the same.
    template <typename List>
    class Shared {
    public:
        const List *find(std::string_view bytes) const {
            if (bytes.empty()) return nullptr;
            const auto found = m_lists.constFind(QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size())));
            return found == m_lists.cend() ? nullptr : &*found;
        }
        void keep(std::string_view bytes, const List &list) {
            if (!bytes.empty() && m_lists.size() < kMost) m_lists.insert(QByteArray(bytes.data(), qsizetype(bytes.size())), list);
        }

    private:
        static constexpr qsizetype kMost = 1024;
        QHash<QByteArray, List> m_lists;
    };

    // Depth 1 is the list itself; a row is an object right inside it.
    bool inRow() const { return m_rowOpen && !failure; }

    bool put(Kind kind) {
        if (inRow()) m_tape.add(kind);
        return true;
    }
    bool putText(Kind kind, std::string_view value) {
        if (!inRow()) return true;
        Event &e = m_tape.add(kind);
        e.at = quint32(m_texts.size());
        e.size = quint32(value.size());
        m_texts.append(value);
        return true;
    }
    bool open(Kind kind) {
        ++m_depth;
        if (m_depth == 2 && kind == Kind::object) {
            m_rowOpen = true;
            m_scanHint = 0;
            m_tape.clear();
            m_texts.clear();
        } else if (inRow()) {
            m_open.push_back(m_tape.size());
            m_tape.add(kind);
        }
        return true;
    }
    bool close() {
        --m_depth;
        if (m_depth == 1 && m_rowOpen) {
            if (!failure) finishRow();
            m_rowOpen = false;
        } else if (inRow()) {
            m_tape[m_open.back()].size = quint32(m_tape.size());
            m_open.pop_back();
        }
        return true;
    }

    const char *begin(const Event &e) const { return (e.inSource ? m_source : m_texts.data()) + e.at; }
    std::string_view bytes(const Event &e) const { return {begin(e), e.size}; }
    // A list's bytes in the answer; none when they are not known there or too long to share.
    std::string_view listBytes(const Event &list) const {
        if (!list.inSource || list.source.to - list.source.from > kSharedListLength) return {};
        return {m_source + list.source.from, list.source.to - list.source.from};
    }
    QString fresh(const Event &e) const { return QString::fromUtf8(begin(e), qsizetype(e.size)); }
    // A page repeats most of its texts (its sites, buddies, roles, trips): one QString
    // for each short text, shared by every row that holds it, saves most of the
    // allocations. Ids and other texts of one row alone are made afresh.
    // The texts met last stand in a small table in front of the hash, picked by a few of
    // their bytes: most texts are found there at the cost of one comparison.
    QString string(const Event &e) const {
        if (e.size > kSharedLength) return fresh(e);
        const char *p = begin(e);
        if (e.size == 0) return fresh(e);
        const unsigned slot = (e.size * 31u + uchar(p[0]) * 7u + uchar(p[e.size / 2]) * 3u + uchar(p[e.size - 1])) %
                              kRecentTexts;
        Recent &recent = m_recent[slot];
        if (same(recent.bytes, {p, e.size})) return recent.text;
        const auto found = m_shared.constFind(QByteArray::fromRawData(p, qsizetype(e.size)));
        QString made = found != m_shared.cend() ? *found : fresh(e);
        if (found == m_shared.cend() && m_shared.size() < kSharedTexts)
            m_shared.insert(QByteArray(p, qsizetype(e.size)), made);
        recent.bytes.assign(p, e.size);
        recent.text = made;
        return made;
    }
    static unsigned uchar(char c) { return static_cast<unsigned char>(c); }
    bool freshText(QString &into, const Event &e) const {
        if (e.kind != Kind::text) return false;
        into = fresh(e);
        return true;
    }
    bool freshText(std::optional<QString> &into, const Event &e) const {
        if (e.kind != Kind::text) return false;
        into = fresh(e);
        return true;
    }
    // The index of the event after the value at `i`.
    std::size_t next(std::size_t i) const {
        const Kind k = m_tape[i].kind;
        return k == Kind::object || k == Kind::array ? m_tape[i].size : i + 1;
    }

    void finishRow() {
        // Made where it stays: a row is large to move.
        if (fast(rows.emplaceBack())) return;
        rows.removeLast();
        std::size_t i = 0;
        Json object(nlohmann::detail::value_t::object);
        members(object, i, m_tape.size());
        try {
            rows.push_back(DiveListItem::fromJson(object));
        } catch (const JsonReadError &e) {
            failure = e.what();
            rows.clear();
        }
    }

    // The keys and values from `i` up to `end` into `object`: a key written twice keeps
    // its first place and its last value, as the tree does.
    void members(Json &object, std::size_t &i, std::size_t end) const {
        auto &map = object.get_ref<Json::object_t &>();
        while (i < end) {
            std::string name(bytes(m_tape[i++]));
            map[std::move(name)] = value(i);
        }
    }
    Json value(std::size_t &i) const {
        const Event &e = m_tape[i++];
        switch (e.kind) {
        case Kind::null:
            return Json(nullptr);
        case Kind::yes:
            return Json(true);
        case Kind::no:
            return Json(false);
        case Kind::integer:
            return Json(Json::number_integer_t(e.integer));
        case Kind::unsignedInteger:
            return Json(Json::number_unsigned_t(e.unsignedInteger));
        case Kind::real:
            return Json(Json::number_float_t(e.real));
        case Kind::text:
        case Kind::key:
            return Json(std::string(bytes(e)));
        case Kind::object: {
            Json object(nlohmann::detail::value_t::object);
            members(object, i, e.size);
            return object;
        }
        case Kind::array: {
            Json array(nlohmann::detail::value_t::array);
            while (i < e.size)
                array.push_back(value(i));
            return array;
        }
        }
        return Json();
    }

    // Scalars in their text form, as json::asText gives them; none for a container.
    std::optional<QString> scalarText(const Event &e) const {
        switch (e.kind) {
        case Kind::text:
            return string(e);
        case Kind::integer:
            return QString::number(e.integer);
        case Kind::unsignedInteger:
            return QString::number(e.unsignedInteger);
        case Kind::yes:
            return QStringLiteral("true");
        case Kind::no:
            return QStringLiteral("false");
        case Kind::real:
            return json::asText(Json(Json::number_float_t(e.real)));
        case Kind::null:
            return QStringLiteral("null");
        default:
            return std::nullopt;
        }
    }

    enum Field : int {
        fId, fStartedAt, fNumber, fDurationS, fSiteId, fSiteName, fSiteCountryCode, fSiteLatitude,
        fSiteLongitude, fPhotoUrl, fMaxDepthM, fHasProfile, fLogLevel, fNotes, fSacMlMin, fVisibility,
        fCreatedAt, fOwnerName, fBuddyIds, fBuddyNames, fInstructorId, fInstructorName, fDivemasterId,
        fDivemasterName, fLocked, fPrintable, fParty, fConfirmedRoles, fCategoryId, fCategoryName, fTripId,
        fTripName, fPending, fHeartCount, fHearted, fOwnerId, fieldCount, fOther = fieldCount
    };
    static constexpr std::string_view kKeys[fieldCount] = {
        "id", "started_at", "number", "duration_s", "site_id", "site_name", "site_country_code",
        "site_latitude", "site_longitude", "photo_url", "max_depth_m", "has_profile", "log_level", "notes",
        "sac_ml_min", "visibility", "created_at", "owner_name", "buddy_ids", "buddy_names", "instructor_id",
        "instructor_name", "divemaster_id", "divemaster_name", "locked", "printable", "party",
        "confirmed_roles", "category_id", "category_name", "trip_id", "trip_name", "pending", "heart_count",
        "hearted", "owner_id"};

    // The service writes the keys in one order: the key after the last one found is
    // tried first, then those after it (a key left out), then the rest.
    static Field fieldOf(std::string_view name, int &hint) {
        for (int n = 0; n < fieldCount; ++n) {
            const int f = (hint + n) % fieldCount;
            if (same(kKeys[f], name)) {
                hint = f + 1;
                return Field(f);
            }
        }
        return fOther;
    }

    // The row from the tape when every value is of its key's expected type (or null where
    // null reads as absent); false for anything else, left to DiveListItem::fromJson.
    bool fast(DiveListItem &d) {
        quint64 seen = 0;
        m_hint = 0;
        const std::size_t end = m_tape.size();
        for (std::size_t i = 0; i < end;) {
            const Event &k = m_tape[i++];
            const Field field = k.field != kNoField ? Field(k.field) : fieldOf(bytes(k), m_hint);
            const std::size_t at = i;
            i = next(at);
            if (field == fOther) continue;
            if (seen & (quint64(1) << field)) return false;
            seen |= quint64(1) << field;
            const Event &e = m_tape[at];
            if (e.kind == Kind::null) {
                if (field == fId || field == fStartedAt) return false;
                continue; // the default
            }
            if (!read(d, field, at)) return false;
        }
        return (seen & 1u) && (seen & 2u);
    }

    bool text(std::optional<QString> &into, const Event &e) const {
        if (e.kind != Kind::text) return false;
        into = string(e);
        return true;
    }
    bool text(QString &into, const Event &e) const {
        if (e.kind != Kind::text) return false;
        into = string(e);
        return true;
    }
    static bool integer(std::optional<qint64> &into, const Event &e) {
        if (e.kind == Kind::integer) {
            into = e.integer;
            return true;
        }
        if (e.kind == Kind::unsignedInteger && e.unsignedInteger <= quint64(std::numeric_limits<qint64>::max())) {
            into = qint64(e.unsignedInteger);
            return true;
        }
        return false;
    }
    static bool number(std::optional<double> &into, const Event &e) {
        switch (e.kind) {
        case Kind::integer:
            into = double(e.integer);
            return true;
        case Kind::unsignedInteger:
            into = double(e.unsignedInteger);
            return true;
        case Kind::real:
            into = e.real;
            return true;
        default:
            return false;
        }
    }
    static bool flag(bool &into, const Event &e) {
        if (e.kind != Kind::yes && e.kind != Kind::no) return false;
        into = e.kind == Kind::yes;
        return true;
    }
    bool anyText(std::optional<QString> &into, const Event &e) const {
        into = scalarText(e);
        return into.has_value();
    }
    // A list of scalars in their text form; a null element gives `nullText`.
    bool texts(QStringList &into, std::size_t at, const QString &nullText, Shared<QStringList> &shared) const {
        const Event &list = m_tape[at];
        if (list.kind != Kind::array) return false;
        const std::string_view whole = listBytes(list);
        if (const QStringList *found = shared.find(whole)) {
            into = *found;
            return true;
        }
        if (!readTexts(into, at, nullText)) return false;
        shared.keep(whole, into);
        return true;
    }
    bool readTexts(QStringList &into, std::size_t at, const QString &nullText) const {
        const Event &list = m_tape[at];
        into.reserve(qsizetype(list.size - at - 1));
        for (std::size_t i = at + 1; i < list.size; ++i) {
            const Event &e = m_tape[i];
            if (e.kind == Kind::null) {
                into << nullText;
                continue;
            }
            auto s = scalarText(e);
            if (!s) return false;
            into << std::move(*s);
        }
        return true;
    }
    bool party(QList<PartyMember> &into, std::size_t at) const {
        const Event &list = m_tape[at];
        if (list.kind != Kind::array) return false;
        const std::string_view whole = listBytes(list);
        if (const QList<PartyMember> *found = m_parties.find(whole)) {
            into = *found;
            return true;
        }
        if (!readParty(into, at)) return false;
        m_parties.keep(whole, into);
        return true;
    }
    bool readParty(QList<PartyMember> &into, std::size_t at) const {
        const Event &list = m_tape[at];
        for (std::size_t i = at + 1; i < list.size; i = next(i)) {
            if (m_tape[i].kind != Kind::object) continue; // not a member: skipped, as the tree's reader does
            PartyMember m;
            if (!member(m, i)) return false;
            into << std::move(m);
        }
        return true;
    }
    // One party member whose values are all of their expected types.
    bool member(PartyMember &m, std::size_t at) const {
        enum { buddyId = 1, role = 2, name = 4, linked = 8, status = 16, validatedAt = 32, agency = 64,
               memberId = 128, deleted = 256, revoked = 512, signedName = 1024 };
        static constexpr std::pair<std::string_view, int> keys[] = {
            {"buddy_id", buddyId}, {"role", role}, {"name", name}, {"linked_user_id", linked},
            {"validation_status", status}, {"validated_at", validatedAt}, {"agency", agency},
            {"member_id", memberId}, {"signer_deleted", deleted}, {"revoked_reason", revoked},
            {"signed_name", signedName}};
        int seen = 0;
        bool named = false;
        const std::size_t end = m_tape[at].size;
        for (std::size_t i = at + 1; i < end;) {
            const std::string_view k = bytes(m_tape[i++]);
            const Event &e = m_tape[i];
            i = next(i);
            int bit = 0;
            for (const auto &[keyName, keyBit] : keys)
                if (same(keyName, k)) {
                    bit = keyBit;
                    break;
                }
            if (!bit) continue;
            if (seen & bit) return false;
            seen |= bit;
            if (e.kind == Kind::null) continue;
            bool ok = true;
            switch (bit) {
            case buddyId:
                if (auto s = scalarText(e)) m.buddyId = *s;
                else ok = false;
                break;
            case role:
                ok = text(m.role, e);
                break;
            case name:
                ok = named = text(m.name, e);
                break;
            case linked:
                ok = anyText(m.linkedUserId, e);
                break;
            case status:
                ok = text(m.validationStatus, e);
                break;
            case validatedAt:
                if (e.kind == Kind::text) m.validatedAt = dateTime(bytes(e));
                else ok = false;
                break;
            case agency:
                ok = text(m.agency, e);
                break;
            case memberId:
                ok = text(m.memberId, e);
                break;
            case deleted:
                m.signerDeleted = e.kind == Kind::yes;
                break;
            case revoked:
                ok = text(m.revokedReason, e);
                break;
            case signedName:
                ok = text(m.signedName, e);
                break;
            }
            if (!ok) return false;
        }
        if (!named) m.name = UiCopy::t(QStringLiteral("buddy"));
        return true;
    }

    bool read(DiveListItem &d, Field field, std::size_t at) const {
        const Event &e = m_tape[at];
        switch (field) {
        case fId:
            return freshText(d.id, e);
        case fStartedAt: {
            if (e.kind != Kind::text) return false;
            const auto started = dateTime(bytes(e));
            if (!started) return false;
            d.startedAt = *started;
            return true;
        }
        case fNumber:
            return integer(d.number, e);
        case fDurationS:
            return integer(d.durationS, e);
        case fSiteId:
            return text(d.siteId, e);
        case fSiteName:
            return text(d.siteName, e);
        case fSiteCountryCode:
            return text(d.siteCountryCode, e);
        case fSiteLatitude:
            return number(d.siteLatitude, e);
        case fSiteLongitude:
            return number(d.siteLongitude, e);
        case fPhotoUrl:
            return freshText(d.photoUrl, e);
        case fMaxDepthM:
            return number(d.maxDepthM, e);
        case fHasProfile:
            return flag(d.hasProfile, e);
        case fLogLevel:
            return text(d.logLevel, e);
        case fNotes:
            return freshText(d.notes, e);
        case fSacMlMin:
            return integer(d.sacMlMin, e);
        case fVisibility:
            return text(d.visibility, e);
        case fCreatedAt:
            if (e.kind != Kind::text) return false;
            d.createdAt = dateTime(bytes(e));
            return true;
        case fOwnerName:
            return text(d.ownerName, e);
        case fBuddyIds:
            return texts(d.buddyIds, at, QString(), m_idLists);
        case fBuddyNames:
            return texts(d.buddyNames, at, QStringLiteral("null"), m_textLists);
        case fInstructorId:
            return anyText(d.instructorId, e);
        case fInstructorName:
            return text(d.instructorName, e);
        case fDivemasterId:
            return anyText(d.divemasterId, e);
        case fDivemasterName:
            return text(d.divemasterName, e);
        case fLocked:
            return flag(d.locked, e);
        case fPrintable:
            return flag(d.printable, e);
        case fParty:
            return party(d.party, at);
        case fConfirmedRoles:
            return texts(d.confirmedRoles, at, QStringLiteral("null"), m_textLists);
        case fCategoryId:
            return anyText(d.categoryId, e);
        case fCategoryName:
            return text(d.categoryName, e);
        case fTripId:
            return anyText(d.tripId, e);
        case fTripName:
            return text(d.tripName, e);
        case fPending:
            return flag(d.pending, e);
        case fHeartCount: {
            std::optional<qint64> count;
            if (!integer(count, e)) return false;
            d.heartCount = *count;
            return true;
        }
        case fHearted:
            return flag(d.hearted, e);
        case fOwnerId:
            return anyText(d.ownerId, e);
        case fOther:
            return true;
        }
        return false;
    }

    Tape m_tape;
    std::string m_texts;
    const char *m_source = nullptr;
    static constexpr quint32 kSharedLength = 48;
    static constexpr qsizetype kSharedTexts = 4096;
    mutable QHash<QByteArray, QString> m_shared;
    static constexpr quint32 kSharedListLength = 512;
    mutable Shared<QStringList> m_idLists;   // a null element is an empty text
    mutable Shared<QStringList> m_textLists; // a null element is "null"
    mutable Shared<QList<PartyMember>> m_parties;
    struct Recent {
        std::string bytes;
        QString text;
    };
    static constexpr unsigned kRecentTexts = 256;
    mutable std::array<Recent, kRecentTexts> m_recent;
    std::vector<std::size_t> m_open; // the open containers' events on the tape
    int m_depth = 0;
    bool m_rowOpen = false;
    int m_hint = 0;
    int m_scanHint = 0;
};

// A quick first reading of the page, for the answers the service writes: the rows go to
// the reader with their texts where they stand in the answer. It takes a subset of what
// the program's JSON reader takes, with the same values; anything beyond it (a byte order
// mark, nesting deeper than allowed, a number beyond 64 bits or a double's range, a key
// of the page written twice, a value of the page's own keys of another type, a failing
// row, any fault) leaves the page to the full reading, which reads or refuses it as the
// tree does.
class PageScanner {
public:
    PageScanner(const QByteArray &body, DiveRowsReader &rows)
        : m_at(body.constData())
        , m_end(body.constData() + body.size())
        , m_rows(rows) {
        rows.readFrom(body.constData());
    }

    // False when the page is left to the full reading.
    bool read(DiveListResult &page) {
        skipBlanks();
        if (m_at == m_end || *m_at != '{') return false;
        ++m_at;
        bool items = false, total = false;
        std::optional<qint64> count;
        skipBlanks();
        if (m_at != m_end && *m_at == '}') {
            ++m_at;
        } else {
            for (;;) {
                std::string_view name;
                if (m_at == m_end || *m_at != '"' || !plainString(name)) return false;
                skipBlanks();
                if (m_at == m_end || *m_at != ':') return false;
                ++m_at;
                skipBlanks();
                if (name == "items") {
                    if (items || m_at == m_end || *m_at != '[') return false;
                    items = true;
                    m_emit = true;
                    if (!value(1)) return false;
                    m_emit = false;
                } else if (name == "total") {
                    if (total || !wholeNumber(count)) return false;
                    total = true;
                } else if (!value(1)) {
                    return false;
                }
                const int next = afterItem('}');
                if (next < 0) return false;
                if (next == 0) break;
            }
        }
        skipBlanks();
        if (m_at != m_end || m_rows.failure) return false;
        page.items = std::move(m_rows.rows);
        // The first row was much shorter than the rest: the room left over goes back.
        if (page.items.capacity() > 2 * page.items.size() + 16) page.items.squeeze();
        page.total = count ? *count : page.items.size();
        return true;
    }

private:
    static unsigned uchar(char c) { return static_cast<unsigned char>(c); }
    static bool digit(char c) { return c >= '0' && c <= '9'; }

    [[gnu::always_inline]] void skipBlanks() {
        // The service writes none: one comparison finds a byte that is not one.
        while (m_at != m_end && uchar(*m_at) <= ' ' && (*m_at == ' ' || *m_at == '\n' || *m_at == '\r' || *m_at == '\t'))
            ++m_at;
    }
    // 1 at the next item, 0 past the closing bracket, -1 for anything else.
    int afterItem(char close) {
        skipBlanks();
        if (m_at == m_end) return -1;
        if (*m_at == close) {
            ++m_at;
            return 0;
        }
        if (*m_at != ',') return -1;
        ++m_at;
        skipBlanks();
        return 1;
    }

    // `depth` containers are open around the value.
    bool value(int depth) {
        if (m_at == m_end) return false;
        // Texts first: most values are.
        if (*m_at == '"') return text(false);
        switch (*m_at) {
        case '{':
            return depth < kJsonMaxDepth && object(depth + 1);
        case '[':
            return depth < kJsonMaxDepth && array(depth + 1);
        case '"':
            return text(false);
        case 't':
            return literal("true") && (!m_emit || m_rows.boolean(true));
        case 'f':
            return literal("false") && (!m_emit || m_rows.boolean(false));
        case 'n':
            return literal("null") && (!m_emit || m_rows.null());
        default:
            return number();
        }
    }
    bool literal(std::string_view word) {
        if (std::size_t(m_end - m_at) < word.size() || std::memcmp(m_at, word.data(), word.size()) != 0) return false;
        m_at += word.size();
        return true;
    }
    bool object(int depth) {
        ++m_at;
        if (m_emit) m_rows.startObject();
        skipBlanks();
        if (m_at != m_end && *m_at == '}') {
            ++m_at;
            return !m_emit || m_rows.endObject();
        }
        for (;;) {
            if (m_at == m_end || *m_at != '"') return false;
            if (!(m_emit && knownKey()) && !text(true)) return false;
            skipBlanks();
            if (m_at == m_end || *m_at != ':') return false;
            ++m_at;
            skipBlanks();
            if (!value(depth)) return false;
            const int next = afterItem('}');
            if (next < 0) return false;
            if (next == 0) return !m_emit || m_rows.endObject();
        }
    }
    // The row's next key as the service writes it, taken whole when its bytes stand there.
    bool knownKey() {
        const int field = m_rows.expectedKey();
        if (field < 0) return false;
        const std::string_view key = DiveRowsReader::keyOf(field);
        const std::size_t n = key.size();
        if (std::size_t(m_end - m_at) < n + 2 || m_at[n + 1] != '"' || !same(key, {m_at + 1, n})) return false;
        m_rows.rowKey(m_at + 1, n, field);
        m_at += n + 2;
        return true;
    }
    bool array(int depth) {
        const char *from = m_at++;
        if (m_emit) {
            m_rows.startArray();
            m_rows.listFrom(from);
        }
        skipBlanks();
        if (m_at != m_end && *m_at == ']') {
            ++m_at;
            return !m_emit || endList();
        }
        const bool rows = m_emit && depth == 2;
        for (int read = 1;; ++read) {
            if (!value(depth)) return false;
            if (rows && (read == 1 || read == kSampleRows)) expectRows(from, read);
            const int next = afterItem(']');
            if (next < 0) return false;
            if (next == 0) return !m_emit || endList();
        }
    }
    // Room for as many rows as the rest of the text holds of the size of the rows read so
    // far, and an eighth more, so that the list does not move its rows as it grows; told
    // after the first row and again after a few more. Not for rows too small to tell.
    static constexpr int kSampleRows = 16;
    void expectRows(const char *list, int read) {
        constexpr std::ptrdiff_t kTellingRow = 256;
        const std::ptrdiff_t size = (m_at - list) / read;
        if (size < kTellingRow) return;
        const std::ptrdiff_t rest = (m_end - m_at) / size;
        m_rows.rows.reserve(qsizetype(read + rest + rest / 8));
    }
    bool endList() {
        m_rows.listTo(m_at);
        return m_rows.endArray();
    }

    // How many of the bytes from `p` on are plain characters (printable ASCII but the quote
    // and the backslash), looking at one block of them: a whole block when all are.
#if defined(__SSE2__)
    static constexpr std::ptrdiff_t kBlock = 16;
    static unsigned plainRun(const char *p) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        // As signed bytes, the control characters and every byte from 0x80 on are below 0x20.
        const __m128i stops = _mm_or_si128(_mm_cmplt_epi8(bytes, _mm_set1_epi8(0x20)),
                                           _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')),
                                                        _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\'))));
        const unsigned mask = unsigned(_mm_movemask_epi8(stops));
        return mask ? unsigned(__builtin_ctz(mask)) : 16u;
    }
#else
    static constexpr std::ptrdiff_t kBlock = 8;
    static unsigned plainRun(const char *p) {
        std::uint64_t word;
        std::memcpy(&word, p, sizeof word);
        if constexpr (std::endian::native != std::endian::little) {
            unsigned n = 0;
            while (n < 8 && plainByte(p[n])) ++n;
            return n;
        }
        constexpr std::uint64_t ones = 0x0101010101010101u, highs = 0x8080808080808080u;
        // Exact at the lowest byte it marks, which is all that is read of it.
        const auto below = [](std::uint64_t x, std::uint64_t n) { return (x - ones * n) & ~x & highs; };
        const std::uint64_t quote = word ^ (ones * '"'), backslash = word ^ (ones * '\\');
        const std::uint64_t mask = (word & highs) | below(word, 0x20) | below(quote, 1) | below(backslash, 1);
        return mask ? unsigned(std::countr_zero(mask)) / 8 : 8u;
    }
#endif
    static bool plainByte(char c) { return uchar(c) >= 0x20 && uchar(c) < 0x80 && c != '"' && c != '\\'; }
    bool continuation(std::ptrdiff_t offset, unsigned low = 0x80, unsigned high = 0xBF) const {
        return m_end - m_at > offset && uchar(m_at[offset]) >= low && uchar(m_at[offset]) <= high;
    }
    // Past one well-formed UTF-8 sequence of two to four bytes (RFC 3629).
    bool multiByte() {
        const unsigned c = uchar(*m_at);
        int length = 0;
        bool ok = false;
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
            ok = continuation(1);
        } else if (c == 0xE0) {
            length = 3;
            ok = continuation(1, 0xA0) && continuation(2);
        } else if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) {
            length = 3;
            ok = continuation(1) && continuation(2);
        } else if (c == 0xED) {
            length = 3;
            ok = continuation(1, 0x80, 0x9F) && continuation(2);
        } else if (c == 0xF0) {
            length = 4;
            ok = continuation(1, 0x90) && continuation(2) && continuation(3);
        } else if (c >= 0xF1 && c <= 0xF3) {
            length = 4;
            ok = continuation(1) && continuation(2) && continuation(3);
        } else if (c == 0xF4) {
            length = 4;
            ok = continuation(1, 0x80, 0x8F) && continuation(2) && continuation(3);
        }
        if (ok) m_at += length;
        return ok;
    }
    // From the opening quote to past the closing one, a text without escapes.
    bool plainString(std::string_view &out) {
        const char *begin = ++m_at;
        for (;;) {
            const char *at = m_at;
            while (m_end - at >= kBlock) {
                const unsigned run = plainRun(at);
                at += run;
                if (run < unsigned(kBlock)) break;
            }
            while (at != m_end && plainByte(*at)) ++at;
            m_at = at;
            if (at == m_end) return false;
            const unsigned c = uchar(*at);
            if (c == '"') [[likely]] {
                out = std::string_view(begin, std::size_t(at - begin));
                m_at = at + 1;
                return true;
            }
            if (c < 0x80 || !multiByte()) return false; // a control character or an escape
        }
    }
    bool text(bool isKey) {
        std::string_view plain;
        if (!plainString(plain)) return false;
        return !m_emit || m_rows.sourceText(isKey, plain.data(), plain.size());
    }

    // The page's count: a whole number that fits, or null.
    bool wholeNumber(std::optional<qint64> &out) {
        if (literal("null")) return true;
        const char *begin = m_at;
        if (m_at != m_end && *m_at == '-') ++m_at;
        if (m_at == m_end || !digit(*m_at)) return false;
        if (*m_at == '0')
            ++m_at;
        else
            while (m_at != m_end && digit(*m_at)) ++m_at;
        if (m_at != m_end && (*m_at == '.' || *m_at == 'e' || *m_at == 'E')) return false;
        qint64 v = 0;
        const auto [end, error] = std::from_chars(begin, m_at, v);
        if (error != std::errc() || end != m_at) return false;
        out = v;
        return true;
    }
    bool number() {
        const char *begin = m_at;
        const char *at = m_at;
        bool negative = false, integral = true;
        if (*at == '-') {
            negative = true;
            ++at;
        }
        if (at == m_end || !digit(*at)) return false;
        // The digits as they come, for the common numbers that need no general conversion.
        std::uint64_t digits = 0;
        int count = 0, scale = 0;
        const auto take = [&](char c) {
            if (count < 19) digits = digits * 10 + std::uint64_t(c - '0');
            ++count;
        };
        if (*at == '0')
            ++at;
        else
            while (at != m_end && digit(*at)) take(*at++);
        if (at != m_end && *at == '.') {
            integral = false;
            ++at;
            if (at == m_end || !digit(*at)) return false;
            const int before = count;
            while (at != m_end && digit(*at)) take(*at++);
            scale = count - before;
        }
        bool exponent = false;
        if (at != m_end && (*at == 'e' || *at == 'E')) {
            integral = false;
            exponent = true;
            ++at;
            if (at != m_end && (*at == '+' || *at == '-')) ++at;
            if (at == m_end || !digit(*at)) return false;
            while (at != m_end && digit(*at)) ++at;
        }
        m_at = at;
        if (integral && count <= 18) {
            // Fewer than 19 digits always fit, either sign.
            if (!m_emit) return true;
            return negative ? m_rows.integer(-qint64(digits)) : m_rows.unsignedInteger(digits);
        }
        // A decimal of at most 15 digits and a small scale is exact as a double and its
        // quotient by a power of ten is rounded once, as the general conversion rounds it.
        if (!integral && !exponent && count <= 15 && scale <= 22) {
            static constexpr double tens[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                              1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
            const double v = double(digits) / tens[scale];
            return !m_emit || m_rows.real(negative ? -v : v);
        }
        if (integral && negative) {
            qint64 v = 0;
            const auto [end, error] = std::from_chars(begin, at, v);
            return error == std::errc() && end == at && (!m_emit || m_rows.integer(v));
        }
        if (integral) {
            quint64 v = 0;
            const auto [end, error] = std::from_chars(begin, at, v);
            return error == std::errc() && end == at && (!m_emit || m_rows.unsignedInteger(v));
        }
        double v = 0;
        const auto [end, error] = std::from_chars(begin, at, v);
        return error == std::errc() && end == at && std::isfinite(v) && (!m_emit || m_rows.real(v));
    }

    const char *m_at;
    const char *m_end;
    DiveRowsReader &m_rows;
    bool m_emit = false; // inside the list of rows
};

} // namespace

DiveListResult DiveListResult::fromAnswer(const QByteArray &body) {
    {
        DiveRowsReader rows;
        DiveListResult page;
        if (PageScanner(body, rows).read(page)) return page;
    }
    DiveRowsReader reader;
    const Json page = json::parse(body, "items", reader);
    JsonFields f(page, "DiveList");
    // A value under "items" that is not a list stayed in the tree and fails or reads as
    // no rows there; a list left an empty one in its place.
    DiveListResult result;
    if (f.array("items")) {
        if (reader.failure) throw JsonReadError(*reader.failure);
        result.items = std::move(reader.rows);
    }
    result.total = f.integerOr("total", result.items.size());
    return result;
}
