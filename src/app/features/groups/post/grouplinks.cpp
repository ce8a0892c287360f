/*
 * Turns a typed link into the text to store and decides whether it may be opened; groupHttpUri
 * normalises first, so both work from one form.
 */
#include "features/groups/post/grouplinks.h"

namespace {

bool groupLinkIsHttp(const QUrl &url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

} // namespace

QString normalizeGroupLinkUrl(const QString &text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return QString();
    const QUrl typed(trimmed, QUrl::StrictMode);
    if (groupLinkIsHttp(typed)) return trimmed;
    // Text with another scheme, such as mailto, skips the guess and is returned as typed;
    // groupHttpUri then refuses it.
    if (!typed.isValid() || typed.scheme().isEmpty()) {
        const QUrl guessed(QStringLiteral("https://") + trimmed, QUrl::StrictMode);
        if (guessed.isValid() && !guessed.host().isEmpty()) return guessed.toString(QUrl::FullyEncoded);
    }
    return trimmed;
}

std::optional<QUrl> groupHttpUri(const QString &text) {
    const QString normal = normalizeGroupLinkUrl(text);
    if (normal.isEmpty()) return std::nullopt;
    const QUrl url(normal, QUrl::StrictMode);
    if (!groupLinkIsHttp(url)) return std::nullopt;
    return url;
}
