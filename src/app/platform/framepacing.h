#pragma once

namespace platform {

// A window's frame is drawn as soon as the event that changed it has been handled, rather
// than after the platform's idle wait (5 ms from the first change): a keystroke whose
// handling takes less reaches the screen that much sooner. Animations keep their pace, set
// by the render loop. A QT_QPA_UPDATE_IDLE_TIME given in the environment is kept. Read once,
// at the first frame any window asks for, so it must come before the first window.
void drawFramesWithoutIdleWait();

} // namespace platform
