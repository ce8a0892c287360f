/*
 * Turns validation facts into the localised texts shown for them: role names, scan hints, status
 * lines, countdowns and masked addresses. The functions keep no state; the countdowns take "now"
 * from the caller, so the same input gives the same result within one language. A status line
 * starts from the wording for its status and role and is then adjusted if the signer's account is
 * gone. Unknown roles read as a buddy and unknown statuses as unconfirmed, so a new value from the
 * service still yields a text.
 */
#include "features/dive_edit/signing/validationcopy.h"

#include "data/dateformat.h"
#include "l10n/uicopy.h"

#include <QStringList>

namespace {

QString copy(const char *key, const CopyArgs &args = {}) {
    return UiCopy::t(QString::fromLatin1(key), args);
}

bool isProfessional(const QString &role) {
    return role == u"divemaster" || role == u"instructor";
}

// Professional roles get the role and any credentials in the confirmed texts; a buddy gets just
// the name. A blank name becomes the general word for a buddy.
QString statusBase(const ValidationStatusFacts &f) {
    QString who = f.signerName.trimmed();
    if (who.isEmpty()) who = copy("validationBuddy");
    const QString role = validationRoleLabel(f.role);
    QStringList credParts;
    // Blank parts are skipped before joining, so a member id without an organisation leaves no
    // stray space.
    for (const auto &part : {f.organisation, f.memberId}) {
        const QString t = part.value_or(QString()).trimmed();
        if (!t.isEmpty()) credParts << t;
    }
    const QString cred = credParts.join(QLatin1Char(' '));
    const bool professional = isProfessional(f.role);
    const QString &s = f.status;
    if (s == u"confirmed") {
        if (!professional) return copy("validationConfirmedByBuddy", {{"who", who}});
        if (!cred.isEmpty())
            return copy("validationConfirmedByCred", {{"role", role}, {"who", who}, {"cred", cred}});
        return copy("validationConfirmedBy", {{"role", role}, {"who", who}});
    }
    if (s == u"confirmed_guest") {
        if (!professional) return copy("validationConfirmedMailWho", {{"who", who}});
        if (!cred.isEmpty())
            return copy("validationConfirmedMailCred", {{"role", role}, {"who", who}, {"cred", cred}});
        return copy("validationConfirmedMail", {{"role", role}, {"who", who}});
    }
    if (s == u"requested") return copy("validationRequested", {{"who", who}});
    if (s == u"expired") return copy("validationExpired");
    if (s == u"declined") return copy("validationDeclined");
    if (s == u"revoked") return copy("validationRevoked");
    if (s == u"superseded") return copy("validationSuperseded");
    if (s == u"imported") return copy("validationImported");
    return copy("validationUnconfirmed");
}

struct Remaining {
    bool expired = false;
    qint64 hours = 0;
    qint64 minutes = 0;
    qint64 seconds = 0;
};

// The sign is tested before dividing, since half a second past expiry would otherwise truncate to
// 0 and look valid. Exactly at expiry still counts as 0 seconds left. 3725 seconds gives 1 hour, 2
// minutes, 5 seconds.
Remaining remaining(const Instant &expiresAt, const Instant &now) {
    const qint64 d = expiresAt.micros() - now.micros();
    if (d < 0) return {true};
    const qint64 wholeSeconds = d / 1'000'000;
    return {false, wholeSeconds / 3600, wholeSeconds / 60 % 60, wholeSeconds % 60};
}

QString number(qint64 n) {
    return QString::number(n);
}

} // namespace

QString validationRoleLabel(const QString &role) {
    if (role == u"divemaster") return copy("validationDm");
    if (role == u"instructor") return copy("validationInstructor");
    return copy("validationBuddy");
}

QString validationScanHint(const QString &role) {
    if (role == u"divemaster") return copy("validationHintDm");
    if (role == u"instructor") return copy("validationHintInstructor");
    return copy("validationHintBuddy");
}

// Decides which status lines get the deleted-signer note and the signing date.
bool isConfirmedValidation(const QString &status) {
    return status == u"confirmed" || status == u"confirmed_guest";
}

// A revocation caused by account deletion has its own text and is settled first. With a deleted
// signer, a superseded validation swaps its text, a confirmed one keeps it and gains a note, and
// other statuses stay as they are.
QString validationStatusLabel(const ValidationStatusFacts &facts) {
    if (facts.status == u"revoked" && facts.revocationReason == QStringLiteral("account_deleted"))
        return copy("validationRevokedAccountDeleted");
    const QString base = statusBase(facts);
    if (!facts.signerDeleted) return base;
    if (facts.status == u"superseded") return copy("validationSupersededSignerDeleted");
    if (!isConfirmedValidation(facts.status)) return base;
    QStringList parts{base, copy("validationSignerDeleted")};
    if (facts.signedAt)
        parts << copy("validationSignedAt",
                      {{"date", formatShortDate(facts.signedAt->toLocal().toDateTime())}});
    return parts.join(QStringLiteral(" · "));
}

// Shows the two largest units: 3725 seconds reads as 1 hour 2 minutes, 65 seconds as 1 minute 5
// seconds. Below a minute only seconds remain.
QString liveCountdown(const Instant &expiresAt, const Instant &now) {
    const Remaining r = remaining(expiresAt, now);
    if (r.expired) return copy("liveCodeExpired");
    if (r.hours > 0)
        return copy("liveCodeHours", {{"hours", number(r.hours)}, {"minutes", number(r.minutes)}});
    if (r.minutes > 0)
        return copy("liveCodeMinutes", {{"minutes", number(r.minutes)}, {"seconds", number(r.seconds)}});
    return copy("liveCodeSeconds", {{"seconds", number(r.seconds)}});
}

// Coarser than the live code: 65 seconds reads as 1 minute, and anything under a minute gets the
// "soon" text without a number.
QString emailCountdown(const Instant &expiresAt, const Instant &now) {
    const Remaining r = remaining(expiresAt, now);
    if (r.expired) return copy("emailLinkExpired");
    if (r.hours > 0)
        return copy("emailLinkHours", {{"hours", number(r.hours)}, {"minutes", number(r.minutes)}});
    if (r.minutes > 0) return copy("emailLinkMinutes", {{"minutes", number(r.minutes)}});
    return copy("emailLinkSoon");
}

// Keeps the first character and everything after the first "@": "ab@cd" becomes "a***@cd". The
// star count is fixed, so the length of the name doesn't show. With nothing before or after the
// "@", or none at all, the result is just "***".
QString maskEmail(const QString &address) {
    const QString trimmed = address.trimmed();
    const qsizetype at = trimmed.indexOf(QLatin1Char('@'));
    if (at <= 0 || at == trimmed.size() - 1) return QStringLiteral("***");
    return trimmed.left(1) + QStringLiteral("***@") + trimmed.mid(at + 1);
}
