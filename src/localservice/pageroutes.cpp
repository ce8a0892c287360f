// The public pages the application opens in the browser when this service stands in for
// the product's web site: the terms, the privacy statement and the page a join link shows.
#include "router.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>

namespace localservice {

namespace {

// The title is escaped here, in both places it appears. The body is inserted as HTML just as
// given, so a caller that puts outside text into it must escape that text first, as joinPage does.
QByteArray page(const QString &title, const QString &body) {
    return (QStringLiteral("<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\">"
                           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
                           "<title>") +
            title.toHtmlEscaped() +
            QStringLiteral("</title><style>body{font-family:sans-serif;max-width:40em;margin:2em auto;"
                           "padding:0 1em;line-height:1.5}</style></head><body><h1>") +
            title.toHtmlEscaped() + QStringLiteral("</h1>") + body + QStringLiteral("</body></html>"))
        .toUtf8();
}

// The charset here has to agree with the toUtf8() and the meta tag in page().
Reply html(const QString &title, const QString &body) {
    return Reply::bytes(page(title, body), "text/html; charset=utf-8");
}

Reply terms(Call &) {
    return html(
        QStringLiteral("Terms of use"),
        QStringLiteral(
            "<p>This is the Pelarvinde local service: a stand-in for the online service that runs on "
            "your own computer. No company provides it to you and no contract comes with it.</p>"
            "<p>Your logbook lives in the service's data folder on this computer. Keep a copy of that "
            "folder if the dives matter to you: nobody else keeps one.</p>"
            "<p>The software comes as it is, without any warranty. You may use it for your own "
            "logbook; accounts you create here exist only on this computer.</p>"));
}

// A fixed text that names behaviour of the service, such as mails being written to mailbox.txt and
// no usage being measured. It has to be changed along with that behaviour.
Reply privacy(Call &) {
    return html(
        QStringLiteral("Privacy"),
        QStringLiteral(
            "<p>Everything you enter stays in the service's data folder on this computer. The local "
            "service sends nothing to anyone.</p>"
            "<p>No mail leaves the computer: the codes and links of sign-in, confirmation and password "
            "reset mails are written to the file mailbox.txt in the data folder.</p>"
            "<p>No usage is measured. The product-analytics choice in the account settings is kept, "
            "but nothing is collected either way.</p>"
            "<p>Dives and sites you share with a linked buddy can be read by that buddy's account on "
            "this service until you stop sharing them or the link ends.</p>"));
}

Reply joinPage(Call &c) {
    const QString token = c.param("token");
    // Checks the form of the code only: 8 to 256 letters, digits, underscores or hyphens, so "abc"
    // gives 404. The code is not looked up, so an expired or unknown one of the right form still
    // gets the page. Being static, the pattern is built once.
    static const QRegularExpression shape(QStringLiteral("^[A-Za-z0-9_\\-]{8,256}$"));
    if (!shape.match(token).hasMatch()) return Reply::detail(404, QStringLiteral("Not found"));
    // The pattern lets through no character that escaping would change, but page() inserts the
    // body raw, so the escaping has to stay in case the pattern is widened.
    return html(QStringLiteral("Pelarvinde join code"),
                QStringLiteral("<p>Open Pelarvinde on your computer, choose to enter a buddy's code and "
                               "type or paste this code:</p><p><code style=\"font-size:1.4em\">") +
                    token.toHtmlEscaped() +
                    QStringLiteral("</code></p><p>The code links your account with the diver who showed "
                                   "it to you, or, for a group's code, makes you a member of the group. It "
                                   "is valid for a short time only.</p>"));
}

// The short clips and stills the welcome deck and the logbook's tip strip show, as the
// product's site serves them; the program carries them (drawn and encoded at build time).
Reply marketingAsset(Call &c) {
    // The table is both the list of files that may be asked for and the source of their content
    // type. A name must equal one of the keys, so no path built from the request reaches the file
    // lookup below. A new clip or still needs an entry here as well as in the resources.
    static const QHash<QString, QByteArray> types{{QStringLiteral("first-dive.mp4"), "video/mp4"},
                                                  {QStringLiteral("add-site.mp4"), "video/mp4"},
                                                  {QStringLiteral("first-dive-thumb.jpg"), "image/jpeg"},
                                                  {QStringLiteral("add-site-thumb.jpg"), "image/jpeg"}};
    const QString name = c.param("file");
    const auto type = types.constFind(name);
    if (type == types.constEnd()) return Reply::detail(404, QStringLiteral("Not found"));
    // The ":/" prefix reads from the resources built into the program, not from disk. A listed
    // file that was not built in fails to open and also gives 404.
    QFile file(QStringLiteral(":/marketing/") + name);
    if (!file.open(QIODevice::ReadOnly)) return Reply::detail(404, QStringLiteral("Not found"));
    Reply reply = Reply::bytes(file.readAll(), *type);
    // The age is in seconds, one day. A clip replaced under the same name may go unnoticed by a
    // browser for that long.
    reply.headers.append(qMakePair(QByteArray("cache-control"), QByteArray("public, max-age=86400")));
    return reply;
}

} // namespace

// None of these handlers uses the caller's account, and all four are registered with {false},
// which the /me routes do not pass. A page that needs c.userId does not belong in this list as it
// stands.
void addPageRoutes(Router &r) {
    r.add("GET", QStringLiteral("/site-assets/assets/marketing/{file}"), marketingAsset, {false});
    r.add("GET", QStringLiteral("/voorwaarden"), terms, {false});
    r.add("GET", QStringLiteral("/privacy"), privacy, {false});
    r.add("GET", QStringLiteral("/j/{token}"), joinPage, {false});
}

} // namespace localservice
