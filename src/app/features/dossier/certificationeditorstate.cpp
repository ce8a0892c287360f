/*
 * Runs the editing of one certification: two suggest fields, a number and two photo sides go in, a
 * CertificationDraft comes out. The constructor fills them from an existing record, start() loads
 * missing thumbnails, and the pick and adjust coroutines replace a side's photo. saveNow() hands
 * the draft to the caller's save and, on success, puts it in the shared slot that
 * showCertificationEditor() returns once the route ends. Coroutines that load, pick, adjust or
 * view photos take a Ticket from beginAction() and test it after waiting, before they touch the
 * editor again.
 */
#include "features/dossier/certificationeditorstate.h"

#include "api/httppelarvindeapi.h"
#include "data/trimmedtext.h"
#include "features/dossier/certlibrarypicker.h"
#include "features/dossier/dossierrules.h"
#include "features/dossier/dossiersheetroute.h"
#include "l10n/uicopy.h"
#include "media/mediapick.h"
#include "media/mediaview.h"
#include "platform/detached.h"
#include "widgets/media/imageadjustsheetstate.h"
#include "widgets/media/mediaviews.h"
#include "widgets/navigator/appnavigator.h"

#include <QPointer>

using l10n::t;

namespace {

// The first match in list order wins. A new certification, or one without a photo in that role,
// gives none.
std::optional<CertificationMedia> firstOfRole(const std::optional<CertificationItem> &cert,
                                              const QString &role) {
    if (!cert) return std::nullopt;
    for (const CertificationMedia &m : cert->media)
        if (m.role == role) return m;
    return std::nullopt;
}

QCoro::Task<QList<PickedImageFile>> pickFromDisk(QPointer<QObject> context) {
    PickImagesOptions options;
    // No video, as the picked file goes on to the image adjust sheet.
    options.allowVideo = false;
    co_return co_await pickImages(context, options);
}

} // namespace

// New bytes win over the stored photo. An invalid QVariant means that there is nothing to draw
// yet, either because the side is empty or because the stored photo has not been loaded.
QVariant CertPhotoSide::bytesValue() const {
    if (upload) return upload->bytes;
    if (stored && stored->bytes) return *stored->bytes;
    return QVariant();
}

// The fallback text is looked up at each call, so after a language change a changed signal is
// enough to make QML read it anew.
QString CertPhotoSide::caption() const {
    if (upload) return upload->name;
    if (stored && stored->title && !stored->title->isEmpty()) return *stored->title;
    return l10n::t("noPhotoYet");
}

// Upload and stored photo exclude each other: each setter drops the other value, so draft()
// carries at most one of them per side.
void CertPhotoSide::setUpload(PickedImageFile file) {
    upload = std::move(file);
    stored.reset();
    emit changed();
}

// Passing none empties the side, which the constructor relies on when a certification has no photo
// in that role.
void CertPhotoSide::setStored(std::optional<CertificationMedia> media) {
    stored = std::move(media);
    upload.reset();
    emit changed();
}

void CertPhotoSide::clear() {
    stored.reset();
    upload.reset();
    emit changed();
}

// The fields and sides are children of this object and live as long as it does. Without a
// certification they start empty.
CertificationEditorState::CertificationEditorState(PersonalServices services,
                                                   std::optional<CertificationItem> cert, Save save,
                                                   QObject *parent)
    : ScreenState(parent)
    , m_services(std::move(services))
    , m_cert(std::move(cert))
    , m_save(std::move(save))
    , m_agencyField(new SuggestFieldState(this))
    , m_levelField(new SuggestFieldState(this))
    , m_front(new CertPhotoSide(this))
    , m_back(new CertPhotoSide(this)) {
    setFailureKey("errorLoginFailed");
    m_agencyField->setCreateLabel(t("otherOrg"));
    connect(m_agencyField, &SuggestFieldState::changed, this,
            [this](const QString &text) { m_agencyField->setSuggestions(agencyChoices(text)); });
    // A pick becomes plain text. draft() reads only text(), so the entry's id is not kept.
    connect(m_agencyField, &SuggestFieldState::picked, this, [this](const NamedEntity &entry) {
        m_agencyField->setText(entry.name);
        m_agencyField->setSuggestions(agencyChoices(entry.name));
    });
    // Choosing the create entry makes no record: the typed text stays in the field, and draft()
    // sends it as the agency.
    connect(m_agencyField, &SuggestFieldState::createRequested, this,
            [this] { m_agencyField->setSuggestions(agencyChoices(m_agencyField->text())); });
    connect(m_levelField, &SuggestFieldState::changed, this,
            [this](const QString &text) { m_levelField->setSuggestions(levelChoices(text)); });
    connect(m_levelField, &SuggestFieldState::picked, this, [this](const NamedEntity &entry) {
        m_levelField->setText(entry.name);
        m_levelField->setSuggestions(levelChoices(entry.name));
    });
    if (m_cert) {
        m_agencyField->setText(m_cert->agency);
        m_levelField->setText(m_cert->level.value_or(QString()));
        m_number = m_cert->number.value_or(QString());
        m_front->setStored(firstOfRole(m_cert, QStringLiteral("front")));
        m_back->setStored(firstOfRole(m_cert, QStringLiteral("back")));
    }
    // Needed for a new certification too: both fields get a first list before anything is typed.
    m_agencyField->setSuggestions(agencyChoices(m_agencyField->text()));
    m_levelField->setSuggestions(levelChoices(m_levelField->text()));
    for (CertPhotoSide *side : {m_front, m_back})
        connect(side, &CertPhotoSide::changed, this, &CertificationEditorState::changed);
    // The saving property reads busy() but notifies through changed, so without this link QML
    // would keep showing the old value.
    connect(this, &ScreenState::busyChanged, this, &CertificationEditorState::changed);
    // A guarded pointer, so the file picker gets null instead of a dangling context if the editor
    // has been destroyed.
    const QPointer<CertificationEditorState> self(this);
    m_pickers.files = [self]() { return pickFromDisk(QPointer<QObject>(self.data())); };
    m_pickers.adjust = [](PickedImageFile file) { return showImageAdjustSheet(std::move(file)); };
    m_pickers.library = [](QList<LogbookMedia> photos, QSet<QString> marked) {
        return showCertLibraryPicker(std::move(photos), std::move(marked));
    };
}

void CertificationEditorState::retranslate() {
    // This label is text stored in the field, so it has to be set again; the captions are looked
    // up on reading and need only a signal.
    m_agencyField->setCreateLabel(t("otherOrg"));
    // A side without a photo says so in the bound language.
    emit m_front->changed();
    emit m_back->changed();
    emit changed();
}

// Any string other than "back" selects the front, so the result is never null.
CertPhotoSide *CertificationEditorState::sideOf(const QString &side) const {
    return side == QLatin1String("back") ? m_back : m_front;
}

// Runs in the background: the sheet opens without waiting for the thumbnails.
void CertificationEditorState::start() {
    runDetached(hydratePreviews(), "certification previews");
}

// Fetches thumbnails for stored photos that have no bytes yet. The results are gathered first and
// applied together after the last wait, so the sides are not written while a download is still
// running.
QCoro::Task<> CertificationEditorState::hydratePreviews() {
    const auto token = m_services.token();
    if (!token) co_return;
    const Ticket ticket = beginAction();
    QList<std::pair<CertPhotoSide *, CertificationMedia>> loaded;
    for (CertPhotoSide *side : {m_front, m_back}) {
        if (!side->stored || side->stored->bytes) continue;
        // A copy, because the user can clear or replace the side during the download, and a
        // reference into side->stored would then point at a destroyed value.
        const CertificationMedia wanted = *side->stored;
        std::optional<QByteArray> bytes;
        // A failed download leaves bytes empty, so this side goes without a preview and the loop
        // moves on to the other.
        try {
            bytes = co_await m_services.api->getMediaBytes(*token, wanted.id, QStringLiteral("thumb"));
        } catch (...) {
        }
        if (!ticket) co_return;
        if (!bytes || bytes->isEmpty()) continue;
        CertificationMedia copy = wanted;
        copy.bytes = bytes;
        loaded << std::pair{side, copy};
    }
    // A late thumbnail is applied only if the side still holds the same photo. If another one was
    // chosen during the download, the ids differ and the bytes are dropped.
    for (auto &[side, media] : loaded)
        if (side->stored && side->stored->id == media.id) {
            side->stored = media;
            emit side->changed();
        }
}

// A blank level or number becomes none. The agency can be empty here, so saveNow() tests it before
// it asks for the draft. For a side, either the id or the upload is set, or neither.
CertificationDraft CertificationEditorState::draft() const {
    CertificationDraft d;
    d.agency = m_agencyField->text().trimmed();
    d.level = trimmedOrNone(m_levelField->text());
    d.number = trimmedOrNone(m_number);
    if (m_front->stored) d.frontMediaId = m_front->stored->id;
    if (m_back->stored) d.backMediaId = m_back->stored->id;
    d.frontUpload = m_front->upload;
    d.backUpload = m_back->upload;
    return d;
}

void CertificationEditorState::save() {
    runDetached(saveNow(), "certification save");
}

// Leaves at once while an action is busy, and answers a blank agency with a message instead of
// calling the save.
QCoro::Task<> CertificationEditorState::saveNow() {
    if (busy()) co_return;
    if (m_agencyField->text().trimmed().isEmpty()) {
        m_services.say(t("pickOrg"));
        co_return;
    }
    // Taken once, before the save starts: later edits in the sheet change neither what is saved
    // nor what the caller gets back, since this same copy goes into the result slot.
    const CertificationDraft d = draft();
    RunStyle inSnack{true, "errorLoginFailed", [this](const QString &text) { m_services.say(text); }};
    // Runs only after a successful save; otherwise the sheet stays open with what was entered. The
    // slot must be filled before closeRequested goes out, because the end of the route lets
    // showCertificationEditor() read it.
    std::function<void()> saved = [this, d] {
        *m_result = d;
        emit closeRequested();
    };
    QCoro::Task<> saving = m_save(d);
    (void)co_await act(std::move(saving), std::move(saved), std::move(inSnack));
}

void CertificationEditorState::pickNew(const QString &side) {
    if (!busy() && !m_picking) runDetached(pickNewNow(side), "certification photo");
}

// The side is taken by value: a coroutine stores a reference parameter only as a reference, and
// the caller's string may be gone after the first co_await.
QCoro::Task<> CertificationEditorState::pickNewNow(QString side) {
    if (busy() || m_picking) co_return;
    const Ticket ticket = beginAction();
    m_picking = true;
    emit changed();
    // A picker that throws ends like a dismissed one: the side keeps what it had.
    try {
        const QList<PickedImageFile> files = co_await m_pickers.files();
        if (ticket && !files.isEmpty()) {
            // Only the first file counts, even if several were picked. Dismissing the adjust sheet
            // gives none and drops the pick.
            const std::optional<PickedImageFile> adjusted = co_await m_pickers.adjust(files.first());
            if (ticket && adjusted) sideOf(side)->setUpload(*adjusted);
        }
    } catch (...) {
    }
    if (!ticket) co_return;
    m_picking = false;
    emit changed();
}

void CertificationEditorState::pickLibrary(const QString &side) {
    if (!busy() && !m_picking) runDetached(pickLibraryNow(side), "certification library photo");
}

// Lists the library, lets the user choose, and then turns the choice into an upload if its bytes
// can be had, or into a link to the library item if not.
QCoro::Task<> CertificationEditorState::pickLibraryNow(QString side) {
    const auto token = m_services.token();
    if (busy() || m_picking || !token) co_return;
    const Ticket ticket = beginAction();
    m_picking = true;
    emit changed();
    QList<LogbookMedia> photos;
    // Keeps images only. Capturing photos by reference works because the variable lives in this
    // coroutine's frame, which lasts through the wait on act() below.
    std::function<void(LogbookMediaList)> keep = [&photos](LogbookMediaList page) {
        for (const LogbookMedia &m : page.items)
            if (m.contentType.startsWith(QLatin1String("image/"))) photos << m;
    };
    RunStyle inSnack{true, "errorLoginFailed", [this](const QString &text) { m_services.say(text); }};
    QCoro::Task<LogbookMediaList> listing = m_services.api->listLibraryMedia(*token, 80);
    const bool listed = co_await act(std::move(listing), std::move(keep), std::move(inSnack));
    if (!ticket) co_return;
    if (listed) {
        CertPhotoSide *target = sideOf(side);
        CertPhotoSide *other = target == m_front ? m_back : m_front;
        QSet<QString> marked;
        // Only a stored photo has an id to mark; a side with new bytes adds nothing. The target's
        // own photo is not marked and can be chosen again.
        if (other->stored) marked.insert(other->stored->id);
        const std::optional<LogbookMedia> chosen = co_await m_pickers.library(photos, marked);
        if (ticket && chosen) {
            // Bytes that came with the listing spare a download. If the download gives none or an
            // empty array, the link branch below takes over.
            std::optional<QByteArray> bytes = chosen->bytes;
            if (!bytes || bytes->isEmpty()) bytes = co_await cardBytes(chosen->id);
            if (ticket) {
                if (bytes && !bytes->isEmpty()) {
                    PickedImageFile file;
                    file.bytes = *bytes;
                    file.name = chosen->displayTitle().isEmpty() ? QStringLiteral("cert.png")
                                                                 : chosen->displayTitle();
                    file.contentType = chosen->contentType;
                    const std::optional<PickedImageFile> adjusted = co_await m_pickers.adjust(file);
                    if (ticket && adjusted) target->setUpload(*adjusted);
                } else {
                    // Without image data there is nothing to adjust, so the side refers to the
                    // library item by id, and draft() sends that id instead of an upload.
                    CertificationMedia linked;
                    linked.id = chosen->id;
                    linked.contentType = chosen->contentType;
                    linked.title = chosen->displayTitle();
                    linked.role = side;
                    linked.bytes = chosen->bytes;
                    target->setStored(linked);
                }
            }
        }
    }
    if (!ticket) co_return;
    // Also reached after a failed listing or a dismissed picker, so that a new pick can start.
    m_picking = false;
    emit changed();
}

// None without a token. The callers treat none and an empty array alike, so both mean that there
// is no picture to use.
QCoro::Task<std::optional<QByteArray>> CertificationEditorState::cardBytes(QString mediaId) {
    const auto token = m_services.token();
    if (!token) co_return std::nullopt;
    co_return co_await m_services.api->getMediaBytesOrNone(*token, mediaId, QStringLiteral("card"));
}

void CertificationEditorState::adjust(const QString &side) {
    if (!busy()) runDetached(adjustNow(side), "certification photo adjust");
}

// The outcome is an upload even when a stored photo was adjusted: its id then leaves the draft and
// the new bytes take its place.
QCoro::Task<> CertificationEditorState::adjustNow(QString side) {
    if (busy()) co_return;
    const Ticket ticket = beginAction();
    CertPhotoSide *target = sideOf(side);
    std::optional<QByteArray> bytes;
    QString name, contentType;
    if (target->upload) {
        bytes = target->upload->bytes;
        name = target->upload->name;
        contentType = target->upload->contentType;
    } else if (target->stored) {
        bytes = target->stored->bytes;
        name = target->stored->title.value_or(QString());
        contentType = target->stored->contentType;
    }
    // Downloads only for a stored photo without bytes. An upload with empty bytes has no id to
    // fetch by and ends at the check below.
    if ((!bytes || bytes->isEmpty()) && target->stored) {
        bytes = co_await cardBytes(target->stored->id);
        if (!ticket) co_return;
    }
    if (!bytes || bytes->isEmpty()) co_return;
    PickedImageFile file;
    file.bytes = *bytes;
    file.name = name.isEmpty() ? QStringLiteral("cert.png") : name;
    file.contentType = contentType.isEmpty() ? QStringLiteral("image/png") : contentType;
    const std::optional<PickedImageFile> adjusted = co_await m_pickers.adjust(file);
    if (ticket && adjusted) target->setUpload(*adjusted);
}

void CertificationEditorState::clearSide(const QString &side) {
    sideOf(side)->clear();
}

void CertificationEditorState::openViewer(const QString &side) {
    runDetached(viewNow(side), "certification viewer");
}

// Gathers both sides, front first, so that one viewer pages through them whichever side was
// tapped.
QCoro::Task<> CertificationEditorState::viewNow(QString side) {
    const Ticket ticket = beginAction();
    QStringList urls;
    for (CertPhotoSide *s : {m_front, m_back}) {
        if (!s->shows()) continue;
        if (s->upload) {
            urls << mediaViewerUrl(s->upload->contentType, s->upload->bytes, s->upload->name, std::nullopt);
            continue;
        }
        // Copied, as the side can change while its picture is being fetched.
        const CertificationMedia stored = *s->stored;
        std::optional<QByteArray> bytes = stored.bytes;
        const auto card = co_await cardBytes(stored.id);
        if (!ticket) co_return;
        // The fetched picture is preferred; failing that, the bytes already held are used, which
        // may be none.
        if (card && !card->isEmpty()) bytes = card;
        urls << mediaViewerUrl(stored.contentType, bytes, stored.id, std::nullopt);
    }
    // Must come before the clamp: with no urls the upper bound would be -1, below the lower bound
    // 0, which std::clamp does not allow.
    if (urls.isEmpty()) co_return;
    // With both sides shown, "back" opens at 1; with only the back there is one url and it opens
    // at 0. If the front gained a photo during the wait, index can be 1 with a single url, and the
    // clamp brings it back to 0.
    const int index = side == QLatin1String("back") && m_front->shows() ? 1 : 0;
    openPhotoViewer(urls, std::clamp(index, 0, int(urls.size()) - 1));
}

QCoro::Task<std::optional<CertificationDraft>> showCertificationEditor(PersonalServices services,
                                                                       std::optional<CertificationItem> cert,
                                                                       CertificationEditorState::Save save) {
    auto *state = new CertificationEditorState(std::move(services), std::move(cert), std::move(save));
    const QPointer<CertificationEditorState> watched(state);
    RouteSpec route = dossierSheetRoute(QStringLiteral("CertificationEditorSheet"),
                                        QStringLiteral("personal-cert-editor"), state, 640, false);
    state->start();
    // Taken before the wait. The slot is shared, so the result can be read even if the state is
    // destroyed along with its route.
    const auto slot = state->resultSlot();
    co_await showRoute(std::move(route));
    if (watched) watched->close();
    co_return *slot;
}
