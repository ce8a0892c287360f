#pragma once

#include "features/slideshow/slideshowwizardstate.h"

// What every opener of the slideshow hands it: the story cards' satellite still for its
// globe slides.
SlideshowHooks shellSlideshowHooks();
