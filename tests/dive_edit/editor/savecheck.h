#pragma once

#include "features/dive_edit/editor/newdivepagestate.h"

// The key of the editor's open save-check question; empty while none is open.
inline QString openCheck(const NewDivePageState &state) {
    return state.saveCheck()->isOpen() ? state.saveCheck()->key() : QString();
}
