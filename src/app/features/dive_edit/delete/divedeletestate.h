#pragma once

#include "api/records/divemedia.h"
#include "root/screenstate.h"

#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

class HttpPelarvindeApi;

// The delete dialog's knowledge of the media only the dive uses, and the choice to delete
// them with it.
class DiveDeleteDialogState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by showDiveDeleteDialog")
    Q_PROPERTY(QString body READ body CONSTANT)
    Q_PROPERTY(bool mediaShown READ mediaShown NOTIFY usageChanged)
    Q_PROPERTY(QString mediaLabel READ mediaLabel NOTIFY usageChanged)
    Q_PROPERTY(bool deleteMedia READ deleteMedia WRITE setDeleteMedia NOTIFY deleteMediaChanged)
public:
    DiveDeleteDialogState(HttpPelarvindeApi *api, QString accessToken, QString body, QString diveId,
                          QObject *parent = nullptr);

    QString body() const { return m_body; }
    const std::optional<DiveMediaUsage> &usage() const { return m_usage; }
    bool mediaShown() const { return m_usage && m_usage->count > 0; }
    QString mediaLabel() const;
    bool deleteMedia() const { return m_deleteMedia; }
    void setDeleteMedia(bool on);

    // Asks the service; any failure counts as no exclusive media. Started by the opener.
    [[nodiscard]] QCoro::Task<> load();

Q_SIGNALS:
    void usageChanged();
    void deleteMediaChanged();

protected:
    // Its rows and labels are formatted here, in the language bound when read.
    void retranslate() override {
        Q_EMIT usageChanged();
    }

private:
    void setUsage(DiveMediaUsage usage);

    HttpPelarvindeApi *m_api; // owned by the root state, which outlives every dialog
    QString m_token;
    QString m_body;
    QString m_diveId;
    std::optional<DiveMediaUsage> m_usage;
    bool m_deleteMedia = false;
};
