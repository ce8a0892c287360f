// Two divers link their accounts through a join code typed in, and one shares a dive that
// the other then finds among the dives from buddies; all by keyboard from the more sheet.
// A diver invites a buddy card's person by e-mail, who accepts; the card then names the
// account, not its address; the link ended from the chat ends the share, and linked anew
// the two start with nothing shared.
#include "api/httppelarvindeapi.h"
#include "data/dateformat.h"
#include "journey.h"
#include "l10n/uicopy.h"
#include "taskwait.h"
#include "testregistry.h"

#include <QTest>

using journeys::Journey;

namespace {

// Returns false at the first step that fails, so the caller's QVERIFY2 stops there and prints
// j.why(). The sheet counts as open once its scan button shows, which callers press straight away.
// That says nothing about the lists in the sheet: callers that need a buddy or a share chip still
// wait for its key themselves.
bool openBuddiesSheet(Journey &j) {
    if (!j.openMore()) return false;
    if (!j.waitShown(QStringLiteral("more-buddies"))) return false;
    if (!j.press(QStringLiteral("more-buddies"))) return false;
    return j.waitShown(QStringLiteral("buddy-scan-qr"));
}

} // namespace

// Each slot starts its own service and creates its own accounts, so neither needs the other to
// have run. One window serves both people in turn, which is why each part closes its sheets and
// signs out before the other person signs in. A failed QVERIFY2 leaves the slot at once, so later
// steps may rely on everything checked before them.
class BuddiesJourney : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The API only sets up the accounts and the dive and, at the end, reads back the saved
    // birthday; all between goes through the window. Three values carry the story across the
    // sign-outs: the link read off the diver's sheet, the dive's id, and the friend's id cut out
    // of a chip's key.
    void linkByTypedCodeAndShareADive() {
        Journey j;
        QVERIFY2(j.startService(), j.why());
        const QString diver = QStringLiteral("buddies.diver@example.org");
        const QString friendly = QStringLiteral("buddies.friend@example.org");
        const QString diverToken = j.createAccount(diver);
        QVERIFY2(!diverToken.isEmpty(), j.why());
        const QString friendToken = j.createAccount(friendly);
        QVERIFY2(!friendToken.isEmpty(), j.why());
        const QString diveId = j.createDive(diverToken, 21.0, 48);
        QVERIFY2(!diveId.isEmpty(), j.why());
        QVERIFY2(j.launch(QSize(1600, 1000)), j.why());

        // The diver shows a join code and reads its link off the sheet.
        QVERIFY2(j.signIn(diver), j.why());
        QVERIFY2(openBuddiesSheet(j), j.why());
        j.shoot(QStringLiteral("buddies-chat"));
        QVERIFY2(j.press(QStringLiteral("buddy-show-qr")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("join-qr-url")), j.why());
        // Kept in a local because it is typed later under the other account, when this sheet is
        // long closed.
        const QString link = j.text(QStringLiteral("join-qr-url"));
        QVERIFY2(link.contains(QStringLiteral("/j/")), qPrintable(link));
        // Needed for more than the button itself: the friend uses the code after this sheet has
        // closed, and copying is what keeps it valid until then.
        QVERIFY2(j.press(QStringLiteral("join-qr-copy")), j.why());
        j.shoot(QStringLiteral("buddies-join-code"));
        // Two sheets lie on top of each other, and each Escape is meant for one. Waiting for the
        // upper one to go keeps the second Escape from reaching a sheet that is still closing.
        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitGone(QStringLiteral("join-qr-sheet")), j.why());
        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitGone(QStringLiteral("buddies-sheet")), j.why());
        QVERIFY2(j.signOut(), j.why());

        // The friend types the code in the buddies sheet; the diver shows as linked.
        QVERIFY2(j.signIn(friendly), j.why());
        QVERIFY2(openBuddiesSheet(j), j.why());
        QVERIFY2(j.press(QStringLiteral("buddy-scan-qr")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("buddy-scan-code-field")), j.why());
        // typeText names no field, so the link goes wherever the focus is. Without this check a
        // lost focus would only show up later, as a link that never came about.
        QCOMPARE(j.focusedKey(), QStringLiteral("buddy-scan-code-field"));
        // The whole link is typed, not just the part after "/j/", so the field has to take it in
        // that form.
        j.typeText(link);
        j.key(Qt::Key_Return);
        // The key ends in an id the test does not know, so it waits for any key with this prefix.
        QVERIFY2(j.waitFor([&] { return !j.shownKeys(QStringLiteral("buddy-chat-")).isEmpty(); }), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("buddy-scan-linked")), j.why());
        j.acknowledgeMilestones();
        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitGone(QStringLiteral("buddies-sheet")), j.why());
        QVERIFY2(j.signOut(), j.why());

        // The diver shares the dive with the friend on the share tab.
        QVERIFY2(j.signIn(diver), j.why());
        j.acknowledgeMilestones();
        QVERIFY2(openBuddiesSheet(j), j.why());
        QVERIFY2(j.press(QStringLiteral("buddies-tab-share")), j.why());
        QVERIFY2(j.waitFor([&] { return !j.shownKeys(QStringLiteral("share-buddy-")).isEmpty(); }), j.why());
        // Calling first() is sound only because the wait above saw a chip. The friend is the
        // diver's only linked buddy, so the first chip is the right one.
        const QString chip = j.shownKeys(QStringLiteral("share-buddy-")).first();
        QVERIFY2(j.press(chip), j.why());
        QVERIFY2(j.press(QStringLiteral("share-dive-") + diveId), j.why());
        QVERIFY2(j.press(QStringLiteral("share-selected")), j.why());
        // One dive for one buddy makes one share. The text is compared whole, so a changed wording
        // or count fails here, and the failure prints the sheet's own error instead of j.why().
        QVERIFY2(j.waitFor([&] { return j.text(QStringLiteral("buddies-notice")) == QStringLiteral("1 share(s) set."); }),
                 qPrintable(j.text(QStringLiteral("buddies-error"))));
        j.acknowledgeMilestones();
        // The chip's key is the prefix plus the friend's id: "share-buddy-42" without its 12
        // leading characters gives "42". With a dive "7" the row awaited next is then
        // "shared-dive-7-42".
        const QString friendId = chip.mid(QStringLiteral("share-buddy-").size());
        QVERIFY2(j.waitShown(QStringLiteral("shared-dive-") + diveId + QLatin1Char('-') + friendId), j.why());
        j.shoot(QStringLiteral("buddies-share"));
        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitGone(QStringLiteral("buddies-sheet")), j.why());
        QVERIFY2(j.signOut(), j.why());

        // The friend finds it among the dives from buddies.
        QVERIFY2(j.signIn(friendly), j.why());
        j.acknowledgeMilestones();
        QVERIFY2(j.openLogbook(), j.why());
        QVERIFY2(j.press(QStringLiteral("logbook-source-shared")), j.why());
        QVERIFY2(j.waitRow(diveId), j.why());

        // Its buddies tab shows the diver as linked.
        QVERIFY2(j.press(QStringLiteral("logbook-tab-buddies")), j.why());
        QVERIFY2(j.waitFor([&] { return !j.shownKeys(QStringLiteral("buddy-status-")).isEmpty(); }), j.why());
        // The key holds both id and state, as in "buddy-status-42-linked". The ending is checked
        // before the id is cut out, since dropping the last 7 characters is right only for
        // "-linked": "42-linked" becomes "42".
        const QString status = j.shownKeys(QStringLiteral("buddy-status-")).first();
        QVERIFY2(status.endsWith(QStringLiteral("-linked")), j.why());
        j.shoot(QStringLiteral("buddies-logbook"));
        // The linked buddy's chat opens from its row.
        const QString linkedId = status.mid(QStringLiteral("buddy-status-").size()).chopped(QStringLiteral("-linked").size());
        QVERIFY2(j.press(QStringLiteral("logbook-buddy-chat-") + linkedId), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("chat-sheet")), j.why());
        // The sheet can show before the name is filled in, so the name gets a wait of its own.
        QVERIFY2(j.waitFor([&] { return !j.text(QStringLiteral("chat-peer-name")).isEmpty(); }), j.why());
        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitGone(QStringLiteral("chat-sheet")), j.why());

        // A new buddy opens in the editor; its birthday is picked by keyboard. The picker
        // opens thirty years back on today's day, and Escape closes only the picker.
        QVERIFY2(j.press(QStringLiteral("nav-new-buddy")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("buddy-editor-page")), j.why());
        QVERIFY2(j.waitSteady(QStringLiteral("buddy-editor-page")), j.why());
        QVERIFY2(j.accessible(QStringLiteral("buddy-editor")), j.why());
        j.shoot(QStringLiteral("buddies-editor"));
        QVERIFY2(j.type(QStringLiteral("buddy-editor-name"), QStringLiteral("Mira Koster")), j.why());
        // The starting value, against which the Escape further down is compared.
        QCOMPARE(j.text(QStringLiteral("buddy-editor-birthday-value")), l10n::t("notSpecified"));
        // The key holds the date in ISO form, so the expected day must be worked out just as the
        // picker does it. addYears falls back to the last valid day: 29 February 2024 gives 28
        // February 1994.
        const QDate opensOn = QDate::currentDate().addYears(-30);
        const QString opensKey = QStringLiteral("buddy-editor-birthday-day-") + opensOn.toString(Qt::ISODate);
        QVERIFY2(j.press(QStringLiteral("buddy-editor-birthday")), j.why());
        QVERIFY2(j.waitShown(opensKey), j.why());
        // Being visible is not enough: the keys pressed later act from the day that has the
        // cursor. A missing property would read as false and fail too.
        QVERIFY(j.find(opensKey)->property("cursor").toBool());
        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitGone(opensKey), j.why());
        QVERIFY(j.isShown(QStringLiteral("buddy-editor-page")));
        // Opening the picker and leaving it must not count as a choice, even though a day already
        // had the cursor.
        QCOMPARE(j.text(QStringLiteral("buddy-editor-birthday-value")), l10n::t("notSpecified"));
        QVERIFY2(j.press(QStringLiteral("buddy-editor-birthday")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("buddy-editor-birthday-days")), j.why());
        j.shoot(QStringLiteral("buddies-birthday-picker"));
        // Page Up goes one month back and Return picks the day: from 15 June 1995 to 15 May 1995.
        j.key(Qt::Key_PageUp);
        j.key(Qt::Key_Return);
        QVERIFY2(j.waitGone(QStringLiteral("buddy-editor-birthday-days")), j.why());
        // addMonths also falls back to the month's last day, so 31 March 1995 gives 28 February
        // 1995, and the picker has to agree. formatDate is given a date with a time; noon stays
        // clear of either edge of the day.
        const QDate birthday = opensOn.addMonths(-1);
        QCOMPARE(j.text(QStringLiteral("buddy-editor-birthday-value")), formatDate(QDateTime(birthday, QTime(12, 0))));
        QVERIFY2(j.isShown(QStringLiteral("buddy-editor-birthday-clear")), j.why());
        QVERIFY2(j.press(QStringLiteral("buddy-editor-save")), j.why());
        QVERIFY2(j.waitGone(QStringLiteral("buddy-editor-page")), j.why());
        // Read from the service with the friend's token, so it proves the save and not just what
        // the editor showed. It stays false when no card has the name, and the birthday is tested
        // for presence before it is read.
        bool stored = false;
        for (const BuddyFiche &fiche : testing::await(j.api().listBuddyFiches(friendToken, false)))
            if (fiche.name == QStringLiteral("Mira Koster"))
                stored = fiche.birthday && fiche.birthday->toDateTime().date() == birthday;
        QVERIFY2(stored, "the picked birthday was not saved");
    }

    // The same pair is linked twice, first through an invitation tied to the card and then through
    // a join code. The dive is shared only during the first link, so whatever is shared after the
    // second would be a leftover.
    void inviteByMailThenUnlinkAndLinkAgain() {
        Journey j;
        QVERIFY2(j.startService(), j.why());
        const QString diver = QStringLiteral("buddies.mara@example.org");
        const QString pal = QStringLiteral("buddies.pal@example.org");
        const QString diverToken = j.createAccount(diver);
        const QString palToken = j.createAccount(pal);
        QVERIFY2(!diverToken.isEmpty() && !palToken.isEmpty(), j.why());
        const QString card = j.createBuddy(diverToken, QStringLiteral("Bobby"));
        const QString diveId = j.createDive(diverToken, 17.0, 44);
        QVERIFY2(!card.isEmpty() && !diveId.isEmpty(), j.why());
        QVERIFY2(j.launch(QSize(1600, 1000)), j.why());

        // The diver invites Bobby's person by e-mail from the card's row.
        QVERIFY2(j.signIn(diver), j.why());
        j.acknowledgeMilestones();
        QVERIFY2(j.openLogbook(), j.why());
        QVERIFY2(j.press(QStringLiteral("logbook-tab-buddies")), j.why());
        QVERIFY2(j.press(QStringLiteral("logbook-buddy-link-") + card), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("buddy-link-sheet")), j.why());
        QVERIFY2(j.waitSteady(QStringLiteral("buddy-link-sheet")), j.why());
        QVERIFY2(j.accessible(QStringLiteral("buddy-link")), j.why());
        QVERIFY2(j.type(QStringLiteral("buddy-link-email"), pal), j.why());
        j.key(Qt::Key_Return);
        // The sheet closing is the sign that the invitation was accepted for sending; if it stays
        // open, its own error text is printed.
        QVERIFY2(j.waitGone(QStringLiteral("buddy-link-sheet")), qPrintable(j.text(QStringLiteral("buddy-link-error"))));
        QVERIFY2(j.signOut(), j.why());

        // The pal accepts in the buddies sheet.
        QVERIFY2(j.signIn(pal), j.why());
        j.acknowledgeMilestones();
        QVERIFY2(openBuddiesSheet(j), j.why());
        QVERIFY2(j.waitFor([&] { return !j.shownKeys(QStringLiteral("buddy-accept-")).isEmpty(); }), j.why());
        QVERIFY2(j.press(j.shownKeys(QStringLiteral("buddy-accept-")).first()), j.why());
        // The chat entry appearing shows that the acceptance went through, so the pal is not
        // signed out too early.
        QVERIFY2(j.waitFor([&] { return !j.shownKeys(QStringLiteral("buddy-chat-")).isEmpty(); }), j.why());
        j.acknowledgeMilestones();
        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitGone(QStringLiteral("buddies-sheet")), j.why());
        QVERIFY2(j.signOut(), j.why());

        // Bobby's row is linked and names the account as it is seen, never its address.
        QVERIFY2(j.signIn(diver), j.why());
        j.acknowledgeMilestones();
        QVERIFY2(j.openLogbook(), j.why());
        QVERIFY2(j.press(QStringLiteral("logbook-tab-buddies")), j.why());
        const QString row = QStringLiteral("logbook-buddy-") + card;
        QVERIFY2(j.waitShown(QStringLiteral("buddy-status-") + card + QStringLiteral("-linked")), j.why());
        // The expected name is the part of the address before the "@". Finding it does not rule
        // out the full address, which begins with the same text, hence the second check.
        const QString account = l10n::t("buddyAccountSubtitle", {{QStringLiteral("name"), QStringLiteral("buddies.pal")}});
        QVERIFY2(j.shownText(row).contains(account), qPrintable(j.shownText(row)));
        QVERIFY2(!j.shownText(row).contains(pal), qPrintable(j.shownText(row)));
        j.shoot(QStringLiteral("buddies-mail-linked"));

        // The diver shares the dive, then ends the link from the chat: the share ends with it.
        QVERIFY2(openBuddiesSheet(j), j.why());
        QVERIFY2(j.press(QStringLiteral("buddies-tab-share")), j.why());
        QVERIFY2(j.waitFor([&] { return !j.shownKeys(QStringLiteral("share-buddy-")).isEmpty(); }), j.why());
        const QString chip = j.shownKeys(QStringLiteral("share-buddy-")).first();
        const QString palId = chip.mid(QStringLiteral("share-buddy-").size());
        QVERIFY2(j.press(chip), j.why());
        QVERIFY2(j.press(QStringLiteral("share-dive-") + diveId), j.why());
        QVERIFY2(j.press(QStringLiteral("share-selected")), j.why());
        // Kept for the end of the test, where the same row must not be there after the new link.
        const QString shared = QStringLiteral("shared-dive-") + diveId + QLatin1Char('-') + palId;
        QVERIFY2(j.waitShown(shared), qPrintable(j.text(QStringLiteral("buddies-error"))));
        j.acknowledgeMilestones();
        QVERIFY2(j.press(QStringLiteral("buddies-tab-chat")), j.why());
        QVERIFY2(j.waitFor([&] { return !j.shownKeys(QStringLiteral("buddy-chat-")).isEmpty(); }), j.why());
        QVERIFY2(j.press(j.shownKeys(QStringLiteral("buddy-chat-")).first()), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("chat-sheet")), j.why());
        QVERIFY2(j.press(QStringLiteral("chat-menu")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("chat-unlink")) && j.press(QStringLiteral("chat-unlink")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("chat-unlink-confirm-yes")), j.why());
        QVERIFY2(j.press(QStringLiteral("chat-unlink-confirm-yes")), j.why());
        // Only the chat closes after the confirmation. The buddies sheet is still open beneath it,
        // so its tabs are pressed without opening it again.
        QVERIFY2(j.waitGone(QStringLiteral("chat-sheet")), j.why());
        QVERIFY2(j.press(QStringLiteral("buddies-tab-share")), j.why());
        // The pal was the diver's only linked account, so the share tab now asks for a link
        // instead of offering chips.
        QVERIFY2(j.waitShown(QStringLiteral("share-link-first")), j.why());

        // Linked again by a join code, the two start with nothing shared.
        QVERIFY2(j.press(QStringLiteral("buddies-tab-chat")), j.why());
        QVERIFY2(j.press(QStringLiteral("buddy-show-qr")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("join-qr-url")), j.why());
        const QString link = j.text(QStringLiteral("join-qr-url"));
        // Copied, the code is handed out and stays valid once the sheet closes.
        QVERIFY2(j.press(QStringLiteral("join-qr-copy")), j.why());
        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitGone(QStringLiteral("join-qr-sheet")), j.why());
        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitGone(QStringLiteral("buddies-sheet")), j.why());
        QVERIFY2(j.signOut(), j.why());
        QVERIFY2(j.signIn(pal), j.why());
        j.acknowledgeMilestones();
        QVERIFY2(openBuddiesSheet(j), j.why());
        QVERIFY2(j.press(QStringLiteral("buddy-scan-qr")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("buddy-scan-code-field")), j.why());
        j.typeText(link);
        j.key(Qt::Key_Return);
        QVERIFY2(j.waitShown(QStringLiteral("buddy-scan-linked")), j.why());
        j.acknowledgeMilestones();
        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitGone(QStringLiteral("buddies-sheet")), j.why());
        QVERIFY2(j.openLogbook(), j.why());
        QVERIFY2(j.press(QStringLiteral("logbook-source-shared")), j.why());
        // The empty notice is awaited first: a missing row alone could just mean that the list had
        // not loaded yet. After that, find must not turn up the row at all, shown or hidden.
        QVERIFY2(j.waitShown(QStringLiteral("logbook-empty")), j.why());
        QVERIFY(!j.find(QStringLiteral("logbook-dive-") + diveId));
        QVERIFY2(j.signOut(), j.why());
        QVERIFY2(j.signIn(diver), j.why());
        j.acknowledgeMilestones();
        QVERIFY2(openBuddiesSheet(j), j.why());
        QVERIFY2(j.press(QStringLiteral("buddies-tab-share")), j.why());
        // The diver's side is checked in the same order, the notice before the missing row.
        QVERIFY2(j.waitShown(QStringLiteral("share-nothing-yet")), j.why());
        QVERIFY(!j.isShown(shared));
        j.shoot(QStringLiteral("buddies-relinked-share"));
    }
};

// The class is declared in a .cpp file, so the moc output included below is what supplies the code
// behind its Q_OBJECT; without it the test would not link.
PELARVINDE_TEST(BuddiesJourney)
#include "tst_buddies.moc"
