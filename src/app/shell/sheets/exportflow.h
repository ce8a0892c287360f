#pragma once

#include "api/records/session.h"
#include "root/screenstate.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

class HttpPelarvindeApi;

// The export chooser: the account's data archive, optionally followed by a media
// export, or the media export alone. The include-media box starts clear at every opening.
class ExportChooserState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by showExportSheet")
    Q_PROPERTY(bool includeMedia READ includeMedia WRITE setIncludeMedia NOTIFY includeMediaChanged)
public:
    explicit ExportChooserState(QObject *parent = nullptr)
        : ScreenState(parent) {}
    bool includeMedia() const { return m_includeMedia; }
    void setIncludeMedia(bool on);
    // What the archive row closes the chooser with.
    Q_INVOKABLE QString archiveChoice() const;

Q_SIGNALS:
    void includeMediaChanged();

private:
    bool m_includeMedia = false;
};

// Opens the chooser on the current navigator and runs the chosen export; completes when
// it has ended (at once when the chooser is dismissed). The client must outlive it.
[[nodiscard]] QCoro::Task<> showExportSheet(HttpPelarvindeApi *api, Session session);

// Fetches the account's data archive and saves it where the diver chooses; a cancelled
// dialog or a failed write leaves no file behind.
[[nodiscard]] QCoro::Task<> runDataExport(HttpPelarvindeApi *api, Session session);
