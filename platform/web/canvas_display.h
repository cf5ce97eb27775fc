// The page's canvas as a display: the screen pixel for pixel at the largest whole scale that fits
// the browser window, centred on black; on a phone's narrow page, as wide as the page; in a
// window too small for the screen, made smaller to fit.
#pragma once

#include "platform/graph/display_adapter.h"

extern const DisplayAdapter CanvasDisplay;
