/*
 * Exercises the media section of the dive editor without its view, against a fake server, a fake
 * file dialog and an outbox. Media reach the section as attached items, picked files, library
 * choices or pictures of a dive site, and the new ones wait in a pending list until afterWrite
 * uploads or attaches them to the stored dive. Tasks that stop for an answer are started, answered
 * through the library or the question object, and only then awaited. Results are read from the
 * pending list, from the section's snapshot strings and from the requests the fake server logged.
 */
#include "features/dive_edit/sections/media/mediasection.h"
#include "l10n/uicopy.h"
#include "sheetfixture.h"
#include "testpictures.h"
#include "testregistry.h"
#include "widgets/feedback/snackbars.h"

#include <QAbstractItemModelTester>
#include <QBuffer>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace testing;

namespace {

// The qualified name is needed: inside this namespace a plain pngBytes finds this one-parameter
// function first and hides the one that takes a size.
QByteArray pngBytes(QColor colour = Qt::red) {
    return testing::pngBytes(8, 8, colour);
}

PickedImageFile file(const QString &name) {
    return {pngBytes(), name, QStringLiteral("image/png")};
}

// The scan status defaults to pending, so a test that needs a clean item has to say so.
DiveMediaItem attached(const QString &id, const QString &type = QStringLiteral("image/jpeg"),
                       const QString &scan = QStringLiteral("pending")) {
    DiveMediaItem item;
    item.id = id;
    item.contentType = type;
    item.scanStatus = scan;
    return item;
}

// Holds a section wired to the base fixture's api and outbox by bare pointers. The section is a
// member of the derived struct, so it is destroyed before the base members it points to.
struct MediaFixture : SheetFixture {
    MediaFixture() {
        DiveEditorServices services;
        services.api = api.get();
        services.engine = &outbox;
        // Reads the fixture's session at each call, so a session that changes after construction
        // is seen by the section.
        services.session = [this] { return session; };
        section = std::make_unique<DiveMediaSection>(services);
        // Each model is checked for consistency by a tester it owns.
        new QAbstractItemModelTester(section->tiles(), section->tiles());
        new QAbstractItemModelTester(section->library(), section->library());
        // The subject is the stem of upload titles: the third medium of the dive becomes "Reef 3".
        section->setUploadSubject([] { return QStringLiteral("Reef"); });
    }
    // Uploads answer with ids m-1, m-2, …; attaches and title changes succeed.
    void serveUploads() {
        signIn();
        // Shared ownership keeps the counter alive inside the route's closure after this method
        // has returned. It is raised before use, so the first id is m-1.
        auto counter = std::make_shared<int>(0);
        fake.route("POST", "/media/upload", [counter](const FakeRequest &) {
            return FakeReply::json(201, "{\"id\":\"m-" + QByteArray::number(++*counter) + "\"}");
        });
        fake.route("POST", "/media/{id}/attach", FakeReply::json(200, "{}"));
        // Echoes the id from the path, so one route serves the title change of whichever upload
        // asks.
        fake.route("PATCH", "/media/{id}", [](const FakeRequest &r) {
            return FakeReply::json(200, "{\"id\":\"" + r.params.value("id").toUtf8() + "\"}");
        });
    }
    // The client holds the token, so that it sends what its outbox holds.
    void signIn() {
        fake.route(
            "POST", "/auth/login",
            FakeReply::json(200, "{\"user\":{\"id\":\"u1\",\"email\":\"a@b.c\"},\"access_token\":\"tok\"}"));
        await(api->login(QStringLiteral("a@b.c"), QStringLiteral("pw")));
        // Drops the login from the log, so that a test sees only the requests it caused itself.
        fake.clearLog();
    }
    // Describes a dive that already exists on the server. Its id d1 is what the attach requests
    // must carry as entity_id.
    DiveEditorContext stored() const {
        DiveEditorContext c;
        c.isNew = false;
        c.stored = true;
        c.diveId = QStringLiteral("d1");
        return c;
    }
    std::unique_ptr<DiveMediaSection> section;
};

// A key the section does not write gives an empty string, so comparing with a non-empty value also
// proves that the key is there.
QString snapshotOf(const DiveEditorSection &s, const QString &key) {
    QMap<QString, QString> snapshot;
    s.addSnapshot(snapshot);
    return snapshot.value(key);
}

} // namespace

class EditorMediaTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The cap is six media for a dive. Seven picked files must fill it in the order picked, drop
    // the seventh and leave neither way of adding open.
    void sevenPickedFilesAddSixAndCloseBothAddActions() {
        MediaFixture f;
        QTemporaryDir dir;
        QStringList paths;
        for (int i = 1; i <= 7; ++i) {
            const QString path = dir.filePath(QStringLiteral("p%1.png").arg(i));
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(pngBytes());
            // Closing flushes the bytes to disk before the section reads the file by its path.
            out.close();
            paths << path;
        }
        // The dialog's answer has to be in place before the pick starts, since the task is awaited
        // in one go.
        f.platform.fileDialogs.nextOpen << paths;
        QCOMPARE(f.section->countLabel(), QStringLiteral("0/6"));
        QVERIFY(f.section->canAddFiles());
        await(f.section->pickMediaTask());

        QCOMPARE(f.platform.fileDialogs.openAsked.size(), 1);
        QVERIFY(f.platform.fileDialogs.openAsked.first().multiple);
        QCOMPARE(f.section->pendingMedia().size(), 6);
        QCOMPARE(f.section->pendingMedia().last().name, QStringLiteral("p6.png"));
        QCOMPARE(f.section->countLabel(), QStringLiteral("6/6"));
        QVERIFY(!f.section->canAddFiles());
        QVERIFY(!f.section->canAddLibrary());
        // The picking state must end with the task; otherwise the add action would stay closed for
        // a second reason besides the cap.
        QVERIFY(!f.section->nativePicking());
        // Picked files appear in the snapshot by name, joined with a bar in list order.
        QCOMPARE(snapshotOf(*f.section, QStringLiteral("media")),
                 QStringLiteral("p1.png|p2.png|p3.png|p4.png|p5.png|p6.png"));
    }

    void theCapCountsAttachedMediaAndNoticesFollowTheLastPick() {
        MediaFixture f;
        // Four attached items leave room for two of the three picked files, so z.png is dropped
        // and the total stops at 4 + 2 = 6.
        f.section->setAttachedMedia({attached("a1"), attached("a2"), attached("a3"), attached("a4")});
        f.section->appendPickedMedia({file("x.png"), file("y.png"), file("z.png")});
        QCOMPARE(f.section->pendingMedia().size(), 2);
        QCOMPARE(f.section->total(), 6);
        QCOMPARE(snapshotOf(*f.section, QStringLiteral("attached")), QStringLiteral("a1|a2|a3|a4"));

        f.section->setNotice(MediaPickNotice{QStringLiteral("k"), QStringLiteral("too big"), true, {}, {}});
        QVERIFY(f.section->hasNotice());
        // Takes out x.png, which brings the total to 5, below the cap, and leaves y.png as the
        // only pending file for the checks at the end.
        f.section->removePending(0);
        // An empty answer is a pick that chose nothing: it adds no file, yet still counts as the
        // latest pick and clears the notice.
        f.platform.fileDialogs.nextOpen << QStringList{};
        await(f.section->pickMediaTask());
        QVERIFY2(!f.section->hasNotice(), "a pick without a notice clears the old one");
        QCOMPARE(f.section->pendingMedia().size(), 1);
        QCOMPARE(f.section->pendingMedia().first().name, QStringLiteral("y.png"));
    }

    // A library that cannot be listed says why in a snack bar (and in the editor's footer),
    // and adds nothing.
    void aFailedLibraryLoadSaysWhy() {
        // The plain fixture is enough here, because the section is built by hand with a snack bar
        // among its services. The snack bar is declared before the section and so outlives it.
        SheetFixture f;
        f.fake.route("GET", "/me/media", FakeReply::json(400, R"({"detail":"nope"})"));
        SnackBars snackBars;
        DiveEditorServices services = f.editorServices();
        services.snackBars = &snackBars;
        DiveMediaSection section(services);
        // Can be awaited directly: the failed load ends the task without waiting for a choice.
        await(section.pickLibraryMediaTask());
        QVERIFY(!section.libraryPicking());
        QVERIFY(snackBars.shown());
        QCOMPARE(snackBars.text(), UiCopy::t(QStringLiteral("errMediaLoad")));
        QCOMPARE(section.total(), 0);
    }

    void libraryChoicesSkipKnownItemsFetchMissingBytesAndFollowTheListOrder() {
        MediaFixture f;
        // Makes lib-a a known item, so choosing it again in the library must add nothing.
        f.section->setAttachedMedia({attached("lib-a")});
        // Three cases in one list: an item already attached, a photo whose title is only a space,
        // and a video with an empty title. Both blank titles must fall back to a name for their
        // kind.
        f.fake.route("GET", "/me/media",
                     FakeReply::json(200,
                                     "{\"items\":["
                                     "{\"id\":\"lib-a\",\"content_type\":\"image/jpeg\",\"title\":\"A\"},"
                                     "{\"id\":\"lib-b\",\"content_type\":\"image/jpeg\",\"title\":\" \"},"
                                     "{\"id\":\"lib-v\",\"content_type\":\"video/mp4\",\"title\":\"\"}]}"));
        f.fake.route("GET", "/media/lib-b/content", FakeReply::text(200, pngBytes(Qt::blue), "image/png"));
        // The task is kept and not awaited yet, because it waits for the library to be answered.
        // Awaiting it before add() would leave nobody to give that answer.
        auto task = f.section->pickLibraryMediaTask();
        QTRY_VERIFY(f.section->library()->isOpen());
        QVERIFY(!f.section->canAddLibrary());
        QCOMPARE(f.section->library()->count(), 3);
        QVERIFY(!f.section->library()->canAdd());
        // Chosen in the order video, known item, photo. The result must follow the library's own
        // order instead, which puts lib-b before lib-v.
        f.section->library()->toggle(QStringLiteral("lib-v"));
        f.section->library()->toggle(QStringLiteral("lib-a"));
        f.section->library()->toggle(QStringLiteral("lib-b"));
        f.section->library()->add();
        await(std::move(task));

        const auto &pending = f.section->pendingMedia();
        QCOMPARE(pending.size(), 2);
        QCOMPARE(pending[0].mediaId.value_or(QString()), QStringLiteral("lib-b"));
        QCOMPARE(pending[0].name, QStringLiteral("Photo"));
        // The photo's bytes were fetched from its content route, while the video is taken over
        // without bytes.
        QVERIFY(!pending[0].bytes.isEmpty());
        QCOMPARE(pending[0].origin, QStringLiteral("library"));
        QCOMPARE(pending[1].name, QStringLiteral("Video"));
        QVERIFY(pending[1].bytes.isEmpty());
        QVERIFY(!f.section->libraryPicking());
        // Library items stand in the snapshot by media id, where picked files stand by name.
        QCOMPARE(snapshotOf(*f.section, QStringLiteral("media")), QStringLiteral("lib-b|lib-v"));
    }

    // Titles count positions in the whole dive. After two attached items, one.png is number 3, the
    // library photo 4 and three.png 5, so the two uploads become "Reef 3" and "Reef 5" although
    // they are the first and second upload.
    void uploadsNumberTitlesAfterAttachedMediaAndAttachLibraryItemsOnce() {
        MediaFixture f;
        f.serveUploads();
        f.section->setAttachedMedia({attached("a1"), attached("a2")});
        f.section->appendPickedMedia({file("one.png")});
        f.fake.route("GET", "/me/media",
                     FakeReply::json(200, "{\"items\":[{\"id\":\"lib-1\",\"content_type\":\"image/png\","
                                          "\"title\":\"Manta\"}]}"));
        f.fake.route("GET", "/media/lib-1/content", FakeReply::text(200, pngBytes(), "image/png"));
        auto pick = f.section->pickLibraryMediaTask();
        QTRY_VERIFY(f.section->library()->isOpen());
        f.section->library()->toggle(QStringLiteral("lib-1"));
        f.section->library()->add();
        await(std::move(pick));
        f.section->appendPickedMedia({file("three.png")});
        QCOMPARE(f.section->pendingMedia().size(), 3);

        const auto footer = await(f.section->afterWrite(f.stored()));
        QVERIFY(!footer);
        // Polls because the uploads may still be running when afterWrite returns. The title change
        // of m-2 is awaited as well, since the bodies read below need requests that have already
        // arrived.
        QTRY_COMPARE(f.fake.count("POST", "/media/upload"), 2);
        QTRY_COMPARE(f.fake.requests("PATCH", "/media/m-2").size(), 1);
        QVERIFY(f.fake.requests("PATCH", "/media/m-1").first().body.contains("\"Reef 3\""));
        QVERIFY(f.fake.requests("PATCH", "/media/m-2").first().body.contains("\"Reef 5\""));
        const auto library = f.fake.requests("POST", "/media/lib-1/attach");
        // The library photo is linked to the dive by its own id, which is why three pending media
        // cause only two uploads.
        QCOMPARE(library.size(), 1);
        QVERIFY(library.first().body.contains("\"entity_id\":\"d1\""));
        QVERIFY(f.section->pendingMedia().isEmpty());

        // Attached by reference, the library photo is not attached again by a later save.
        await(f.section->afterWrite(f.stored()));
        QCOMPARE(f.fake.requests("POST", "/media/lib-1/attach").size(), 1);
    }

    // When the server refuses to link a library item, the section must still get the photo onto
    // the dive, by uploading the bytes it fetched when the item was picked.
    void aRefusedLibraryAttachUploadsACopyInstead() {
        MediaFixture f;
        f.serveUploads();
        // Set for this one id on top of the general attach route, which goes on answering 200 for
        // the uploaded copy.
        f.fake.route("POST", "/media/lib-9/attach", FakeReply::json(403, "{\"detail\":\"no\"}"));
        f.fake.route("GET", "/me/media",
                     FakeReply::json(200, "{\"items\":[{\"id\":\"lib-9\",\"content_type\":\"image/png\","
                                          "\"title\":\"Old\"}]}"));
        f.fake.route("GET", "/media/lib-9/content", FakeReply::text(200, pngBytes(), "image/png"));
        auto pick = f.section->pickLibraryMediaTask();
        QTRY_VERIFY(f.section->library()->isOpen());
        f.section->library()->toggle(QStringLiteral("lib-9"));
        f.section->library()->add();
        await(std::move(pick));
        await(f.section->afterWrite(f.stored()));
        QTRY_COMPARE(f.fake.count("POST", "/media/upload"), 1);
        QVERIFY(f.section->pendingMedia().isEmpty());
    }

    void offlineUploadsWaitInTheOutbox() {
        MediaFixture f;
        f.serveUploads();
        f.section->appendPickedMedia({file("a.png"), file("b.png")});
        // Cut off only now, because serveUploads has to log in first and that needs a server that
        // answers.
        f.fake.setReachable(false);
        const auto footer = await(f.section->afterWrite(f.stored()));
        QVERIFY(!footer);
        // Once the outbox holds the two uploads the section lets go of them; keeping them pending
        // as well would send them again with the next save.
        QVERIFY(f.section->pendingMedia().isEmpty());
        QCOMPARE(f.outbox.pendingCount(), 2);
        QCOMPARE(f.fake.count("POST", "/media/upload"), 0);
    }

    // Positions run through the attached items first and the pending ones after them. The video at
    // 0 is no candidate, which leaves B at 1 and c.png at 2, and the first of these is the hero.
    void heroFollowsCleanImagesThenTheChoiceClamped() {
        MediaFixture f;
        f.section->setAttachedMedia({attached("A", "video/mp4"), attached("B")});
        f.section->appendPickedMedia({file("c.png")});
        QCOMPARE(f.section->imageIndexes(), (QList<int>{1, 2}));
        QCOMPARE(f.section->heroIndex(), 1);
        // A is now a clean image at position 0, so the hero moves there while the user has not
        // chosen one.
        f.section->setAttachedMedia({attached("A", "image/jpeg", "clean"), attached("B")});
        QCOMPARE(f.section->heroIndex(), 0);

        // Stepping stops at both ends and does not wrap: back from 0 stays at 0, and three steps
        // forward give 1, 2 and again 2.
        f.section->stepStage(-1);
        QCOMPARE(f.section->heroIndex(), 0);
        f.section->stepStage(+1);
        f.section->stepStage(+1);
        f.section->stepStage(+1);
        QCOMPARE(f.section->heroIndex(), 2);
        // Removing c.png leaves positions 0 and 1, so the chosen 2 is pulled back to 1.
        f.section->removePending(0);
        QCOMPARE(f.section->heroIndex(), 1);
    }

    // The kind picks a branch in the test below. A kind without a branch of its own ends in the
    // last one, so a new row needs its branch too.
    void viewerAddresses_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("expected");
        // The bytes 01 02 are AQI= in base64, padded because two bytes do not fill a group of
        // three.
        QTest::newRow("service content with bytes") << "attachedBytes"
                                                    << "data:image/jpeg;base64,AQI=";
        QTest::newRow("service content without bytes") << "attachedUrl"
                                                       << "https://svc/media/x/content";
        QTest::newRow("nothing at all") << "attachedBare"
                                        << "placeholder:x";
        QTest::newRow("video in capitals") << "pendingMov"
                                           << "clip.mov";
        QTest::newRow("other video") << "pendingMp4"
                                     << "clip.mp4";
        QTest::newRow("photo without bytes or id") << "pendingBare"
                                                   << "placeholder:a.jpg";
        QTest::newRow("type with parameters") << "pendingBytes"
                                              << "data:image/png;base64,AQI=";
    }
    void viewerAddresses() {
        QFETCH(QString, kind);
        QFETCH(QString, expected);
        DiveMediaItem a = attached(QStringLiteral("x"));
        PendingMedia p;
        p.name = QStringLiteral("a.jpg");
        p.contentType = QStringLiteral("image/jpeg");
        QString got;
        if (kind == QLatin1String("attachedBytes")) {
            a.url = QStringLiteral("https://svc/media/x/content");
            // Both the address and the bytes are set, so the row shows that the bytes win. The
            // next branch sets the address alone.
            a.previewBytes = QByteArray("\x01\x02", 2);
            got = attachedMediaViewerUrl(a);
        } else if (kind == QLatin1String("attachedUrl")) {
            a.url = QStringLiteral("https://svc/media/x/content");
            got = attachedMediaViewerUrl(a);
        } else if (kind == QLatin1String("attachedBare")) {
            got = attachedMediaViewerUrl(a);
        } else if (kind == QLatin1String("pendingMov")) {
            p.name = QStringLiteral("CLIP.MOV");
            p.contentType = QStringLiteral("video/quicktime");
            got = pendingMediaViewerUrl(p);
        } else if (kind == QLatin1String("pendingMp4")) {
            // The name and the type disagree on purpose: the result is clip.mp4, so the .avi
            // ending is not carried over.
            p.name = QStringLiteral("clip.avi");
            p.contentType = QStringLiteral("video/mp4");
            got = pendingMediaViewerUrl(p);
        } else if (kind == QLatin1String("pendingBare")) {
            got = pendingMediaViewerUrl(p);
        } else {
            // The parameter after the semicolon must not reach the data address, which keeps only
            // image/png.
            p.contentType = QStringLiteral("image/png; q=1");
            p.bytes = QByteArray("\x01\x02", 2);
            got = pendingMediaViewerUrl(p);
        }
        QCOMPARE(got, expected);
        // Without a content type the data address falls back to image/jpeg. The check does not
        // depend on the row.
        QCOMPARE(mediaDataUri(QByteArray("\x01\x02", 2), QString()),
                 QStringLiteral("data:image/jpeg;base64,AQI="));
    }

    void deletingAnAttachedItemAsksFirst() {
        MediaFixture f;
        f.fake.route("DELETE", "/media/a1", FakeReply::empty(204));
        f.section->setAttachedMedia({attached("a1"), attached("a2", "video/mp4")});
        // The call runs as far as the question and waits there, so the question is open at once
        // and the task is awaited only after the answer.
        auto cancelled = f.section->confirmDeleteMedia(QStringLiteral("a1"));
        QVERIFY(f.section->question()->isOpen());
        QCOMPARE(f.section->question()->key(), QStringLiteral("dive-media-delete-confirm"));
        QCOMPARE(f.section->question()->text(), UiCopy::t(QStringLiteral("deletePhotoFromDive")));
        f.section->question()->answer(false);
        await(std::move(cancelled));
        // Saying no must not reach the server. The same item is then asked about again, so a
        // refusal leaves no state that blocks a later delete.
        QCOMPARE(f.fake.count("DELETE", "/media/a1"), 0);

        auto confirmed = f.section->confirmDeleteMedia(QStringLiteral("a1"));
        f.section->question()->answer(true);
        await(std::move(confirmed));
        QCOMPARE(f.fake.count("DELETE", "/media/a1"), 1);
        QCOMPARE(f.section->attachedMedia().size(), 1);
        // The section has to accept edits again after the delete; a busy state left behind would
        // lock the editor.
        QVERIFY(f.section->editable());
    }

    void sitePicturesAreTakenOverOnlyWhenTheirBytesArePictures() {
        MediaFixture f;
        f.fake.route("GET", "/media", FakeReply::json(200, "[]"));
        f.fake.route("GET", "/pics/hero.png", FakeReply::text(200, pngBytes(), "image/png"));
        // Announced as image/jpeg but holding a web page. The section has to judge by the bytes
        // and leave it out.
        f.fake.route("GET", "/pics/page.jpg",
                     FakeReply::text(200, "<!doctype html><html></html>", "image/jpeg"));
        f.fake.route("GET", "/pics/two.png", FakeReply::text(200, pngBytes(Qt::green), "image/png"));
        const QString base = f.fake.baseUrl().toString();
        // The main picture is also the first of the list, yet it must be fetched and added only
        // once.
        await(f.section->copySitePhotos(QStringLiteral("s1"), base + QStringLiteral("/pics/hero.png"),
                                        {base + QStringLiteral("/pics/hero.png"),
                                         base + QStringLiteral("/pics/page.jpg"),
                                         base + QStringLiteral("/pics/two.png")}));
        const auto &pending = f.section->pendingMedia();
        QCOMPARE(pending.size(), 2);
        QCOMPARE(pending[0].name, QStringLiteral("locatie-1.jpg"));
        // Numbers count the pictures kept, not the addresses given: two.png is third in the list
        // but becomes number 2. The name ends in .jpg while the content type stays image/png.
        QCOMPARE(pending[1].name, QStringLiteral("locatie-2.jpg"));
        QCOMPARE(pending[1].contentType, QStringLiteral("image/png"));
        QCOMPARE(f.fake.count("GET", "/pics/hero.png"), 1);
    }

    void aSecondSiteReplacesTheFirstSitesMediaOnly() {
        MediaFixture f;
        f.section->setAttachedMedia({attached("known")});
        f.section->appendPickedMedia({file("mine.png")});
        // Answers by the entity asked for: s1 gets a list that includes the item already attached
        // to the dive, and another entity gets the list of the second site.
        f.fake.route("GET", "/media", [](const FakeRequest &r) {
            if (r.query.queryItemValue("entity_id") == QLatin1String("s1"))
                return FakeReply::json(200, "[{\"id\":\"s1-a\",\"content_type\":\"video/mp4\"},"
                                            "{\"id\":\"known\",\"content_type\":\"image/jpeg\"}]");
            return FakeReply::json(200, "[{\"id\":\"s2-a\",\"content_type\":\"video/mp4\"}]");
        });
        await(f.section->inheritEntityPhotos(QStringLiteral("s1")));
        // The known item is skipped because the dive already has it, so the first site adds only
        // s1-a behind the user's own file.
        QCOMPARE(snapshotOf(*f.section, QStringLiteral("media")), QStringLiteral("mine.png|s1-a"));
        await(f.section->inheritEntityPhotos(QStringLiteral("s2")));
        // Only what came from the first site is taken out. The picked file stays, so the section
        // must remember which pending media a site brought in.
        QCOMPARE(snapshotOf(*f.section, QStringLiteral("media")), QStringLiteral("mine.png|s2-a"));
    }

    void photosOfTheDiveAreOfferedToASiteTheSaveCreated() {
        MediaFixture f;
        f.serveUploads();
        // One photo has passed its scan and the other is still pending; only the first may be
        // offered to the site.
        f.section->setAttachedMedia(
            {attached("clean-1", "image/jpeg", "clean"), attached("dirty", "image/jpeg")});
        // Has to be set before afterWrite, which asks about the photos only during the save.
        f.section->setCreatedSiteId(QStringLiteral("site-new"));
        // The save stops at the question, so it is held here and awaited after the answer.
        auto save = f.section->afterWrite(f.stored());
        QTRY_VERIFY(f.section->question()->isOpen());
        QCOMPARE(f.section->question()->key(), QStringLiteral("adopt-site-photos"));
        f.section->question()->answer(true);
        await(std::move(save));
        const auto linked = f.fake.requests("POST", "/media/clean-1/attach");
        QCOMPARE(linked.size(), 1);
        // The link goes to the site and not to the dive, so the photo stays one media item
        // attached in two places.
        QVERIFY(linked.first().body.contains("\"entity_type\":\"site\""));
        QCOMPARE(f.fake.count("POST", "/media/dirty/attach"), 0);
    }
};

// The .moc include below is needed because a Q_OBJECT class defined in a .cpp has its meta-object
// code generated there, and without it the test slots cannot be found or linked.
PELARVINDE_TEST(EditorMediaTest)
#include "tst_editormedia.moc"
