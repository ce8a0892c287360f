/*
 * Derives the tile's values from the upload board each time they are read and stores none itself.
 * Any board signal, like a language change, becomes one `changed`, on which the bound properties
 * are read again. The other getters go through visible() first, so that they never dereference an
 * absent board or status.
 */
#include "media/uploadtilestate.h"

#include "l10n/uicopy.h"
#include "offline/mediauploadboard.h"

UploadTileState::UploadTileState(MediaUploadBoard *board, QObject *parent)
    : ScreenState(parent)
    , m_board(board ? board : &mediaUploadBoard()) {
    connect(m_board, &MediaUploadBoard::statusChanged, this, &UploadTileState::changed);
    connect(m_board, &MediaUploadBoard::batchChanged, this, &UploadTileState::changed);
    connect(m_board, &MediaUploadBoard::fileUploadsChanged, this, &UploadTileState::changed);
}

// The QPointer turns null if the board is destroyed, and the tile then hides.
bool UploadTileState::visible() const {
    return m_board && m_board->status().has_value();
}

bool UploadTileState::hasPercent() const {
    return visible() && m_board->status()->percent.has_value();
}

double UploadTileState::progress() const {
    // Bounded before scaling: 45 gives 0.45 and 130 gives 1.0.
    return hasPercent() ? qBound(0, *m_board->status()->percent, 100) / 100.0 : 0.0;
}

QString UploadTileState::label() const {
    if (!visible()) return {};
    const QString text = UiCopy::t(QStringLiteral("mediaUploading"));
    if (!hasPercent()) return text;
    return text + QLatin1Char(' ') + QString::number(*m_board->status()->percent) + QLatin1Char('%');
}

QString UploadTileState::fileLine() const {
    // The order matters: batch() is dereferenced only after it is known to be set.
    if (!visible() || !m_board->batch() || m_board->batch()->total <= 1) return {};
    const MediaUploadBatch batch = *m_board->batch();
    QString line =
        UiCopy::t(QStringLiteral("uploadFileOf"), {{QStringLiteral("n"), QString::number(batch.n)},
                                                   {QStringLiteral("total"), QString::number(batch.total)}});
    // Only the first uploading row is named; with none, the line ends after the counts.
    for (const MediaFileUpload &row : m_board->fileUploads())
        if (row.state == MediaFileUploadState::uploading) {
            line += QStringLiteral(" · ") + row.name;
            break;
        }
    return line;
}

bool UploadTileState::slow() const {
    return visible() && m_board->status()->slow;
}

QString UploadTileState::slowText() const {
    return slow() ? UiCopy::t(QStringLiteral("uploadSlow")) : QString();
}
