#pragma once

#include "api/records/medialibrary.h"
#include "media/mediapick.h"
#include "root/keyedlistmodel.h"
#include "root/screenstate.h"

#include <QByteArray>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class HttpPelarvindeApi;

// The bytes of a group's, post's or event's picture: the "card" picture, else the
// original, else the thumbnail; none when none gives any. Never fails.
[[nodiscard]] QCoro::Task<std::optional<QByteArray>> loadGroupMediaBytes(QString accessToken, HttpPelarvindeApi *api,
                                                                         QString mediaId);

// What a cover may be chosen from in the library: its pictures that passed the scan, in
// the library's order.
QList<LogbookMedia> groupCoverCandidates(const QList<LogbookMedia> &library);

// The sheets and the file dialog a cover is chosen with; tests put fakes in.
struct GroupCoverScreens {
    // "logbook", "device", or empty when dismissed.
    std::function<QCoro::Task<QString>()> chooseSource;
    // The chosen one of the pictures offered; none when dismissed.
    std::function<QCoro::Task<std::optional<LogbookMedia>>(QList<LogbookMedia> items)> chooseFromLibrary;
    // One picture of the device, compressed; none when nothing was picked.
    std::function<QCoro::Task<std::optional<PickedImageFile>>()> pickFromDevice;
    std::function<void(QString text)> snack;
};
// The application's own: the source sheet, the library sheet, the file dialog and the
// snack bar.
GroupCoverScreens groupCoverScreens();

// What the user chose: a picture of the library or one of the device, or neither when a
// sheet or the file dialog was left without a choice.
struct GroupCoverChosen {
    std::optional<LogbookMedia> library;
    std::optional<PickedImageFile> photo;
};
// Asks where the picture comes from, then lets the user choose among the library's first
// 80 items, of which only the clean pictures are offered, or pick one of the device. It
// stops with neither once `shown` says the asking screen is gone. Failures reach the caller.
[[nodiscard]] QCoro::Task<GroupCoverChosen> chooseGroupCover(HttpPelarvindeApi *api, QString accessToken,
                                                             GroupCoverScreens screens, std::function<bool()> shown);

// A picture chosen for a post or an event, at most one of the two.
struct GroupCoverPick {
    std::optional<QString> libraryMediaId;
    std::optional<PickedImageFile> photo;
    bool isEmpty() const { return !libraryMediaId && !photo; }
};
// The pick as a sheet closes with it, and back.
void putGroupCoverPick(QVariantMap &result, const GroupCoverPick &pick);
GroupCoverPick groupCoverPickOf(const QVariantMap &result);

// Makes the picture the entity's cover: a library picture is attached, a device picture
// uploaded, both in the role "hero"; nothing without one. Failures reach the caller.
[[nodiscard]] QCoro::Task<> applyGroupCoverPick(HttpPelarvindeApi *api, QString accessToken, QString entityId,
                                                QString entityType, GroupCoverPick pick);

// What a post or event sheet starts its cover with.
struct GroupCoverStart {
    std::optional<QByteArray> bytes; // the cover as the opener already holds it
    std::optional<QString> mediaId;  // the cover the post or event has
    GroupCoverScreens screens;
};

// The cover of a post or event sheet: the one it has, or a picture chosen from the
// library or the device, shown as the preview and handed over with the sheet's draft.
class GroupCoverChoice : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by its sheet")
    Q_PROPERTY(QByteArray preview READ preview NOTIFY changed)
    Q_PROPERTY(bool hasPreview READ hasPreview NOTIFY changed)
    // The preview's key: the prefix and "device", the shown picture's id, or "none".
    Q_PROPERTY(QString previewKey READ previewKey NOTIFY changed)
    Q_PROPERTY(bool picking READ picking NOTIFY changed)
public:
    GroupCoverChoice(HttpPelarvindeApi *api, QString accessToken, QString keyPrefix, GroupCoverStart start,
                     QObject *parent = nullptr);

    QByteArray preview() const;
    bool hasPreview() const { return !preview().isEmpty(); }
    QString previewKey() const;
    bool picking() const { return m_picking; }
    GroupCoverPick chosen() const;

    Q_INVOKABLE void choose();

Q_SIGNALS:
    void changed();

private:
    [[nodiscard]] QCoro::Task<> loadExisting(QString mediaId);
    [[nodiscard]] QCoro::Task<> chooseFlow();

    HttpPelarvindeApi *m_api; // owned by the root state, which outlives every sheet
    QString m_token;
    QString m_keyPrefix;
    GroupCoverScreens m_screens;
    std::optional<LogbookMedia> m_library;
    std::optional<PickedImageFile> m_photo;
    QByteArray m_preview;
    QString m_source;
    bool m_picking = false;
    // Moves on with every new picture, so a late load of an older one is dropped.
    int m_coverGeneration = 0;
};

// The rows of the library cover sheet.
class GroupLibraryCoverSheetState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by showGroupLibraryCoverSheet")
    Q_PROPERTY(KeyedListModel *items READ items CONSTANT)
public:
    explicit GroupLibraryCoverSheetState(const QList<LogbookMedia> &items, QObject *parent = nullptr);
    KeyedListModel *items() const { return m_items; }

private:
    KeyedListModel *m_items;
};

// Asks where a cover comes from: "logbook", "device", or empty when dismissed.
[[nodiscard]] QCoro::Task<QString> showGroupCoverSourceSheet();
// The chosen one of the pictures; none when dismissed.
[[nodiscard]] QCoro::Task<std::optional<LogbookMedia>> showGroupLibraryCoverSheet(QList<LogbookMedia> items);
