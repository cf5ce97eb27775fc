// The animation driver: enters graphics mode and runs the frame loop until a key is pressed.
#pragma once

#include "platform/graph/graph.h"

#include <cstdint>
#include <string>

constexpr int16_t AngleStep = 100;  // radians per counter step
constexpr int16_t CounterWrap = 90; // a counter that reaches it starts again at 0
constexpr int16_t EraseColor = 0;
constexpr int16_t CubeColor = 10;
constexpr uint16_t FrameDelay = 10000; // milliseconds after each drawn frame

constexpr Viewport CubeViewport = {250, 200, 350, 300, false};

extern int16_t GraphDriver;
extern int16_t GraphMode;
extern const std::string DriverPath;
extern int16_t ThetaCount, PhiCount;

// Advances both counters by one, wrapping at CounterWrap, and sets Theta and Phi from them.
void AdvanceAngles();

// One frame without its pause: erases the previous picture, advances the angles, and projects
// and draws the cube in its new orientation.
void DrawFrame();

// Enters graphics mode, animates the cube until a keystroke and leaves graphics mode again.
void RunAnimation();
