// A diver opens the personal page from the more sheet and, by keyboard, fills in the
// personal and medical details, adds a certification with a photo of its front, shares it
// by e-mail after confirming the address, and the recipient's link, opened with a plain
// HTTP client, shows exactly the shared certification and nothing else of the dossier.
#include "journey.h"
#include "taskwait.h"
#include "testregistry.h"

#include "api/httppelarvindeapi.h"
#include "l10n/uicopy.h"

#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using journeys::Journey;

namespace {

// The newest link of that kind mailed to that address.
QString mailedLink(const QString &dataDir, const QString &email, const QString &kind) {
    // The file is read afresh on each call, so mail written since the last call is seen. A mailbox
    // that cannot be opened gives an empty link, the same answer as no matching mail, and the
    // caller has to check for it.
    QFile file(dataDir + QStringLiteral("/mailbox.txt"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    // The address, the kind and the link are runs of non-blank characters, one blank apart and in
    // this order; a line laid out otherwise is passed over without an error.
    const QRegularExpression line(QStringLiteral("to=(\\S+) kind=(\\S+) link=(\\S+)"));
    QString link;
    for (const QString &l : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        const auto m = line.match(l);
        // The loop does not stop at a match, so a later line replaces an earlier one and the last
        // match in the file wins. That is the newest link as long as mail is appended at the end.
        // Address and kind are compared whole and case-sensitively, so mail to the doctor cannot
        // stand in for mail to the instructor.
        if (m.hasMatch() && m.captured(1) == email && m.captured(2) == kind) link = m.captured(3);
    }
    return link;
}

// The window's size: PELARVINDE_SHOTS_SIZE ("900x700") for screenshots at another size.
QSize windowSize() {
    // An unset variable reads as an empty string, which splits into one part and so falls through
    // to the default size. The separator is a lower-case x: "900x700" gives the parts 900 and 700.
    const QStringList parts = qEnvironmentVariable("PELARVINDE_SHOTS_SIZE").split(QLatin1Char('x'));
    // toInt gives 0 for text that is no number, so the tests for more than zero turn away words as
    // well as zero and negative sizes: "900xabc" ends in the default, not in a window without
    // height.
    if (parts.size() == 2 && parts[0].toInt() > 0 && parts[1].toInt() > 0)
        return QSize(parts[0].toInt(), parts[1].toInt());
    return QSize(1400, 900);
}

} // namespace

// Walks one diver's dossier from an empty page to a deleted certification, in a single slot whose
// steps build on each other. The window is worked through Journey by the keys of its items, and
// after a save the same data is read back through the service's own interface with the diver's
// token, so a screen that merely looks right does not pass. Ids the service hands out are then
// used to find the matching rows, thumbnails and buttons in the window.
class DossierJourney : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The QVERIFY and QCOMPARE macros return from the slot when they fail, so the first broken
    // step ends the journey and later steps may rely on what earlier ones left behind: the
    // certification needs no second set-up for sharing, and the count of shares includes the
    // medical one made before it.
    void fillShareAndOpenTheLink() {
        Journey j;
        QVERIFY2(j.startService(), j.why());
        const QString email = QStringLiteral("dossier.diver@example.org");
        // The account is made at the service before the window is launched. Its token serves the
        // direct reads below, while the window signs in by itself with the e-mail address.
        const QString token = j.createAccount(email);
        QVERIFY2(!token.isEmpty(), j.why());
        QVERIFY2(j.launch(windowSize()), j.why());
        QVERIFY2(j.signIn(email), j.why());

        QVERIFY2(j.openMore(Journey::By::Mouse), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("more-personal")), j.why());
        QVERIFY2(j.press(QStringLiteral("more-personal")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("personal-page")), j.why());
        QVERIFY2(j.waitSteady(QStringLiteral("personal-page")), j.why());
        QVERIFY2(j.accessible(QStringLiteral("dossier")), j.why());
        // The save button becoming enabled is taken as the end of loading. The line after it can
        // therefore demand at once, without waiting, that the loading notice is gone.
        QVERIFY2(j.waitFor([&] { return j.find(QStringLiteral("personal-save"))->isEnabled(); }), j.why());
        QVERIFY(!j.isShown(QStringLiteral("personal-loading")));
        j.shoot(QStringLiteral("personal-empty"));

        // The personal details, typed field by field; the country by its Dutch name.
        QVERIFY2(j.type(QStringLiteral("personal-address"), QStringLiteral("Dijkstraat 4")), j.why());
        QVERIFY2(j.type(QStringLiteral("personal-city"), QStringLiteral("Zierikzee")), j.why());
        QVERIFY2(j.type(QStringLiteral("personal-country"), QStringLiteral("Nederland")), j.why());
        // Escape must leave both the page and the typed country in place: the next field belongs
        // to the same page, and the country is compared after the save.
        j.key(Qt::Key_Escape);
        // The last two groups of this number are searched for in the shared page further down, so
        // the two texts have to be changed together.
        QVERIFY2(j.type(QStringLiteral("personal-phone"), QStringLiteral("+31 (6) 1234 5678")), j.why());
        QVERIFY2(j.type(QStringLiteral("personal-mobile"), QStringLiteral("+31 6 2222 3333")), j.why());
        QVERIFY2(j.type(QStringLiteral("personal-height"), QStringLiteral("182")), j.why());
        QVERIFY2(j.type(QStringLiteral("personal-remarks"), QStringLiteral("Wears a hood")), j.why());
        QVERIFY2(j.press(QStringLiteral("personal-save")), j.why());
        // Each call asks the service again and blocks until the answer is in, so the lambda can be
        // polled and never shows a remembered state.
        const auto personal = [&] { return testing::await(j.api().getPersonal(token)); };
        // The address alone is waited for. The comparisons after it read once, so they count on
        // the other fields being stored by the same save.
        QVERIFY2(j.waitFor([&] { return personal().address == QStringLiteral("Dijkstraat 4"); }),
                 "the personal details were not saved");
        // The page's labels are in English, yet the Dutch name is understood, and what is stored
        // is the two-letter country code, not the text typed.
        QCOMPARE(personal().country, std::optional<QString>(QStringLiteral("NL")));
        QCOMPARE(personal().heightCm, std::optional<double>(182));
        // A field left alone has to stay without a value; saving the rest of the form must not
        // fill in a default.
        QVERIFY(!personal().sex.has_value());

        // The medical details: a blood type picked by keyboard, allergies typed.
        QVERIFY2(j.press(QStringLiteral("personal-blood-type")), j.why());
        // A fixed pause before the keys, as no condition is polled here to tell that the choices
        // are ready for them.
        j.wait(300);
        // One step down from the unset choice and Return must land on blood type A, which is
        // compared after the save. Putting another entry ahead of it in the list would change the
        // result.
        j.key(Qt::Key_Down);
        j.key(Qt::Key_Return);
        QVERIFY2(j.type(QStringLiteral("personal-allergies"), QStringLiteral("Penicillin")), j.why());
        // The medical part has its own save button and is read back through its own call, apart
        // from the personal details saved before.
        QVERIFY2(j.press(QStringLiteral("personal-medical-save")), j.why());
        const auto medical = [&] { return testing::await(j.api().getMedical(token)); };
        QVERIFY2(j.waitFor([&] { return medical().allergies == QStringLiteral("Penicillin"); }),
                 "the medical details were not saved");
        QCOMPARE(medical().bloodType, std::optional<QString>(QStringLiteral("A")));
        // Filled in, each field still says what it holds, the texts of several lines as the
        // one-line fields.
        const QList<std::pair<QString, QString>> filledLabels{
            {QStringLiteral("personal-address"), QStringLiteral("Address")},
            {QStringLiteral("personal-mobile"), QStringLiteral("Mobile")},
            {QStringLiteral("personal-remarks"), QStringLiteral("Remarks")},
            {QStringLiteral("personal-allergies"), QStringLiteral("Allergies")}};
        // The label's key is the field's key with "-floating-label" added, so personal-city, for
        // example, could join the list with no more than its name and its label.
        for (const auto &[field, label] : filledLabels)
            QCOMPARE(j.shownText(field + QStringLiteral("-floating-label")), label);
        j.shoot(QStringLiteral("personal-filled"));

        // The medical details shared with a doctor, after the address was confirmed.
        QVERIFY2(j.press(QStringLiteral("personal-medical-share")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("personal-medical-share-email")), j.why());
        QVERIFY2(
            j.type(QStringLiteral("personal-medical-share-email"), QStringLiteral("dr.kelp@example.org")),
            j.why());
        j.shoot(QStringLiteral("personal-medical-share-sheet"));
        QVERIFY2(j.press(QStringLiteral("personal-medical-share-send")), j.why());
        // Send leads to a question first. The share is looked for at the service after the
        // confirming button was pressed and the address field has gone, which shows that the sheet
        // was closed.
        QVERIFY2(j.waitShown(QStringLiteral("personal-medical-share-confirm-send")), j.why());
        QVERIFY2(j.press(QStringLiteral("personal-medical-share-confirm-send")), j.why());
        QVERIFY2(j.waitGone(QStringLiteral("personal-medical-share-email")), j.why());
        const auto outgoing = [&] { return testing::await(j.api().listOutgoingDisclosures(token)); };
        // The account is new, so exactly one share is expected. It stays in the list for the rest
        // of the journey, which is why the certification's share later brings the count to 2.
        QVERIFY2(j.waitFor([&] { return outgoing().size() == 1; }), "the medical share was not created");
        QCOMPARE(outgoing().first().kind, QStringLiteral("medical"));
        QCOMPARE(outgoing().first().audience, QStringLiteral("doctor"));
        // The row is found by the id from the service, which ties what the page lists to the very
        // share that was stored.
        QVERIFY2(j.waitShown(QStringLiteral("personal-disclosure-out-") + outgoing().first().id), j.why());

        // An emergency contact and an insurance, each typed into its dialog.
        QVERIFY2(j.press(QStringLiteral("personal-ice-add")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("personal-ice-dialog-name")), j.why());
        QVERIFY2(j.type(QStringLiteral("personal-ice-dialog-name"), QStringLiteral("Marit")), j.why());
        QVERIFY2(j.type(QStringLiteral("personal-ice-dialog-phone"), QStringLiteral("+31 6 9876 5432")),
                 j.why());
        j.shoot(QStringLiteral("personal-ice-dialog"));
        QVERIFY2(j.press(QStringLiteral("personal-ice-dialog-save")), j.why());
        const auto contacts = [&] { return testing::await(j.api().listEmergencyContacts(token)); };
        QVERIFY2(j.waitFor([&] { return contacts().size() == 1; }), "the contact was not created");
        QVERIFY2(j.waitShown(QStringLiteral("personal-ice-") + contacts().first().id), j.why());
        QVERIFY2(j.press(QStringLiteral("personal-insurance-add")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("personal-insurance-dialog-company")), j.why());
        // The company is already filled in when the dialog opens and is not typed here. Finding
        // the same name at the service afterwards shows that an offered value is saved like a
        // typed one.
        QCOMPARE(j.text(QStringLiteral("personal-insurance-dialog-company")), QStringLiteral("DAN"));
        // The line break belongs to the check: the title has to be the whole first line, so a
        // longer title that merely begins with the same word fails.
        QVERIFY2(j.shownText(QStringLiteral("personal-insurance-dialog-panel")).startsWith(QStringLiteral("Insurance\n")),
                 qPrintable(j.shownText(QStringLiteral("personal-insurance-dialog-panel"))));
        QCOMPARE(j.shownText(QStringLiteral("personal-insurance-dialog-company-floating-label")),
                 QStringLiteral("Company"));
        QVERIFY2(j.type(QStringLiteral("personal-insurance-dialog-number"), QStringLiteral("P-77")), j.why());
        j.shoot(QStringLiteral("personal-insurance-dialog"));
        QVERIFY2(j.press(QStringLiteral("personal-insurance-dialog-save")), j.why());
        const auto insurance = [&] { return testing::await(j.api().listInsurance(token)); };
        QVERIFY2(j.waitFor([&] { return insurance().size() == 1; }), "the insurance was not created");
        QCOMPARE(insurance().first().company, std::optional<QString>(QStringLiteral("DAN")));
        QCOMPARE(insurance().first().number, std::optional<QString>(QStringLiteral("P-77")));

        // A professional credential: the role chosen by keyboard, the organisation as offered.
        QVERIFY2(j.press(QStringLiteral("personal-credential-add")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("personal-credential-member")), j.why());
        // The agency is filled in beforehand too and left as it is; it returns in the text of the
        // credential's row.
        QCOMPARE(j.text(QStringLiteral("personal-credential-agency")), QStringLiteral("PADI"));
        QVERIFY2(j.press(QStringLiteral("personal-credential-role")), j.why());
        j.wait(300);
        // One step down from the role first offered must reach the instructor, stored as
        // "instructor" and shown in the row as "Instructor". The order of the roles matters here
        // as it does for the blood types.
        j.key(Qt::Key_Down);
        j.key(Qt::Key_Return);
        QVERIFY2(j.type(QStringLiteral("personal-credential-member"), QStringLiteral("PADI-991")), j.why());
        j.shoot(QStringLiteral("personal-credential-dialog"));
        QVERIFY2(j.press(QStringLiteral("personal-credential-save")), j.why());
        const auto credentials = [&] { return testing::await(j.api().listProfessionalCredentials(token)); };
        QVERIFY2(j.waitFor([&] { return credentials().size() == 1; }), "the credential was not written");
        QCOMPARE(credentials().first().role, QStringLiteral("instructor"));
        QCOMPARE(credentials().first().memberId, QStringLiteral("PADI-991"));
        QVERIFY2(j.waitShown(QStringLiteral("personal-credential-") + credentials().first().id), j.why());
        // The row reads role and agency on its first line and the member number on the second.
        // Only the beginning is compared, so more text may follow.
        QVERIFY(j.shownText(QStringLiteral("personal-credential-") + credentials().first().id)
                    .startsWith(QStringLiteral("Instructor · PADI\nPADI-991")));

        // A certification with a photo of its front, picked from disk and adjusted.
        QTemporaryDir dir;
        const QString photo = dir.filePath(QStringLiteral("card.png"));
        QImage card(64, 40, QImage::Format_RGB32);
        card.fill(Qt::darkCyan);
        // Saving is checked here so that a picture that could not be written is reported at this
        // point, not as a failed pick in the window.
        QVERIFY(card.save(photo));
        QVERIFY2(j.press(QStringLiteral("personal-cert-add")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("personal-cert-agency")), j.why());
        QVERIFY2(j.type(QStringLiteral("personal-cert-agency"), QStringLiteral("PADI")), j.why());
        j.key(Qt::Key_Escape);
        QVERIFY2(j.type(QStringLiteral("personal-cert-level"), QStringLiteral("Open Water Diver")), j.why());
        j.key(Qt::Key_Escape);
        QVERIFY2(j.type(QStringLiteral("personal-cert-number"), QStringLiteral("OW-12345")), j.why());
        // The answer to the next open dialog is queued before the button that raises the dialog is
        // pressed; put after the press, it would come too late.
        j.platform.fileDialogs.nextOpen << QStringList{photo};
        QVERIFY2(j.press(QStringLiteral("personal-cert-front-pick")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("image-adjust-apply")), j.why());
        QVERIFY2(j.press(QStringLiteral("image-adjust-apply")), j.why());
        // The caption naming the file shows that the adjusted photo has reached the front side.
        // Waiting for it keeps the save from running ahead of the photo. "card" is looked for
        // without its ending, so the caption may show the name with or without ".png".
        QVERIFY2(j.waitFor([&] {
            return j.text(QStringLiteral("personal-cert-front-caption")).contains(QStringLiteral("card"));
        }),
                 qPrintable(j.text(QStringLiteral("personal-cert-front-caption"))));
        j.shoot(QStringLiteral("personal-cert-editor"));
        QVERIFY2(j.press(QStringLiteral("personal-cert-save")), j.why());
        QVERIFY2(j.waitGone(QStringLiteral("personal-cert-editor-body")), j.why());
        const auto certs = [&] { return testing::await(j.api().listCertifications(token)); };
        QVERIFY2(j.waitFor([&] { return certs().size() == 1; }), "the certification was not created");
        // A copy is kept because its id and the id of its front photo make up the keys of the row,
        // thumbnail, library entry and buttons used from here to the end, even after the
        // certification is deleted.
        const CertificationItem cert = certs().first();
        QCOMPARE(cert.agency, QStringLiteral("PADI"));
        QCOMPARE(cert.level, std::optional<QString>(QStringLiteral("Open Water Diver")));
        QVERIFY(cert.front().has_value());
        // The empty back shows that the photo went to the side it was picked for and to that side
        // alone.
        QVERIFY(!cert.back().has_value());
        const QString row = QStringLiteral("personal-cert-") + cert.id;
        QVERIFY2(j.waitShown(row), j.why());
        QVERIFY2(j.shownText(row).contains(QStringLiteral("PADI · Open Water Diver")),
                 qPrintable(j.shownText(row)));
        // The thumbnail's key joins the certification's id and the photo's id, so it is this photo
        // that has to appear, not just some picture in the row.
        QVERIFY2(j.waitShown(QStringLiteral("personal-cert-thumb-") + cert.id + QStringLiteral("-") +
                             cert.front()->id),
                 j.why());
        j.shoot(QStringLiteral("personal-filled"));

        // Reopened, the back may take a library photo, but not the one the front uses.
        QVERIFY2(j.press(row), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("personal-cert-back-library")), j.why());
        QVERIFY2(j.press(QStringLiteral("personal-cert-back-library")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("cert-library-picker")), j.why());
        // The photo uploaded for the front is listed in the library under the same id, which is
        // how its row is found here.
        const QString libraryRow = QStringLiteral("cert-library-") + cert.front()->id;
        QVERIFY2(j.waitShown(libraryRow), j.why());
        // The expected text is fetched by its copy key, so a new wording of the notice does not
        // break the check.
        QVERIFY2(j.shownText(libraryRow).contains(l10n::t("alreadyUsedOtherSide")),
                 qPrintable(j.shownText(libraryRow)));
        j.shoot(QStringLiteral("personal-cert-library"));
        // The picker lies over the editor, so it is closed first; the editor must still be there
        // afterwards to be closed in turn.
        QVERIFY2(j.press(QStringLiteral("cert-library-close")), j.why());
        QVERIFY2(j.waitGone(QStringLiteral("cert-library-picker")), j.why());
        QVERIFY2(j.press(QStringLiteral("personal-cert-editor-close")), j.why());
        QVERIFY2(j.waitGone(QStringLiteral("personal-cert-editor-body")), j.why());

        // Shared by e-mail: a malformed address is refused, the right one confirmed.
        QVERIFY2(j.press(QStringLiteral("personal-cert-share")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("personal-disclosure-email")), j.why());
        // The certification comes already ticked. The journey does not tick it, and the share's
        // list of ids is compared later, so the sheet must open with this choice made.
        QVERIFY(j.find(QStringLiteral("personal-disclosure-cert-") + cert.id)->property("checked").toBool());
        QVERIFY2(j.type(QStringLiteral("personal-disclosure-email"), QStringLiteral("bob@")), j.why());
        QVERIFY2(j.press(QStringLiteral("personal-disclosure-send")), j.why());
        // That something does not appear cannot be waited for. Without the pause the next check
        // could pass simply because the confirmation had not had time to open.
        j.wait(300);
        QVERIFY(!j.isShown(QStringLiteral("personal-disclosure-confirm-send")));
        const QString recipient = QStringLiteral("instructor@example.org");
        // The field still holds the refused address, so it is retyped and not just typed into.
        QVERIFY2(j.retype(QStringLiteral("personal-disclosure-email"), recipient), j.why());
        j.shoot(QStringLiteral("personal-disclosure-sheet"));
        QVERIFY2(j.press(QStringLiteral("personal-disclosure-send")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("personal-disclosure-confirm-send")), j.why());
        // The question must repeat the address in full, since this is the sender's last chance to
        // notice a wrong one.
        QVERIFY2(j.text(QStringLiteral("personal-disclosure-confirm-body")).contains(recipient),
                 qPrintable(j.text(QStringLiteral("personal-disclosure-confirm-body"))));
        QVERIFY2(j.press(QStringLiteral("personal-disclosure-confirm-send")), j.why());
        QVERIFY2(j.waitGone(QStringLiteral("personal-disclosure-email")), j.why());
        const auto shares = [&] { return testing::await(j.api().listOutgoingDisclosures(token)); };
        QVERIFY2(j.waitFor([&] { return shares().size() == 2; }), "the share was not created");
        // The medical share is older and still listed, so taking the first entry relies on the
        // newest coming first; the kind compared next would expose another order.
        const PersonalDisclosure share = shares().first();
        QCOMPARE(share.kind, QStringLiteral("certification"));
        // The whole list is compared, so a further certification slipping into the share fails as
        // surely as a missing one.
        QCOMPARE(share.certificationIds, QStringList{cert.id});
        QVERIFY2(j.waitShown(QStringLiteral("personal-disclosure-out-") + share.id), j.why());
        QVERIFY(j.isShown(QStringLiteral("personal-disclosure-revoke-") + share.id));

        // The recipient's link shows the certification and nothing else of the dossier.
        const QString link = mailedLink(j.service.dataDir(), recipient, QStringLiteral("share"));
        QVERIFY2(!link.isEmpty(), "no link was mailed");
        // The request is given a method and the link and no token, so the link by itself has to
        // open the page.
        const testing::RawAnswer page = testing::rawRequest("GET", QUrl(link));
        QCOMPARE(page.status, 200);
        const QString html = QString::fromUtf8(page.body);
        // Agency, level and number must stand together in this form, which also shows that the
        // typed number reached the recipient unchanged.
        QVERIFY2(html.contains(QStringLiteral("PADI · Open Water Diver · No. OW-12345")), qPrintable(html));
        // These words come from the allergies, the address, the city and the phone number, plus
        // the heading of the medical part. The phone is searched by its last two groups, so a
        // number printed with another form of prefix would still be found.
        for (const QString &hidden :
             {QStringLiteral("Penicillin"), QStringLiteral("Dijkstraat"), QStringLiteral("Zierikzee"),
              QStringLiteral("1234 5678"), QStringLiteral("Medical")})
            QVERIFY2(!html.contains(hidden), qPrintable(hidden));

        // Revoked, the link ends.
        QVERIFY2(j.press(QStringLiteral("personal-disclosure-revoke-") + share.id), j.why());
        QVERIFY2(j.waitGone(QStringLiteral("personal-disclosure-out-") + share.id), j.why());
        // Revoking takes the row off the page but not the share out of the service's list: it is
        // still the first entry, now with the time of its end.
        QVERIFY(shares().first().revokedAt.has_value());
        // The same link still answers, now with a notice. The text is what is checked here, not
        // the status.
        QVERIFY(testing::rawRequest("GET", QUrl(link)).body.contains("This share has ended."));

        // The dashboard's certificate card opens the page again, at the certifications.
        QVERIFY2(j.press(QStringLiteral("personal-close")), j.why());
        QVERIFY2(j.waitGone(QStringLiteral("personal-page")), j.why());
        QVERIFY2(j.openMore(Journey::By::Mouse), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("more-dashboard")), j.why());
        QVERIFY2(j.press(QStringLiteral("more-dashboard")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("dashboard-cert-card")), j.why());
        QVERIFY2(j.press(QStringLiteral("dashboard-cert-card")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("personal-page")), j.why());
        QVERIFY2(j.waitShown(row), j.why());
        // A position above 0 means the page has moved down from its top, where a plain opening
        // would leave it.
        QVERIFY2(j.waitFor([&] {
            return j.find(QStringLiteral("personal-page"))->property("contentY").toDouble() > 0;
        }),
                 "the page did not scroll to the certifications");
        // The card's thumbnail shows its picture on this second load too.
        const QString thumb =
            QStringLiteral("personal-cert-thumb-") + cert.id + QStringLiteral("-") + cert.front()->id;
        // The page was opened anew, so the thumbnail may not exist yet and find may give null;
        // both the condition and the failure text allow for that. The item being there is not
        // enough: its "shows" property must have reached "picture".
        QVERIFY2(j.waitFor([&] {
            return j.find(thumb) && j.find(thumb)->property("shows").toString() == QStringLiteral("picture");
        }),
                 qPrintable(j.find(thumb) ? j.find(thumb)->property("shows").toString()
                                          : QStringLiteral("no thumbnail")));
        j.wait(400);
        j.shoot(QStringLiteral("personal-certs"));

        // Deleting the certification asks first.
        QVERIFY2(j.press(QStringLiteral("personal-cert-delete-") + cert.id), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("personal-delete-cancel")), j.why());
        QVERIFY2(j.press(QStringLiteral("personal-delete-cancel")), j.why());
        QVERIFY2(j.waitGone(QStringLiteral("personal-delete-cancel")), j.why());
        // After the cancel the service must still hold the certification; it is the same one that
        // is deleted for good below.
        QCOMPARE(certs().size(), 1);
        QVERIFY2(j.press(QStringLiteral("personal-cert-delete-") + cert.id), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("personal-delete-confirm")), j.why());
        QVERIFY2(j.press(QStringLiteral("personal-delete-confirm")), j.why());
        QVERIFY2(j.waitGone(row), j.why());
        // Read once, so the service must have finished deleting by the time the row leaves the
        // page.
        QVERIFY(certs().isEmpty());
    }
};

// A class with Q_OBJECT declared in a source file needs its generated meta-object code included in
// that same file, after the class; the include below does this and cannot be dropped or moved
// above it.
PELARVINDE_TEST(DossierJourney)
#include "tst_dossier.moc"
