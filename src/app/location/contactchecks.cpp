#include "contactchecks.h"

#include "l10n/uicopy.h"

#include <QRegularExpression>

std::optional<QUrl> emailUriFrom(const QString &text) {
    static const QRegularExpression address(QStringLiteral(R"(^[^@\s]+@[^@\s]+\.[^@\s]+$)"));
    const QString trimmed = text.trimmed();
    if (!address.match(trimmed).hasMatch()) return std::nullopt;
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(trimmed);
    return url;
}

std::optional<QString> optionalEmailValue(const QString &text) {
    if (!emailUriFrom(text)) return std::nullopt;
    return text.trimmed();
}

std::optional<QUrl> httpUrlFrom(const QString &text) {
    QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    if (!trimmed.contains(QLatin1String("://"))) trimmed.prepend(QLatin1String("https://"));
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return std::nullopt;
    return url;
}

std::optional<QString> optionalEmailError(const QString &text) {
    if (text.trimmed().isEmpty() || emailUriFrom(text)) return std::nullopt;
    return UiCopy::t(QStringLiteral("contactEmailInvalid"));
}

std::optional<QString> optionalPhoneError(const QString &text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    for (const QChar c : trimmed)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) return std::nullopt;
    return UiCopy::t(QStringLiteral("contactPhoneInvalid"));
}

std::optional<QString> optionalWebsiteError(const QString &text) {
    if (text.trimmed().isEmpty() || httpUrlFrom(text)) return std::nullopt;
    return UiCopy::t(QStringLiteral("contactWebsiteInvalid"));
}

std::optional<QString> firstOptionalContactError(const ContactFields &fields) {
    if (auto e = optionalEmailError(fields.email)) return e;
    if (auto e = optionalPhoneError(fields.phone)) return e;
    if (auto e = optionalPhoneError(fields.phoneWork)) return e;
    return optionalWebsiteError(fields.website);
}

ContactKeyboard keyboardForContactLabel(const QString &label) {
    const QString l = label.toLower();
    const auto any = [&l](std::initializer_list<const char *> words) {
        for (const char *w : words)
            if (l.contains(QLatin1String(w))) return true;
        return false;
    };
    if (any({"e-mail", "email"})) return ContactKeyboard::Email;
    if (any({"telefoon", "mobiel", "phone"})) return ContactKeyboard::Phone;
    if (any({"website", "url", "http"})) return ContactKeyboard::Url;
    return ContactKeyboard::Text;
}
