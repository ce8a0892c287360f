// The developers' gallery of the shared controls (not part of the application): shows
// every control in a window of the given size and appearance and saves a picture of it.
//   gallery OUT.png WIDTH HEIGHT light|dark [SCROLL] [sheet|dialog|share|media|viewer]
#include "api/records/buddyrecords.h"
#include "api/records/directoryrecords.h"
#include "api/records/namedentity.h"
#include "media/videoplayerstate.h"
#include "platform/detached.h"
#include "rootview.h"
#include "theme/apptheme.h"
#include "theme/bundledfonts.h"
#include "theme/themecontroller.h"
#include "widgets/editing/editorstephost.h"
#include "widgets/feedback/snackbars.h"
#include "widgets/media/mediaviews.h"
#include "widgets/navigator/appnavigator.h"
#include "widgets/pickers/buddysharepicker.h"
#include "widgets/sheets/editorsheet.h"
#include "widgets/suggest/operatorsuggeststate.h"
#include "widgets/suggest/suggestfieldstate.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <cstdio>

namespace {

// Builds a suggestion entry from literals. Names and subtitles are read as UTF-8 so they may hold
// accents, while ids and sources are plain Latin-1. Without a subtitle the field stays unset,
// which differs from an empty one.
NamedEntity galleryEntry(const char *id, const char *name, const char *source,
                         const char *subtitle = nullptr) {
    NamedEntity entry;
    entry.id = QString::fromLatin1(id);
    entry.name = QString::fromUtf8(name);
    entry.source = QString::fromLatin1(source);
    if (subtitle) entry.subtitle = QString::fromUtf8(subtitle);
    return entry;
}

// Builds a directory hit with a fixed distance and attribution, so samples differ only in their
// texts and the two flags.
DirectoryHit galleryHit(const char *id, const char *name, const char *city, bool suggested, bool inLogbook) {
    DirectoryHit hit;
    hit.id = QString::fromLatin1(id);
    hit.name = QString::fromUtf8(name);
    hit.city = QString::fromUtf8(city);
    hit.distanceM = 850;
    hit.suggested = suggested;
    hit.alreadyInLogbook = inLogbook;
    hit.attribution = QStringLiteral("OpenStreetMap");
    return hit;
}

// The status is "accepted" because the share picker leaves out links that are still pending.
BuddyLinkItem galleryLink(const char *id, const char *name) {
    BuddyLinkItem link;
    link.peerUserId = QString::fromLatin1(id);
    link.peerDisplayName = QString::fromUtf8(name);
    link.status = QStringLiteral("accepted");
    return link;
}

// A sea-coloured picture for the media controls.
QByteArray galleryPhoto(QColor top, QColor bottom) {
    // JPEG has no transparency, so an opaque format is enough. The gradient covers the whole
    // image, which matters because a new QImage starts with undefined pixels.
    QImage image(480, 320, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 0, 320);
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    painter.fillRect(image.rect(), gradient);
    painter.setBrush(QColor(255, 255, 255, 90));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(330, 120), 60, 60);
    // Painting is finished before the image is encoded.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The format has to be named, since a buffer has no file name from which Qt could take it.
    image.save(&buffer, "JPEG");
    return bytes;
}

// Wraps the bytes in a data URL, so a QML image can show them without a file on disk.
QString galleryDataUrl(const QByteArray &bytes) {
    return QStringLiteral("data:image/jpeg;base64,") + QString::fromLatin1(bytes.toBase64());
}

} // namespace

int main(int argc, char *argv[]) {
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The program name counts as an argument, so 5 means that the four required ones are present.
    // Exit code 2 stands for wrong usage, 1 for a page or picture that failed.
    if (args.size() < 5) {
        std::fprintf(stderr,
                     "usage: gallery OUT.png WIDTH HEIGHT light|dark [SCROLL] [sheet|dialog|share]\n");
        return 2;
    }
    loadBundledFonts();
    // Any word other than "dark" gives the light appearance.
    ThemeController theme(args.at(4) == QLatin1String("dark") ? ThemeController::Mode::Dark
                                                              : ThemeController::Mode::Light);
    QQmlEngine engine;
    prepareEngine(engine);
    AppTheme::useThemeController(engine, &theme);

    // The state objects live on the stack and are declared before the root object. They are
    // destroyed after it, so the page never outlasts the state it shows.
    AppNavigator navigator;
    SuggestFieldState suggest;
    suggest.setCreateLabel(QStringLiteral("New site"));
    suggest.setSuggestions({galleryEntry("s1", "Blue Hole", "own", "Dahab, Egypt"),
                            galleryEntry("s2", "Salt Pier", "shared", "Bonaire"),
                            galleryEntry("NL", "Netherlands", "country", "Europe")});
    suggest.setSelectedId(QStringLiteral("s1"));
    OperatorSuggestState operators;
    operators.setCreateLabel(QStringLiteral("New dive school"));
    // The samples cover a saved entry, a suggested hit, a hit already in the logbook and a hit
    // with neither flag.
    operators.setLists({galleryEntry("o1", "Reef Club", "own", "Kralendijk")},
                       {galleryHit("n1", "Buddy Dive", "Kralendijk", true, false),
                        galleryHit("n2", "Dive Friends", "Hamlet", false, true)},
                       {galleryHit("f1", "Reef Divers", "Playa", false, false)});
    EditorStepHost stepHost({1, 2, 3}, 1, true);

    // value() returns an empty string when the argument is absent, where at() would not allow it.
    // The scene is the sixth argument, so SCROLL must be given before it; a missing SCROLL
    // likewise becomes 0.
    const QString extra = args.value(6);
    const QByteArray photo = galleryPhoto(QColor(20, 140, 170), QColor(8, 30, 60));
    const QByteArray second = galleryPhoto(QColor(230, 160, 90), QColor(20, 60, 90));
    VideoPlayerState clip(VideoSource{QStringLiteral("clip.mp4")}, {});
    // Both scenes use the media page; "viewer" also hands it the viewer state further down.
    const bool media = extra == QLatin1String("media") || extra == QLatin1String("viewer");
    MediaViewerState viewer({MediaViewItem{galleryDataUrl(photo)}, MediaViewItem{galleryDataUrl(second)},
                             MediaViewItem{QStringLiteral("placeholder:m3")}},
                            0);
    QQmlComponent component(&engine, QUrl(media ? QStringLiteral("qrc:/gallery/GalleryMedia.qml")
                                                : QStringLiteral("qrc:/gallery/Gallery.qml")));
    // The states are passed as QObject pointers at creation, so bindings in the page find them on
    // their first evaluation.
    QVariantMap properties{
        {QStringLiteral("navigator"), QVariant::fromValue(static_cast<QObject *>(&navigator))},
        {QStringLiteral("suggestState"), QVariant::fromValue(static_cast<QObject *>(&suggest))},
        {QStringLiteral("operatorState"), QVariant::fromValue(static_cast<QObject *>(&operators))},
        {QStringLiteral("stepHost"), QVariant::fromValue(static_cast<QObject *>(&stepHost))},
        {QStringLiteral("scroll"), args.value(5).toDouble()}};
    if (extra == QLatin1String("viewer"))
        properties.insert(QStringLiteral("viewerState"),
                          QVariant::fromValue(static_cast<QObject *>(&viewer)));
    if (media) {
        // The same photo goes in twice, as a data URL and as raw bytes, for controls that take one
        // or the other.
        properties.insert(QStringLiteral("samplePhoto"), galleryDataUrl(photo));
        properties.insert(QStringLiteral("sampleBytes"), photo);
        properties.insert(QStringLiteral("clipPlayer"), QVariant::fromValue(static_cast<QObject *>(&clip)));
    }
    // A page from the resources is loaded by the time this runs, so readiness can be tested
    // directly. A failed load leaves root null, the cast below then gives null as well, and the
    // component's errors are printed.
    std::unique_ptr<QObject> root(component.isReady() ? component.createWithInitialProperties(properties)
                                                      : nullptr);
    auto *window = qobject_cast<QQuickWindow *>(root.get());
    if (!window) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    window->resize(args.at(2).toInt(), args.at(3).toInt());
    window->show();

    // The page gets 300 ms to appear before the fields are opened. Capturing by reference works
    // because main stays in app.exec() while the timers fire.
    QTimer::singleShot(300, &app, [&] {
        // The open list of a suggestion field.
        suggest.focusGained();
        // Focus comes before the typed text, as it would with a real user.
        suggest.edited(QStringLiteral("Blue"));
        operators.focusGained();
        operators.edited(QStringLiteral("Re"));
        navigator.snackBars()->show(QStringLiteral("Upload failed"), QStringLiteral("Retry"), [] {});
        if (extra == QLatin1String("sheet")) {
            // The sheet, the dialog and the share picker are tasks that wait for an answer. Nobody
            // gives one here, so they run detached and stay open for the picture.
            runDetached(showEditorBottomSheet(QStringLiteral("qrc:/gallery/GalleryEditor.qml"), {}),
                        "gallery sheet");
        } else if (extra == QLatin1String("dialog")) {
            runDetached(
                showEditorStepUnsavedDialog(QStringLiteral("diveStepUnsavedBody"), QStringLiteral("dive")),
                "gallery dialog");
        } else if (extra == QLatin1String("share")) {
            BuddyShareOptions options;
            options.afterSave = true;
            runDetached(pickBuddyShareTargets(
                            {galleryLink("u1", "Ann de Vries"), galleryLink("u2", "Bo Jansen")}, options),
                        "gallery share");
        }
    });
    // Failure is the starting value, so leaving the event loop before the picture is taken also
    // counts as one.
    int result = 1;
    // Both timers start at nearly the same moment, which leaves about 1500 ms after the fields
    // open for animations to settle.
    QTimer::singleShot(1800, &app, [&] {
        result = window->grabWindow().save(args.at(1)) ? 0 : 1;
        app.quit();
    });
    app.exec();
    // Detached after the event loop ends, while the window, the engine and the states still exist.
    navigator.detach();
    return result;
}
