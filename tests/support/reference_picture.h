// The right picture of every orientation, worked out apart from the program: the corners'
// screen points from the scene's geometry, the twelve edges drawn by a line routine of the tests'
// own, and how a screen differs from it, line by line. Frame N shows the orientation of counter
// value N mod 90.
#pragma once

#include "platform/graph/framebuffer.h"

#include <array>
#include <compare>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

struct Pixel {
  int X, Y;
  auto operator<=>(const Pixel &) const = default;
};

std::ostream &operator<<(std::ostream &Out, Pixel P); // as (x, y)

// A line of the picture, from one corner to another; corners are numbered 1 to 8.
struct CornerPair {
  int From, To;
};

// The twelve edges in the order and the direction they are drawn.
extern const CornerPair ReferenceEdges[12];

// The screen points of the corners worked out by hand for three orientations.
struct WorkedOrientation {
  int Count;
  Pixel Corners[8];
};
extern const WorkedOrientation WorkedScreenPoints[3];

// The screen points of corners 1 to 8 at counter value Count, relative to the picture's origin.
std::array<Pixel, 8> ReferenceCorners(int Count);

// The pixels of the line from From to To in the order they are drawn: one at each step along
// the longer axis, the other coordinate the nearest integer, a halfway value rounded towards To.
std::vector<Pixel> ReferenceLine(Pixel From, Pixel To);

constexpr int ReferenceWidth = 640, ReferenceHeight = 480;
constexpr Pixel PictureOrigin = {250, 200}; // the screen pixel of the cube's centre
constexpr uint8_t EdgeColour = 10;

// The whole screen at counter value Count: the edges in colour 10 on colour 0.
Framebuffer ReferencePicture(int Count);

// What colours 0 (black) and 10 (light green) look like; no other colour is in the picture.
Rgb ReferenceColour(uint8_t Index);

// How Shown differs from the picture at counter value Count, naming each line that is not as
// it must be and what is lit besides; empty when it is the same.
std::string PictureDifference(const Framebuffer &Shown, int Count);
