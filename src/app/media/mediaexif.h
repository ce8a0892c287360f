#pragma once

#include "api/records/medialibrary.h"

#include <QString>

struct PickedImageFile;

// The facts of a library item, one per line (capture, camera, size, duration, GPS, file
// size, source); their labels are Dutch in every language. Empty when nothing is known.
QString formatMediaExif(const LogbookMedia &media);

// What a picked file tells before it is uploaded: its type, its size in bytes and, for a
// picture, its width and height.
LogbookMedia pickedMediaFacts(const PickedImageFile &file);
