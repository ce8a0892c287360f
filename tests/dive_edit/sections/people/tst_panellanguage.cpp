/*
 * Shows that panel texts worded by the C++ state change with the language while the panel is open.
 * Each case in panelCases brings a section into a state that shows such a text; the test loads the
 * matching panel around it, reads the text in English, binds Dutch and waits for the same element
 * to change. PanelRig owns the sections of one case, so they stay alive as long as the panel that
 * points at them.
 */
#include "features/dive_edit/sections/media/mediasection.h"
#include "features/dive_edit/sections/people/buddysection.h"
#include "features/dive_edit/sections/people/partysection.h"
#include "features/dive_edit/sections/sightings/sightingssection.h"
#include "features/dive_edit/signing/signingsection.h"
#include "l10n/uicopy.h"
#include "qmlharness.h"
#include "sheetfixture.h"
#include "testregistry.h"

#include <QTest>

using namespace testing;

namespace {

// Takes the place of the image picker, so a photo can be chosen without a dialog.
QCoro::Task<QList<PickedImageFile>> onePhoto() {
    co_return QList<PickedImageFile>{{QByteArray("\xff\xd8\xff\xe0", 4), QStringLiteral("m.jpg"),
                                      QStringLiteral("image/jpeg")}};
}

BuddyLinkItem acceptedPeerLink(const QString &peer, const QString &name) {
    BuddyLinkItem link;
    link.id = QStringLiteral("l-") + peer;
    link.status = QStringLiteral("accepted");
    link.peerUserId = peer;
    link.peerDisplayName = name;
    return link;
}

// The states the panels show, made for one case.
struct PanelRig {
    // Members are destroyed in reverse order, so the fixture goes last, after the sections made
    // from its services. The party and signing sections are given a pointer to the buddy section
    // and therefore stand below it.
    SheetFixture f;
    std::unique_ptr<DiveBuddySection> buddy;
    std::unique_ptr<DivePartySection> party;
    std::unique_ptr<DiveSigningSection> signing;
    std::unique_ptr<DiveSightingsSection> sightings;
    std::unique_ptr<DiveMediaSection> media;
    // Set only by the case that leaves a question open; holds the unfinished task until the rig is
    // taken down.
    std::optional<QCoro::Task<>> asking;
    // The task is still waiting for an answer, so it has to be dismissed and awaited to its end
    // while the media section exists. The members are destroyed only after this body has run.
    ~PanelRig() {
        if (!asking) return;
        media->question()->dismiss();
        await(std::move(*asking));
    }
};

DiveMediaItem attachedPhoto(const QString &id) {
    DiveMediaItem item;
    item.id = id;
    item.contentType = QStringLiteral("image/jpeg");
    return item;
}

// One panel with a text its state words in C++: the view (given `section`), how the state
// is brought to show the text, the key it shows under and the text in the bound language.
struct PanelCase {
    // The names section and rows in this text are properties of the Item the test wraps around it.
    QByteArray view;
    // Builds the section in the rig, which keeps ownership, and returns it as the object to bind
    // to section.
    std::function<QObject *(PanelRig &)> open;
    QString key;
    // A function and not a string, since it is called once per language and has to look the text
    // up anew.
    std::function<QString()> expected;
};

// Built once and used for both the row names and the cases. Nothing is worded while it is built,
// so it does not matter which language is bound at that moment.
const QMap<QString, PanelCase> &panelCases() {
    static const QMap<QString, PanelCase> cases{
        {QStringLiteral("a party slot's create row"),
         {"DivePartyPanel { width: parent.width; party: section; signing: rows }",
          [](PanelRig &rig) -> QObject * {
              rig.buddy = std::make_unique<DiveBuddySection>(rig.f.editorServices());
              rig.party = std::make_unique<DivePartySection>(rig.f.editorServices(), rig.buddy.get());
              // A typed name with nobody chosen is what brings up the row for creating a new
              // person.
              rig.party->onSlotText(0, QStringLiteral("Ana"));
              return rig.party.get();
          },
          QStringLiteral("party-buddy-create"), [] { return UiCopy::t(QStringLiteral("diveNewBuddy")); }}},
        {QStringLiteral("a buddy hit naming a linked account"),
         {"DiveBuddyPanel { width: parent.width; buddy: section; signing: rows }",
          [](PanelRig &rig) -> QObject * {
              // With no cards on the server, the link to u9 cannot be merged into one, so the hit
              // keeps the id link:u9 that the key below ends in.
              rig.f.fake.route("GET", "/buddies", FakeReply::json(200, R"({"items":[]})"));
              rig.buddy = std::make_unique<DiveBuddySection>(rig.f.editorServices());
              rig.buddy->setBuddyLinks({acceptedPeerLink(QStringLiteral("u9"), QStringLiteral("Mia"))});
              rig.buddy->onBuddyText(QStringLiteral("mi"));
              // Searching directly spares the test the pause that typing waits for, and the hits
              // are there before the panel loads.
              await(rig.buddy->searchBuddies(QStringLiteral("mi")));
              return rig.buddy.get();
          },
          QStringLiteral("dive-buddy-hit-link:u9"),
          [] { return QStringLiteral("Mia · ") + UiCopy::t(QStringLiteral("buddyLinked")); }}},
        {QStringLiteral("a sighting with its photo"),
         {"DiveSightingsPanel { width: parent.width; sightings: section }",
          [](PanelRig &rig) -> QObject * {
              rig.sightings = std::make_unique<DiveSightingsSection>(rig.f.editorServices());
              TaxonHit manta;
              manta.id = QStringLiteral("t1");
              manta.scientificName = QStringLiteral("Mobula birostris");
              rig.sightings->addSighting(manta);
              rig.sightings->picker = [](PickImagesOptions) { return onePhoto(); };
              // Awaited so that the photo is in place before the panel loads; only then does the
              // label end in the word for a photo.
              await(rig.sightings->pickSightingPhoto(QStringLiteral("t1")));
              return rig.sightings.get();
          },
          QStringLiteral("dive-sighting-t1-label"),
          [] { return QStringLiteral("Mobula birostris · ") + UiCopy::t(QStringLiteral("photo")).toLower(); }}},
        {QStringLiteral("a pick's notice"),
         {"DiveMediaPanel { width: parent.width; media: section }",
          [](PanelRig &rig) -> QObject * {
              rig.media = std::make_unique<DiveMediaSection>(rig.f.editorServices());
              MediaCompressResult refused;
              refused.unsupported = {QStringLiteral("scan.tif")};
              // The notice mixes a translated sentence with a file name. After the change of
              // language the sentence must be worded again with "scan.tif" still in it.
              rig.media->setNotice(mediaPickNotice(nullptr, {}, refused));
              return rig.media.get();
          },
          QStringLiteral("media-unsupported-note-text"),
          [] { return UiCopy::t(QStringLiteral("errMediaUnsupported"), {{QStringLiteral("name"), QStringLiteral("scan.tif")}}); }}},
        {QStringLiteral("the open question before deleting a photo"),
         {"DiveMediaPanel { width: parent.width; media: section }",
          [](PanelRig &rig) -> QObject * {
              rig.media = std::make_unique<DiveMediaSection>(rig.f.editorServices());
              rig.media->setAttachedMedia({attachedPhoto(QStringLiteral("a1"))});
              // The task is stored and not awaited, because it does not finish before the question
              // is answered, and the panel has to show that question.
              rig.asking.emplace(rig.media->confirmDeleteMedia(QStringLiteral("a1")));
              return rig.media.get();
          },
          QStringLiteral("dive-media-delete-confirm-yes"), [] { return UiCopy::t(QStringLiteral("delete")); }}},
    };
    return cases;
}

} // namespace

// The editor panels' texts their states word in C++ follow a change of the language while
// the panel shows.
class PanelLanguageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs after each row, also after a failed one, so the Dutch bound at the end of a row does
    // not reach the next test.
    void cleanup() { UiCopy::bind(QStringLiteral("en")); }

    void theWordedTextsFollowTheLanguage_data() {
        QTest::addColumn<QString>("name");
        for (const QString &name : panelCases().keys())
            QTest::newRow(qPrintable(name)) << name;
    }
    void theWordedTextsFollowTheLanguage() {
        QFETCH(QString, name);
        // Indexing a const QMap returns a copy; binding it to a const reference keeps that copy
        // alive to the end of the function.
        const PanelCase &c = panelCases()[name];
        UiCopy::bind(QStringLiteral("en"));
        PanelRig rig;
        QObject *state = c.open(rig);
        // The people panels hold their persons' signing rows.
        if (rig.buddy)
            rig.signing = std::make_unique<DiveSigningSection>(rig.f.editorServices(), rig.buddy.get(), rig.party.get());
        // Declared after the rig, so the loaded panel is destroyed before the sections it is bound
        // to.
        QmlHarness h;
        const QByteArray qml =
            "import QtQuick\nimport Pelarvinde\nItem { property var section\n property var rows\n " + c.view + " }";
        // Both properties are set for all cases. For panels without people, rows is null and their
        // view does not mention it.
        QVERIFY2(h.loadData(qml, {{QStringLiteral("section"), QVariant::fromValue(state)},
                                  {QStringLiteral("rows"), QVariant::fromValue(rig.signing.get())}}),
                 qPrintable(h.error()));
        QVERIFY(h.waitForShown(c.key));
        const QString english = c.expected();
        QCOMPARE(h.text(c.key), english);
        QVERIFY_ACCESSIBLE_NAMES(h.root());

        UiCopy::bind(QStringLiteral("nl"));
        const QString dutch = c.expected();
        // If the two languages had the same text, the wait below would succeed without anything
        // having changed, so such a case fails here.
        QVERIFY2(dutch != english, qPrintable(dutch));
        // The panel is not loaded again; its bindings have to pick up the change, which may take a
        // moment. If they do not, the text still shown is printed.
        QVERIFY2(h.waitFor([&] { return h.text(c.key) == dutch; }), qPrintable(h.text(c.key)));
    }
};

PELARVINDE_TEST(PanelLanguageTest)
#include "tst_panellanguage.moc"
