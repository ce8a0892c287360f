#pragma once

#include "api/records/grouprecords.h"
#include "features/groups/cover/groupcoverpicker.h"
#include "root/screenstate.h"

#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <optional>

// The form of a news item or a discussion: title, text, for news a link, and a picture.
// It sends nothing; its opener stores the draft it closes with.
class GroupPostSheetState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by showGroupPostSheet")
    Q_PROPERTY(QString heading READ heading CONSTANT)
    Q_PROPERTY(bool news READ news CONSTANT)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY formChanged)
    Q_PROPERTY(QString body READ body WRITE setBody NOTIFY formChanged)
    Q_PROPERTY(QString link READ link WRITE setLink NOTIFY formChanged)
    // Title and text both given.
    Q_PROPERTY(bool canSave READ canSave NOTIFY formChanged)
    Q_PROPERTY(GroupCoverChoice *cover READ cover CONSTANT)
public:
    GroupPostSheetState(QString kind, std::optional<GroupPost> existing, HttpPelarvindeApi *api = nullptr,
                        QString accessToken = QString(), GroupCoverStart cover = {}, QObject *parent = nullptr);

    QString heading() const;
    bool news() const { return m_kind == u"news"; }
    const QString &title() const { return m_title; }
    const QString &body() const { return m_body; }
    const QString &link() const { return m_link; }
    bool canSave() const { return !m_title.trimmed().isEmpty() && !m_body.trimmed().isEmpty(); }
    void setTitle(const QString &text);
    void setBody(const QString &text);
    void setLink(const QString &text);
    GroupCoverChoice *cover() const { return m_cover; }

    // The draft to close with: trimmed texts, the stored form of the link and the picture
    // chosen, if any; empty when the title or the text is empty.
    Q_INVOKABLE QVariantMap draft() const;

Q_SIGNALS:
    void formChanged();

private:
    QString m_kind;
    bool m_editing = false;
    QString m_title;
    QString m_body;
    QString m_link;
    GroupCoverChoice *m_cover;
};
