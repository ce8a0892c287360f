#pragma once

#include "root/screenstate.h"

#include <QObject>
#include <QPointer>
#include <QString>

class MediaUploadBoard;

// What the upload progress tile shows, from the upload board: nothing while no upload
// runs; else the progress (or a running bar without a value), the label with its
// percentage, the file line of a batch of more than one file, and the slow warning, in
// the language in effect.
class UploadTileState : public ScreenState {
    Q_OBJECT
    Q_PROPERTY(bool visible READ visible NOTIFY changed)
    Q_PROPERTY(bool hasPercent READ hasPercent NOTIFY changed)
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    Q_PROPERTY(QString label READ label NOTIFY changed)
    Q_PROPERTY(QString fileLine READ fileLine NOTIFY changed)
    Q_PROPERTY(bool slow READ slow NOTIFY changed)
    Q_PROPERTY(QString slowText READ slowText NOTIFY changed)
public:
    // `board` outlives the state; unset: the application's board.
    explicit UploadTileState(MediaUploadBoard *board = nullptr, QObject *parent = nullptr);

    bool visible() const;
    bool hasPercent() const;
    double progress() const; // 0 to 1
    QString label() const;
    QString fileLine() const; // empty when not shown
    bool slow() const;
    QString slowText() const;

Q_SIGNALS:
    void changed();

protected:
    void retranslate() override { Q_EMIT changed(); }

private:
    QPointer<MediaUploadBoard> m_board;
};
