/*
 * Fills the slideshow's satellite hook, which forwards position and size to the story cards' fetch
 * unchanged.
 */
#include "shell/slideshowhooks.h"

#include "features/story/storysatellite.h"

SlideshowHooks shellSlideshowHooks() {
    SlideshowHooks hooks;
    hooks.fetchSatelliteStill = [](double latitude, double longitude, int width, int height) {
        return fetchStorySatellite(latitude, longitude, width, height);
    };
    return hooks;
}
