#pragma once

// Read only by the QML type registration: the media states under their own names.
#include "media/librarythumbstate.h"
#include "media/mediaview.h"
#include "media/uploadtilestate.h"
#include "media/videoplayback.h"
#include "media/videoplayerstate.h"

#include <QtQml/qqml.h>

// A photo page's zoom, made by the page itself.
struct PhotoZoomForeign {
    Q_GADGET
    QML_FOREIGN(PhotoZoomState)
    QML_NAMED_ELEMENT(PhotoZoom)
};

// The media states the views are handed, by their own names.
struct MediaViewerStateForeign {
    Q_GADGET
    QML_FOREIGN(MediaViewerState)
    QML_NAMED_ELEMENT(MediaViewerState)
    QML_UNCREATABLE("made by openMediaViewer")
};
struct VideoPlayerStateForeign {
    Q_GADGET
    QML_FOREIGN(VideoPlayerState)
    QML_NAMED_ELEMENT(VideoPlayerState)
    QML_UNCREATABLE("made by the player's owner")
};
struct VideoPlaybackForeign {
    Q_GADGET
    QML_FOREIGN(VideoPlayback)
    QML_NAMED_ELEMENT(VideoPlayback)
    QML_UNCREATABLE("made by the player")
};
struct LibraryThumbStateForeign {
    Q_GADGET
    QML_FOREIGN(LibraryThumbState)
    QML_NAMED_ELEMENT(LibraryThumbState)
    QML_UNCREATABLE("made by MediaViews.newLibraryThumb")
};
struct UploadTileStateForeign {
    Q_GADGET
    QML_FOREIGN(UploadTileState)
    QML_NAMED_ELEMENT(UploadTileState)
    QML_UNCREATABLE("made by the editor")
};
