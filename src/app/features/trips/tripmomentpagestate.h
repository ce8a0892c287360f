/*
 * Holds what the page of one trip moment shows and the actions a reader can take on it. QML reads
 * the values through properties whose getters work them out from the private members, and a single
 * changed signal covers them all except the draft, which has its own. The two models are constant
 * pointers, so their rows change but the objects stay. Loading and actions are coroutines, which
 * is why busy flags and error texts are kept beside the data.
 */
#pragma once

#include "api/records/divemedia.h"
#include "api/records/diveprofile.h"
#include "features/trips/tripservices.h"
#include "root/screenstate.h"

#include <QPointer>
#include <QVariant>
#include <QtQml/qqml.h>

class KeyedListModel;
class NavigatorRoute;

// One moment of a trip's journal: its story, photos, the dive's preview, and the
// reactions and comments of the trip's viewers.
class TripMomentPageState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by showTripMomentPage")
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString infoLine READ infoLine NOTIFY changed)
    Q_PROPERTY(QString body READ body NOTIFY changed)
    Q_PROPERTY(bool isDive READ isDive NOTIFY changed)
    Q_PROPERTY(bool canEditSurface READ canEditSurface NOTIFY changed)
    Q_PROPERTY(bool mediaLoading READ mediaLoading NOTIFY changed)
    Q_PROPERTY(QString mediaError READ mediaError NOTIFY changed)
    // Media: index, mediaId, contentType, isVideo, url.
    Q_PROPERTY(KeyedListModel *media READ media CONSTANT)
    // The dive preview.
    Q_PROPERTY(bool hasPeek READ hasPeek NOTIFY changed)
    Q_PROPERTY(bool hasChart READ hasChart NOTIFY changed)
    Q_PROPERTY(int rating READ rating NOTIFY changed)
    Q_PROPERTY(bool hasPosition READ hasPosition NOTIFY changed)
    Q_PROPERTY(double latitude READ latitude NOTIFY changed)
    Q_PROPERTY(double longitude READ longitude NOTIFY changed)
    Q_PROPERTY(QVariant profiles READ profiles NOTIFY changed)
    // Social.
    Q_PROPERTY(bool socialLoading READ socialLoading NOTIFY changed)
    Q_PROPERTY(QString socialError READ socialError NOTIFY changed)
    Q_PROPERTY(QString viewerReaction READ viewerReaction NOTIFY changed)
    Q_PROPERTY(QString heartChip READ heartChip NOTIFY changed)
    Q_PROPERTY(QString thumbChip READ thumbChip NOTIFY changed)
    Q_PROPERTY(bool reacting READ reacting NOTIFY changed)
    Q_PROPERTY(bool sending READ sending NOTIFY changed)
    Q_PROPERTY(bool hasComments READ hasComments NOTIFY changed)
    // Comments: commentId, author, body, canDelete.
    Q_PROPERTY(KeyedListModel *comments READ comments CONSTANT)
    Q_PROPERTY(QString draft READ draft WRITE setDraft NOTIFY draftChanged)

public:
    TripMomentPageState(TripServices services, TripMoment moment, CatalogGroup trip, QObject *parent = nullptr);
    ~TripMomentPageState() override;

    void start();
    // The page's route, closed with true after an edit, a delete or the dive.
    void setRoute(NavigatorRoute *route);

    QString title() const;
    QString infoLine() const;
    QString body() const { return m_moment.body.trimmed(); }
    bool isDive() const { return !m_moment.isSurface(); }
    // False for a dive, and also for a surface moment when the trip is marked as shared.
    bool canEditSurface() const { return m_moment.isSurface() && !m_trip.shared; }
    bool mediaLoading() const { return m_mediaLoading; }
    QString mediaError() const { return m_mediaError; }
    KeyedListModel *media() const { return m_mediaModel; }
    // One of the three is enough: a dive with only a rating of 4 has a preview. A surface moment
    // has none, even when it carries a position.
    bool hasPeek() const { return isDive() && (hasChart() || rating() > 0 || hasPosition()); }
    bool hasChart() const { return !m_profiles.isEmpty(); }
    // A missing rating reads as 0, so 0 means "not rated" to the page and to hasPeek().
    int rating() const { return int(m_rating.value_or(0)); }
    // Tests that both numbers are present, not what they are, so latitude 0 with longitude 0
    // counts as a position. Ask this before latitude() or longitude(), which give 0 for a missing
    // value.
    bool hasPosition() const { return m_moment.latitude && m_moment.longitude; }
    double latitude() const { return m_moment.latitude.value_or(0); }
    double longitude() const { return m_moment.longitude.value_or(0); }
    QVariant profiles() const { return QVariant::fromValue(m_profiles); }
    bool socialLoading() const { return m_socialLoading; }
    QString socialError() const { return m_socialError; }
    // An empty string means that the viewer has not reacted.
    QString viewerReaction() const { return m_viewerReaction.value_or(QString()); }
    QString heartChip() const { return QStringLiteral("♥ ") + QString::number(m_hearts); }
    QString thumbChip() const { return QStringLiteral("👍 ") + QString::number(m_thumbs); }
    bool reacting() const { return m_reacting; }
    bool sending() const { return m_sending; }
    // Answers from the list of records, not from the model's rows, so the two have to be updated
    // together.
    bool hasComments() const { return !m_comments.isEmpty(); }
    KeyedListModel *comments() const { return m_commentModel; }
    QString draft() const { return m_draft; }
    void setDraft(const QString &text);
    // A draft of spaces alone counts as none, though draft() still returns it untrimmed.
    bool hasDraft() const { return !m_draft.trimmed().isEmpty(); }
    // Trip "t1" with moment "m7" gives "t1/m7".
    QString screenId() const { return m_trip.id + QLatin1Char('/') + m_moment.id; }

    // The notice host refreshes the reactions and comments; a draft stays.
    [[nodiscard]] QCoro::Task<> loadSocial();
    // Static and given a QPointer, so the call itself does not depend on a living page: the
    // pointer turns null when the page is destroyed.
    [[nodiscard]] static QCoro::Task<> refreshOf(QPointer<TripMomentPageState> page);

    Q_INVOKABLE void closePage() { close(); }
    Q_INVOKABLE void retryMedia();
    Q_INVOKABLE void toggleReaction(const QString &kind);
    Q_INVOKABLE void sendComment();
    Q_INVOKABLE void deleteComment(const QString &commentId);
    Q_INVOKABLE void openViewer(int index);
    Q_INVOKABLE void openDive();
    Q_INVOKABLE void editSurface();
    Q_INVOKABLE void deleteSurface();

Q_SIGNALS:
    void changed();
    // Separate from changed, so typing need not make every other binding on the page read its
    // value again.
    void draftChanged();

private:
    std::optional<QString> token() const;
    // A moment without a dive id of its own uses its moment id as the dive's.
    QString diveId() const { return m_moment.diveId.value_or(m_moment.id); }
    void snack(const QString &text) const;
    // A failure of an action goes to the snack bar.
    RunStyle snackStyle(const char *failureKey);
    void rebuild();
    void takeSocial(const TripMomentSocial &social, bool keepCommentsWhenEmpty);
    void closeWithTrue();

    [[nodiscard]] QCoro::Task<> loadMedia();
    [[nodiscard]] QCoro::Task<> fallbackCover();
    [[nodiscard]] QCoro::Task<> loadPeek();
    // The coroutines take their strings by value, because a reference to the caller's argument
    // could dangle after the first suspension.
    [[nodiscard]] QCoro::Task<> runReaction(QString kind);
    [[nodiscard]] QCoro::Task<> runSend(QString text);
    [[nodiscard]] QCoro::Task<> runDeleteComment(QString commentId);
    [[nodiscard]] QCoro::Task<> runOpenDive();
    [[nodiscard]] QCoro::Task<> runEdit();
    [[nodiscard]] QCoro::Task<> runDelete();

    // Copied in, but the api pointer inside is a plain one that is not owned here and has to
    // outlive this object.
    TripServices m_services;
    TripMoment m_moment;
    CatalogGroup m_trip;
    // Not owned; it reads as null once the route has been destroyed.
    QPointer<NavigatorRoute> m_route;
    QList<DiveMediaItem> m_media;
    // True from construction, so the page starts out as loading and not as a moment without
    // photos. m_socialLoading does the same for reactions and comments.
    bool m_mediaLoading = true;
    QString m_mediaError;
    QList<DiveProfile> m_profiles;
    std::optional<qint64> m_rating;
    bool m_socialLoading = true;
    QString m_socialError;
    std::optional<QString> m_viewerReaction;
    qint64 m_hearts = 0;
    qint64 m_thumbs = 0;
    QList<TripMomentComment> m_comments;
    QString m_draft;
    bool m_sending = false;
    bool m_reacting = false;
    LoadLane m_socialLane;
    KeyedListModel *m_mediaModel;
    KeyedListModel *m_commentModel;
};

// Pushes the moment page; true when the opener should reload.
[[nodiscard]] QCoro::Task<bool> showTripMomentPage(TripServices services, TripMoment moment, CatalogGroup trip);
