// Two linked divers: the companion writes and asks for a signature behind the window;
// the diver sees the message on the banner as they sign in, opens the chat from it and
// answers by keyboard, then opens the signing sheet from the inbox behind the bell. A diver
// who sends too many messages at once is held back, and the chat says why.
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
        j.typeText(QStringLiteral("Lucky you :murene:"));
        j.key(Qt::Key_Return);
        QVERIFY2(j.waitFor([&] { return bodies(j, companionToken, linkId).contains(QStringLiteral("Lucky you :murene:")); }),
                 j.why());
        QVERIFY2(j.waitFor([&] { return j.shownKeys(QStringLiteral("chat-msg-")).size() == 2; }),
                 qPrintable(j.shownKeys(QStringLiteral("chat-msg-")).join(QLatin1Char(' '))));
        j.shoot(QStringLiteral("chat-thread"));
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
        const QString more = j.isShown(QStringLiteral("nav-more")) ? QStringLiteral("nav-more") : QStringLiteral("top-more");
        QVERIFY2(j.press(more), j.why());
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
