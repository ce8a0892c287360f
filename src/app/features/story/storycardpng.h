#pragma once

#include "features/story/storycardface.h"

#include <QByteArray>
#include <QImage>
#include <optional>
#include <qcoro/qcorotask.h>

class QQmlEngine;

// The story card as a PNG: laid out off screen at the format's logical size, in a window
// of its own that is never shown, and drawn at three times that size.

struct StoryCardPngInputs {
    StoryCardView view;
    StoryCardAspect aspect = StoryCardAspect::feed45;
    std::optional<QByteArray> brandBackdrop;
    StoryCardKind kind = StoryCardKind::story;
    std::optional<QByteArray> backdrop; // none for the brand backdrop
    bool showBuddies = false;
    bool showProfile = false;
    bool showNumber = true;
    bool showName = true;
    bool satellite = false;
    std::optional<QByteArray> wordmark;
};

// The first frame of the bytes, decoded off the window's thread; a null image for none,
// empty or undecodable bytes. Never fails.
[[nodiscard]] QCoro::Task<QImage> decodeStoryStill(std::optional<QByteArray> bytes);
QImage decodeStoryStillNow(const std::optional<QByteArray> &bytes);

// Draws the card of the face's inputs at three times its logical size. Throws ApiException
// when the card cannot be made or drawn. `engine` knows the application's module.
QImage renderStoryCard(QQmlEngine *engine, const StoryCardInputs &inputs);
// PNG bytes; empty when the encoder gives nothing.
QByteArray encodeStoryPng(const QImage &image);

// The whole export: decodes the pictures, draws, encodes (off the window's thread).
[[nodiscard]] QCoro::Task<QByteArray> buildStoryCardPng(QQmlEngine *engine, StoryCardPngInputs inputs);
