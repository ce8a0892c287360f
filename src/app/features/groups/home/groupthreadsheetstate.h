/*
 * Backs the discussion sheet: QML reads the post through properties and calls the invokable
 * actions, which go through the private run. Only draft has a change signal; the other properties
 * are CONSTANT and keep their values from construction. That holds because a successful action
 * emits changed, and a new state is made the next time a discussion is opened. canReact and
 * canLock serve QML and are tested again by the actions.
 */
#pragma once

#include "api/records/grouprecords.h"
#include "api/records/session.h"
#include "root/keyedlistmodel.h"
#include "root/screenstate.h"

#include <QtQml/qqmlregistration.h>
#include <functional>

class HttpPelarvindeApi;

// One discussion with its comments: react, lock, delete a comment, comment. Each action
// that succeeds closes the sheet so the page reloads; a failure shows in the snack bar.
class GroupThreadSheetState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the group page")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString body READ body CONSTANT)
    Q_PROPERTY(bool locked READ locked CONSTANT)
    Q_PROPERTY(bool canReact READ canReact CONSTANT)
    Q_PROPERTY(bool canLock READ canLock CONSTANT)
    Q_PROPERTY(bool canComment READ canComment CONSTANT)
    Q_PROPERTY(QString reaction READ reaction CONSTANT)
    Q_PROPERTY(QString heartCount READ heartCount CONSTANT)
    Q_PROPERTY(QString thumbCount READ thumbCount CONSTANT)
    Q_PROPERTY(QString wowCount READ wowCount CONSTANT)
    Q_PROPERTY(KeyedListModel *comments READ comments CONSTANT)
    Q_PROPERTY(QString draft READ draft WRITE setDraft NOTIFY draftChanged)
public:
    GroupThreadSheetState(HttpPelarvindeApi *api, Session session, GroupCard card, GroupPost post,
                          QList<GroupComment> comments, std::function<void(QString)> snack, QObject *parent = nullptr);

    QString title() const { return m_post.title; }
    QString body() const { return m_post.body; }
    bool locked() const { return m_post.locked; }
    bool canReact() const;
    // Does not look at m_post.locked, since a locked post must still be open to unlocking.
    bool canLock() const { return m_card.isAdmin() && !m_card.frozen; }
    // Commenting follows the same rule as reacting, so a change to canReact also decides whether
    // send goes through.
    bool canComment() const { return canReact(); }
    // An empty string stands for no reaction, so QML needs no null case.
    QString reaction() const { return m_post.viewerReaction.value_or(QString()); }
    // value gives 0 for a kind missing from the reactions, so the text is "0", not empty.
    QString heartCount() const { return QString::number(m_post.reactions.value(QStringLiteral("heart"))); }
    QString thumbCount() const { return QString::number(m_post.reactions.value(QStringLiteral("thumb"))); }
    QString wowCount() const { return QString::number(m_post.reactions.value(QStringLiteral("wow"))); }
    KeyedListModel *comments() const { return m_comments; }
    const QString &draft() const { return m_draft; }
    void setDraft(const QString &text);

    Q_INVOKABLE void react(const QString &kind);
    Q_INVOKABLE void toggleLock();
    Q_INVOKABLE void deleteComment(const QString &commentId);
    Q_INVOKABLE void send();

Q_SIGNALS:
    void draftChanged();
    // An action went through: the sheet closes and the page reloads.
    void changed();

private:
    [[nodiscard]] QCoro::Task<> run(QCoro::Task<> action);
    [[nodiscard]] QCoro::Task<> reactCall(QString token, std::optional<QString> kind);
    [[nodiscard]] QCoro::Task<> lockCall(QString token, bool locked);
    [[nodiscard]] QCoro::Task<> commentCall(QString token, QString body);
    // Empty when there is no access token; the actions test for that before they make a request.
    QString token() const { return m_session.accessToken.value_or(QString()); }

    HttpPelarvindeApi *m_api; // owned by the root state, which outlives every sheet
    Session m_session;
    GroupCard m_card;
    GroupPost m_post;
    std::function<void(QString)> m_snack;
    KeyedListModel *m_comments;
    QString m_draft;
};
