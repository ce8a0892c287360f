#pragma once

#include "data/libdcdump.h"

#include <QByteArray>
#include <optional>

// Helpers over the dives of a dump in the format "pelarvinde.libdc/1".

struct LibdcSlice {
    QByteArray bytes;
    qint64 index = 0; // of the chosen dive in `bytes`
};

// The dump cut down to the dive at `index`, which is then at index 0, so that only that
// dive travels. A dump of one dive comes back byte for byte. None when the bytes are
// not strict UTF-8 JSON whose object holds a "dives" list that has the index.
std::optional<LibdcSlice> sliceLibdcDump(const QByteArray &bytes, qint64 index);
std::optional<LibdcSlice> sliceLibdcDump(const LibdcFile &file, qint64 index);
