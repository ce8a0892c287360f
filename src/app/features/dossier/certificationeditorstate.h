/*
 * Connects the certification sheet in QML with the coroutines that do its work. QML binds to the
 * suggest fields, the number and the two photo sides, and calls the invokable methods. Of these,
 * save, pickNew, pickLibrary and adjust each start the coroutine of the same name ending in Now,
 * which C++ callers can await directly. The saved draft leaves through a shared result slot.
 */
#pragma once

#include "api/records/certification.h"
#include "api/records/medialibrary.h"
#include "features/dossier/certificationdraft.h"
#include "features/dossier/personalservices.h"
#include "root/screenstate.h"
#include "widgets/suggest/suggestfieldstate.h"

#include <QByteArray>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <optional>

// One card side of the certification editor: a stored photo to keep, or new bytes.
class CertPhotoSide : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of the certification editor")
    Q_PROPERTY(bool shows READ shows NOTIFY changed)
    Q_PROPERTY(QVariant bytes READ bytesValue NOTIFY changed)
    Q_PROPERTY(QString caption READ caption NOTIFY changed)
public:
    using QObject::QObject;
    // Says that the side has a photo, not that its bytes are there: a stored photo counts before
    // its thumbnail has loaded.
    bool shows() const { return stored.has_value() || upload.has_value(); }
    QVariant bytesValue() const;
    QString caption() const;
    void setUpload(PickedImageFile file);
    void setStored(std::optional<CertificationMedia> media);
    void clear();

    // At most one of these two is set as long as changes go through the setters. Code that writes
    // a field directly must emit changed itself, as hydratePreviews() does.
    std::optional<CertificationMedia> stored;
    std::optional<PickedImageFile> upload;

Q_SIGNALS:
    void changed();
};

// The sheet in which one certification is added or edited. It writes nothing itself:
// saving hands the draft to the page's save and closes once that succeeded.
class CertificationEditorState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by showCertificationEditor")
    Q_PROPERTY(bool isNew READ isNew CONSTANT)
    Q_PROPERTY(SuggestFieldState *agencyField READ agencyField CONSTANT)
    Q_PROPERTY(SuggestFieldState *levelField READ levelField CONSTANT)
    Q_PROPERTY(QString number MEMBER m_number NOTIFY changed)
    Q_PROPERTY(CertPhotoSide *front READ front CONSTANT)
    Q_PROPERTY(CertPhotoSide *back READ back CONSTANT)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(bool picking READ picking NOTIFY changed)
public:
    // What the editor opens for photos, replaceable where a test answers them itself.
    struct Pickers {
        // An empty list means that nothing was picked.
        std::function<QCoro::Task<QList<PickedImageFile>>()> files;
        // None means dismissed, and the side stays as it was.
        std::function<QCoro::Task<std::optional<PickedImageFile>>(PickedImageFile)> adjust;
        // The library's photos and the ids to mark as used; the chosen one or none.
        std::function<QCoro::Task<std::optional<LogbookMedia>>(QList<LogbookMedia>, QSet<QString>)> library;
    };
    using Save = std::function<QCoro::Task<>(CertificationDraft)>;
    // The save function must not be empty, because saveNow() calls it without a test.
    CertificationEditorState(PersonalServices services, std::optional<CertificationItem> cert, Save save,
                             QObject *parent = nullptr);

    // Fixed at construction, as m_cert is not assigned later; this is what allows the property to
    // be CONSTANT.
    bool isNew() const { return !m_cert; }
    SuggestFieldState *agencyField() const { return m_agencyField; }
    SuggestFieldState *levelField() const { return m_levelField; }
    CertPhotoSide *front() const { return m_front; }
    CertPhotoSide *back() const { return m_back; }
    bool saving() const { return busy(); }
    bool picking() const { return m_picking; }
    // Replaces all three functions at once, so each has to be set: the coroutines call them
    // untested.
    void setPickers(Pickers pickers) { m_pickers = std::move(pickers); }

    // Without this call, stored photos that came without bytes simply have no preview.
    void start();
    [[nodiscard]] QCoro::Task<> hydratePreviews();
    CertificationDraft draft() const;
    Q_INVOKABLE void save();
    Q_INVOKABLE void pickNew(const QString &side);
    Q_INVOKABLE void pickLibrary(const QString &side);
    Q_INVOKABLE void adjust(const QString &side);
    Q_INVOKABLE void clearSide(const QString &side);
    Q_INVOKABLE void openViewer(const QString &side);
    [[nodiscard]] QCoro::Task<> saveNow();
    [[nodiscard]] QCoro::Task<> pickNewNow(QString side);
    [[nodiscard]] QCoro::Task<> pickLibraryNow(QString side);
    [[nodiscard]] QCoro::Task<> adjustNow(QString side);
    // Holds none until a save has succeeded. Take it before the route ends, since this object may
    // not outlive the route.
    std::shared_ptr<std::optional<CertificationDraft>> resultSlot() const { return m_result; }

Q_SIGNALS:
    void changed();
    void closeRequested();

private:
    void retranslate() override;
    CertPhotoSide *sideOf(const QString &side) const;
    [[nodiscard]] QCoro::Task<std::optional<QByteArray>> cardBytes(QString mediaId);
    [[nodiscard]] QCoro::Task<> viewNow(QString side);

    PersonalServices m_services;
    // The certification as it was opened. Edits go to the fields and sides and leave it unchanged.
    std::optional<CertificationItem> m_cert;
    Save m_save;
    Pickers m_pickers;
    SuggestFieldState *m_agencyField;
    SuggestFieldState *m_levelField;
    // QML writes this directly through the MEMBER property, untrimmed; draft() does the trimming.
    QString m_number;
    CertPhotoSide *m_front;
    CertPhotoSide *m_back;
    // Set while pickNewNow() or pickLibraryNow() is at work. Both refuse to start while it is
    // true, so two pickers cannot be open at once.
    bool m_picking = false;
    // Allocated with the object and not replaced, so saveNow() can write through it without a null
    // test.
    std::shared_ptr<std::optional<CertificationDraft>> m_result =
        std::make_shared<std::optional<CertificationDraft>>();
};

// Opens the editor as a sheet; completes with the saved draft, or none when dismissed.
[[nodiscard]] QCoro::Task<std::optional<CertificationDraft>>
showCertificationEditor(PersonalServices services, std::optional<CertificationItem> cert,
                        CertificationEditorState::Save save);
