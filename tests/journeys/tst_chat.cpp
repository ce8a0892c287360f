// Two linked divers: the companion writes and asks for a signature behind the window;
// the diver sees the message on the banner as they sign in, opens the chat from it and
// answers by keyboard, then opens the signing sheet from the inbox behind the bell. What
// the companion wrote shows as written, a picture named in it is never fetched, and what
// one diver leaves unsent stays theirs when the other signs in on the same computer. A
// diver who sends too many messages at once is held back, and the chat says why.
#include "../chat/outsidetext.h"
#include "journey.h"
#include "l10n/uicopy.h"
#include "testregistry.h"
#include "api/httppelarvindeapi.h"
#include "taskwait.h"
#include "testpictures.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using journeys::Journey;

namespace {

QStringList bodies(Journey &j, const QString &token, const QString &linkId) {
    QStringList out;
    for (const ChatMessage &m : testing::await(j.api().listChatMessages(token, linkId))) out << m.body;
    return out;
}

// Makes the picture the account's profile photo, as the account screen does.
bool setProfilePhoto(Journey &j, const QString &token, const QByteArray &png) {
    const QByteArray type = "multipart/form-data; boundary=face";
    const QByteArray form = "--face\r\nContent-Disposition: form-data; name=\"file\"; filename=\"face.png\"\r\n"
                            "Content-Type: image/png\r\n\r\n" +
                            png + "\r\n--face--\r\n";
    const testing::RawAnswer stored =
        testing::rawRequest("POST", QUrl(j.service.baseUrl() + QStringLiteral("/media/upload")), form,
                            {{"Authorization", "Bearer " + token.toUtf8()}, {"Content-Type", type}});
    const QByteArray id = QJsonDocument::fromJson(stored.body).object().value(QStringLiteral("id")).toString().toUtf8();
    if (stored.status != 201 || id.isEmpty()) return false;
    return testing::rawRequest("POST", QUrl(j.service.baseUrl() + QStringLiteral("/me/profile/avatar")),
                               R"({"media_id":")" + id + R"("})", testing::bearer(token))
               .status == 200;
}

// From the globe's chat chip: the buddies sheet's row of the chat, and the chat, with the
// keyboard in its input.
bool openChat(Journey &j, const QString &linkId) {
    if (!j.isShown(QStringLiteral("layer-chat")) && j.isShown(QStringLiteral("globe-layer-more")) &&
        !j.press(QStringLiteral("globe-layer-more")))
        return false;
    const QString row = QStringLiteral("buddy-chat-row-") + linkId;
    if (!j.press(QStringLiteral("layer-chat")) || !j.waitShown(row) || !j.press(row)) return false;
    if (!j.waitShown(QStringLiteral("chat-sheet"))) return false;
    return j.waitFor([&] { return j.focusedKey() == QStringLiteral("chat-input"); });
}

// Closes the chat, and the buddies sheet it was opened from.
bool closeChat(Journey &j) {
    j.key(Qt::Key_Escape);
    if (!j.waitGone(QStringLiteral("chat-sheet")) || !j.waitShown(QStringLiteral("buddies-sheet"))) return false;
    j.key(Qt::Key_Escape);
    return j.waitGone(QStringLiteral("buddies-sheet"));
}

} // namespace

class ChatJourney : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void answerTheChatThenOpenTheSigningRequest() {
        Journey j;
        QVERIFY2(j.startService(), j.why());
        const QString diver = QStringLiteral("chat.diver@example.org");
        const QString companion = QStringLiteral("chat.companion@example.org");
        const QString diverToken = j.createAccount(diver);
        const QString companionToken = j.createAccount(companion);
        QVERIFY2(!diverToken.isEmpty() && !companionToken.isEmpty(), j.why());
        // The companion's card of the diver is linked to the diver's account.
        const QString cardId = j.createBuddy(companionToken, QStringLiteral("Mara"));
        QVERIFY2(!cardId.isEmpty(), j.why());
        QVERIFY2(j.linkBuddy(companionToken, cardId, diverToken, diver), j.why());
        const QString diveId = j.createDive(companionToken, 18.0, 52, {cardId});
        QVERIFY2(!diveId.isEmpty(), j.why());
        const QList<DiveListItem> dives = j.dives(companionToken);
        QCOMPARE(dives.size(), 1);
        testing::await(j.api().requestDiveValidation(companionToken, cardId, {QStringLiteral("in_app")}, diveId,
                                                     QStringLiteral("buddy"), dives.first().startedAt));
        const QList<ChatSummary> chats = testing::await(j.api().listChats(companionToken));
        QCOMPARE(chats.size(), 1);
        const QString linkId = chats.first().linkId;
        testing::await(j.api().sendChatMessage(companionToken, QStringLiteral("Saw a :manta: today!"), QString(), linkId));
        // The last message names a picture on an address that counts who asks for it.
        testing::CountingListener listener;
        QVERIFY(listener.server.isListening());
        const QString markup = listener.picture();
        testing::await(j.api().sendChatMessage(companionToken, markup, QString(), linkId));
        QVERIFY(setProfilePhoto(j, companionToken, testing::pngBytes(120, 120, QColor(230, 120, 40))));
        // The pictures are taken at a second, smaller size when asked for.
        const bool small = qEnvironmentVariableIntValue("PELARVINDE_SHOTS_SMALL") == 1;
        QVERIFY2(j.launch(small ? QSize(900, 700) : QSize(1600, 1000)), j.why());

        // The newest notice, the message, comes first on the banner; its button opens
        // the chat, which takes the keyboard: Enter sends.
        QVERIFY2(j.signIn(diver), j.why());
        j.acknowledgeMilestones();
        QVERIFY2(j.waitShown(QStringLiteral("notice-banner")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("notice-open-buddies")), j.why());
        QCOMPARE(j.text(QStringLiteral("shell-inbox-count")), QStringLiteral("1"));
        QVERIFY_DRAWN_AS_WRITTEN(j.find(QStringLiteral("notice-banner")), markup);
        j.shoot(QStringLiteral("chat-banner"));
        // The search palette is modal: the banner waits while it is open, off its field.
        j.key(Qt::Key_K, Qt::ControlModifier);
        QVERIFY2(j.waitShown(QStringLiteral("search-palette")), j.why());
        QCOMPARE(j.focusedKey(), QStringLiteral("search-field"));
        QVERIFY2(!j.isShown(QStringLiteral("notice-banner")), j.why());
        j.shoot(QStringLiteral("chat-banner-search"));
        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitGone(QStringLiteral("search-palette")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("notice-banner")), j.why());
        QVERIFY2(j.press(QStringLiteral("notice-open-buddies")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("chat-sheet")), j.why());
        QVERIFY2(j.waitFor([&] { return !j.shownKeys(QStringLiteral("chat-msg-")).isEmpty(); }), j.why());
        QVERIFY2(j.waitFor([&] { return j.focusedKey() == QStringLiteral("chat-input"); }), qPrintable(j.focusedKey()));
        QVERIFY_DRAWN_AS_WRITTEN(j.find(QStringLiteral("chat-messages")), markup);
        j.typeText(QStringLiteral("Lucky you :murene:"));
        j.key(Qt::Key_Return);
        QVERIFY2(j.waitFor([&] { return bodies(j, companionToken, linkId).contains(QStringLiteral("Lucky you :murene:")); }),
                 j.why());
        QVERIFY2(j.waitFor([&] { return j.shownKeys(QStringLiteral("chat-msg-")).size() == 3; }),
                 qPrintable(j.shownKeys(QStringLiteral("chat-msg-")).join(QLatin1Char(' '))));
        j.shoot(QStringLiteral("chat-thread"));
        QVERIFY2(j.accessible(QStringLiteral("chat")), j.why());
        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitGone(QStringLiteral("chat-sheet")), j.why());

        // The globe's chat chip opens the chats, the companion's among them. A small
        // window folds the chip under the chips' "more".
        if (!j.isShown(QStringLiteral("layer-chat")) && j.isShown(QStringLiteral("globe-layer-more")))
            QVERIFY2(j.press(QStringLiteral("globe-layer-more")), j.why());
        QVERIFY2(j.press(QStringLiteral("layer-chat")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("buddies-sheet")), j.why());
        QVERIFY(j.find(QStringLiteral("buddies-tab-chat"))->property("selected").toBool());
        QVERIFY2(j.waitShown(QStringLiteral("buddy-chat-row-") + linkId), j.why());
        // The row's last message is the diver's answer, its creature drawn as in the chat.
        QVERIFY2(j.waitShown(QStringLiteral("buddy-chat-row-") + linkId + QStringLiteral("-glyphs")), j.why());
        QVERIFY(j.findIn(QStringLiteral("buddy-chat-row-") + linkId + QStringLiteral("-glyphs"),
                         QStringLiteral("chat-glyph-moray")));
        // The companion's photo shows on the row and, once it is opened, in the chat's head.
        const QString rowAvatar = QStringLiteral("buddy-chat-row-") + linkId + QStringLiteral("-avatar");
        QVERIFY2(j.waitFor([&] { return j.isShown(rowAvatar) && j.find(rowAvatar)->property("hasPhoto").toBool(); }),
                 j.why());
        j.shoot(QStringLiteral("chat-buddies-rows"));
        QVERIFY2(j.press(QStringLiteral("buddy-chat-row-") + linkId), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("chat-sheet")), j.why());
        QVERIFY2(j.waitFor([&] {
                     return j.isShown(QStringLiteral("chat-peer-avatar")) &&
                            j.find(QStringLiteral("chat-peer-avatar"))->property("hasPhoto").toBool();
                 }),
                 j.why());
        j.shoot(QStringLiteral("chat-peer-photo"));
        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitGone(QStringLiteral("chat-sheet")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("buddies-sheet")), j.why());
        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitGone(QStringLiteral("buddies-sheet")), j.why());

        // The signing request waits behind the bell; its inbox opens the signing sheet.
        if (j.isShown(QStringLiteral("notice-dismiss"))) QVERIFY2(j.press(QStringLiteral("notice-dismiss")), j.why());
        QVERIFY2(j.press(QStringLiteral("shell-inbox")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("open-inbox-sheet")), j.why());
        QVERIFY2(j.waitFor([&] { return !j.shownKeys(QStringLiteral("open-inbox-confirm-")).isEmpty(); }), j.why());
        j.shoot(QStringLiteral("chat-inbox"));
        QVERIFY2(j.press(j.shownKeys(QStringLiteral("open-inbox-confirm-")).first()), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("confirm-validation-sheet")), j.why());
        QVERIFY2(j.waitGone(QStringLiteral("open-inbox-sheet")), j.why());
        QCOMPARE(j.text(QStringLiteral("confirm-validation-fact-duration")), QStringLiteral("52 min"));
        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitGone(QStringLiteral("confirm-validation-sheet")), j.why());
        QCOMPARE(listener.calls, 0);
    }

    // In a small window the notice banner holds the top: the chat sheet, the buddy editor
    // and the dive editor open below it, their heads (the chat's menu and close, the buddy
    // editor's contact card buttons) free.
    void theBannerLeavesTheSheetsHeadsFree() {
        Journey j;
        QVERIFY2(j.startService(), j.why());
        const QString diver = QStringLiteral("banner.diver@example.org");
        const QString companion = QStringLiteral("banner.companion@example.org");
        const QString diverToken = j.createAccount(diver);
        const QString companionToken = j.createAccount(companion);
        QVERIFY2(!diverToken.isEmpty() && !companionToken.isEmpty(), j.why());
        const QString cardId = j.createBuddy(companionToken, QStringLiteral("Mara"));
        QVERIFY2(!cardId.isEmpty(), j.why());
        QVERIFY2(j.linkBuddy(companionToken, cardId, diverToken, diver), j.why());
        const QString diveId = j.createDive(companionToken, 18.0, 52, {cardId});
        QVERIFY2(!diveId.isEmpty(), j.why());
        const QList<DiveListItem> dives = j.dives(companionToken);
        QCOMPARE(dives.size(), 1);
        // Two notices wait: the signing request stays on the banner after the message.
        testing::await(j.api().requestDiveValidation(companionToken, cardId, {QStringLiteral("in_app")}, diveId,
                                                     QStringLiteral("buddy"), dives.first().startedAt));
        const QString linkId = testing::await(j.api().listChats(companionToken)).first().linkId;
        testing::await(j.api().sendChatMessage(companionToken, QStringLiteral("Up for a night dive?"), QString(), linkId));
        const QString ownCard = j.createBuddy(diverToken, QStringLiteral("Lotte"));
        QVERIFY2(!ownCard.isEmpty(), j.why());
        QVERIFY2(j.launch(QSize(900, 700)), j.why());
        QVERIFY2(j.signIn(diver), j.why());
        j.acknowledgeMilestones();
        QVERIFY2(j.waitShown(QStringLiteral("notice-banner")), j.why());

        const auto apart = [&j](const QString &sheetKey) {
            QQuickItem *banner = j.shown(QStringLiteral("notice-banner"));
            QQuickItem *sheet = j.shown(sheetKey);
            if (!banner || !sheet) return false;
            const QRectF bannerAt = banner->mapRectToScene(QRectF(0, 0, banner->width(), banner->height()));
            const QRectF sheetAt = sheet->mapRectToScene(QRectF(0, 0, sheet->width(), sheet->height()));
            return !bannerAt.intersects(sheetAt) && sheetAt.top() >= bannerAt.bottom();
        };
        QVERIFY2(openChat(j, linkId), j.why());
        QVERIFY2(j.waitSteady(QStringLiteral("chat-sheet")), j.why());
        QVERIFY2(j.waitFor([&] { return apart(QStringLiteral("chat-sheet")); }), "the banner covers the chat sheet");
        QVERIFY2(j.isShown(QStringLiteral("chat-close")), j.why());
        j.shoot(QStringLiteral("chat-banner-over-sheet"));
        QVERIFY2(closeChat(j), j.why());

        QVERIFY2(j.openLogbook(), j.why());
        QVERIFY2(j.press(QStringLiteral("logbook-tab-buddies")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("logbook-buddy-") + ownCard), j.why());
        // The row's edit action, behind the row's menu when the window is narrow.
        if (j.isShown(QStringLiteral("logbook-buddy-more-") + ownCard))
            QVERIFY2(j.press(QStringLiteral("logbook-buddy-more-") + ownCard), j.why());
        QVERIFY2(j.press(QStringLiteral("logbook-buddy-edit-") + ownCard), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("buddy-editor-page")), j.why());
        QVERIFY2(j.waitSteady(QStringLiteral("buddy-editor-page")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("notice-banner")), j.why());
        QVERIFY2(j.waitFor([&] { return apart(QStringLiteral("buddy-editor-page")); }),
                 "the banner covers the buddy editor");
        QVERIFY2(j.isShown(QStringLiteral("buddy-editor-icard-import")), j.why());
        QVERIFY2(j.isShown(QStringLiteral("buddy-editor-icard-export")), j.why());
        j.shoot(QStringLiteral("buddy-editor-banner"));
        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitGone(QStringLiteral("buddy-editor-page")), j.why());
        // The dive editor asks for more height than the window has left: it takes the room
        // below the banner.
        QVERIFY2(j.click(QStringLiteral("nav-new-dive")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("new-dive-page")), j.why());
        QVERIFY2(j.waitSteady(QStringLiteral("new-dive-page")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("notice-banner")), j.why());
        QVERIFY2(j.waitFor([&] { return apart(QStringLiteral("new-dive-page")); }), "the banner covers the dive editor");
        j.shoot(QStringLiteral("dive-editor-banner"));
        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitGone(QStringLiteral("new-dive-page")), j.why());
        // The lists' requests end before the window goes: one still waiting on the outbox
        // when the application is torn down resumes on a client that is gone.
        QVERIFY2(j.waitSteady(QStringLiteral("logbook-buddy-") + ownCard), j.why());
        j.wait(1500);
    }

    // A message that could not be sent and a half-typed one are kept for the diver who
    // wrote them; once they sign out, the companion signs in on the same running
    // application and finds neither in the same chat, and neither does the diver later.
    void unsentWordsGoWithTheSession() {
        Journey j;
        QVERIFY2(j.startService(), j.why());
        const QString diver = QStringLiteral("drafts.diver@example.org");
        const QString companion = QStringLiteral("drafts.companion@example.org");
        const QString diverToken = j.createAccount(diver);
        const QString companionToken = j.createAccount(companion);
        QVERIFY2(!diverToken.isEmpty() && !companionToken.isEmpty(), j.why());
        const QString cardId = j.createBuddy(companionToken, QStringLiteral("Mara"));
        QVERIFY2(!cardId.isEmpty(), j.why());
        QVERIFY2(j.linkBuddy(companionToken, cardId, diverToken, diver), j.why());
        const QList<ChatSummary> chats = testing::await(j.api().listChats(companionToken));
        QCOMPARE(chats.size(), 1);
        const QString linkId = chats.first().linkId;
        QVERIFY2(j.launch(QSize(1400, 900)), j.why());

        QVERIFY2(j.signIn(diver), j.why());
        j.acknowledgeMilestones();
        QVERIFY2(openChat(j, linkId), j.why());
        // The service goes away: the message turns red, to be sent again.
        j.stopService();
        j.typeText(QStringLiteral("Are you diving tomorrow?"));
        j.key(Qt::Key_Return);
        QVERIFY2(j.waitShown(QStringLiteral("chat-retry-local-0")), j.why());
        j.typeText(QStringLiteral("Half a"));
        QVERIFY2(j.restartService(), j.why());
        QVERIFY2(closeChat(j), j.why());
        // Opened again, both are there.
        QVERIFY2(openChat(j, linkId), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("chat-retry-local-0")), j.why());
        QCOMPARE(j.text(QStringLiteral("chat-input")), QStringLiteral("Half a"));
        QVERIFY2(closeChat(j), j.why());
        QVERIFY2(j.signOut(), j.why());

        QVERIFY2(j.signIn(companion), j.why());
        j.acknowledgeMilestones();
        QVERIFY2(openChat(j, linkId), j.why());
        QCOMPARE(j.text(QStringLiteral("chat-input")), QString());
        QVERIFY(j.shownKeys(QStringLiteral("chat-retry-")).isEmpty());
        QVERIFY(j.shownKeys(QStringLiteral("chat-pending-")).isEmpty());
        QVERIFY2(closeChat(j), j.why());
        QVERIFY2(j.signOut(), j.why());

        QVERIFY2(j.signIn(diver), j.why());
        j.acknowledgeMilestones();
        QVERIFY2(openChat(j, linkId), j.why());
        QCOMPARE(j.text(QStringLiteral("chat-input")), QString());
        QVERIFY(j.shownKeys(QStringLiteral("chat-retry-")).isEmpty());
        QVERIFY2(closeChat(j), j.why());
    }

    void aFloodIsHeldBackAndSaysWhy() {
        Journey j;
        QVERIFY2(j.startService(), j.why());
        const QString diver = QStringLiteral("chat.fast@example.org");
        const QString companion = QStringLiteral("chat.reader@example.org");
        const QString diverToken = j.createAccount(diver);
        const QString companionToken = j.createAccount(companion);
        QVERIFY2(!diverToken.isEmpty() && !companionToken.isEmpty(), j.why());
        const QString cardId = j.createBuddy(diverToken, QStringLiteral("Reader"));
        QVERIFY2(j.linkBuddy(diverToken, cardId, companionToken, companion), j.why());
        const QString linkId = testing::await(j.api().listChats(diverToken)).first().linkId;
        const bool small = qEnvironmentVariableIntValue("PELARVINDE_SHOTS_SMALL") == 1;
        QVERIFY2(j.launch(small ? QSize(900, 700) : QSize(1600, 1000)), j.why());
        QVERIFY2(j.signIn(diver), j.why());
        j.acknowledgeMilestones();
        QVERIFY2(j.openMore(), j.why());
        QVERIFY2(j.press(QStringLiteral("more-buddies")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("buddy-chat-") + linkId), j.why());
        QVERIFY2(j.press(QStringLiteral("buddy-chat-") + linkId), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("chat-sheet")), j.why());
        QVERIFY2(j.waitFor([&] { return j.focusedKey() == QStringLiteral("chat-input"); }), qPrintable(j.focusedKey()));
        // Thirty go through; the service holds back the next one.
        for (int i = 1; i <= 31; ++i) {
            j.typeText(QString::number(i));
            j.key(Qt::Key_Return);
        }
        QVERIFY2(j.waitShown(QStringLiteral("chat-retry-local-30"), 30'000), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("chat-error")), j.why());
        const QString why = j.text(QStringLiteral("chat-error"));
        const QString opening = l10n::t("chatSendTooFast").section(QLatin1Char('{'), 0, 0);
        QVERIFY2(why.startsWith(opening) && !why.contains(QLatin1Char('{')), qPrintable(why));
        QCOMPARE(j.text(QStringLiteral("chat-pending-status-local-30")), l10n::t("chatSendFailedRetry"));
        j.shoot(QStringLiteral("chat-too-fast"));
        QCOMPARE(bodies(j, companionToken, linkId).size(), 30);
        QVERIFY(!bodies(j, companionToken, linkId).contains(QStringLiteral("31")));
        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitGone(QStringLiteral("chat-sheet")), j.why());
    }
};

PELARVINDE_TEST(ChatJourney)
#include "tst_chat.moc"
