#include "tests/support/reference_picture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

// Lines 1 to 4 go round the face of corners 1 to 4, lines 5 to 8 round the face of corners 5 to
// 8 in the same sense, and lines 9 to 12 join corner k to corner k + 4.
const CornerPair ReferenceEdges[12] = {{1, 2}, {2, 3}, {3, 4}, {4, 1}, {5, 6}, {6, 7},
                                       {7, 8}, {8, 5}, {1, 5}, {2, 6}, {3, 7}, {4, 8}};

// Worked by hand. At counter 0 the picture is two squares: the far face, 1460 from the eye, of
// half-width 1400 x 100 / 1460 = 95.89, and the near face, 1260 away, of 111.11. Counter 1 is
// the first frame; at counter 81 corner 6's y, 5.5005, comes nearest of all to a half.
const WorkedOrientation WorkedScreenPoints[3] = {
    {0,
     {{-96, -96},
      {96, -96},
      {96, 96},
      {-96, 96},
      {-111, -111},
      {111, -111},
      {111, 111},
      {-111, 111}}},
    {1,
     {{-33, -62},
      {131, 19},
      {36, 171},
      {-134, 80},
      {-37, -176},
      {148, -88},
      {41, 78},
      {-153, -22}}},
    {81,
     {{-135, -66}, {-29, -173}, {139, -98}, {24, -4}, {-147, 103}, {-31, 6}, {152, 74}, {26, 159}}},
};

namespace {

// The cube of edge 200 about the model origin: corners 1 to 4 go round the face z = -100,
// corners 5 to 8 round the face z = +100, each above the one four before it.
constexpr double ModelCorners[8][3] = {{100, -100, -100},  {100, 100, -100}, {-100, 100, -100},
                                       {-100, -100, -100}, {100, -100, 100}, {100, 100, 100},
                                       {-100, 100, 100},   {-100, -100, 100}};

double Dot(const double A[3], const double B[3]) {
  return A[0] * B[0] + A[1] * B[1] + A[2] * B[2];
}

// Nearest integer to Num / Steps for Steps > 0, a half rounded away from zero.
int Nearest(int Num, int Steps) {
  const int Whole = (2 * std::abs(Num) + Steps) / (2 * Steps);
  return Num < 0 ? -Whole : Whole;
}

Pixel OnScreen(Pixel P) {
  return {P.X + PictureOrigin.X, P.Y + PictureOrigin.Y};
}

std::vector<Pixel> ScreenLine(const std::array<Pixel, 8> &Corners, int From, int To) {
  return ReferenceLine(OnScreen(Corners[From - 1]), OnScreen(Corners[To - 1]));
}

bool IsEdge(int A, int B) {
  return std::any_of(std::begin(ReferenceEdges), std::end(ReferenceEdges), [&](CornerPair E) {
    return (E.From == A && E.To == B) || (E.From == B && E.To == A);
  });
}

} // namespace

std::ostream &operator<<(std::ostream &Out, Pixel P) {
  return Out << "(" << P.X << ", " << P.Y << ")";
}

std::array<Pixel, 8> ReferenceCorners(int Count) {
  // Both viewing angles are 100 radians a count. The eye sits 1360 from the cube's centre, turned
  // by the angle about the model's z axis and tilted by it from the +z axis, and looks at the
  // centre. Screen x runs the way the turn grows, screen y (downwards) the way the tilt shrinks,
  // and the picture plane lies 1400 in front of the eye.
  const double A = 100.0 * Count;
  const double TowardsEye[3] = {std::cos(A) * std::sin(A), std::sin(A) * std::sin(A), std::cos(A)};
  const double Across[3] = {-std::sin(A), std::cos(A), 0};
  const double Down[3] = {-std::cos(A) * std::cos(A), -std::sin(A) * std::cos(A), std::sin(A)};
  std::array<Pixel, 8> Points;
  for (int K = 0; K < 8; ++K) {
    const double *P = ModelCorners[K];
    const double Depth = 1360 - Dot(P, TowardsEye);
    Points[K] = {static_cast<int>(std::lround(1400 * Dot(P, Across) / Depth)),
                 static_cast<int>(std::lround(1400 * Dot(P, Down) / Depth))};
  }
  return Points;
}

std::vector<Pixel> ReferenceLine(Pixel From, Pixel To) {
  const int Dx = To.X - From.X, Dy = To.Y - From.Y;
  const int Steps = std::max(std::abs(Dx), std::abs(Dy));
  std::vector<Pixel> Line{From};
  for (int T = 1; T <= Steps; ++T)
    Line.push_back({From.X + Nearest(T * Dx, Steps), From.Y + Nearest(T * Dy, Steps)});
  return Line;
}

Framebuffer ReferencePicture(int Count) {
  Framebuffer Picture{ReferenceWidth, ReferenceHeight,
                      std::vector<uint8_t>(ReferenceWidth * ReferenceHeight, 0)};
  const std::array<Pixel, 8> Corners = ReferenceCorners(Count);
  for (const CornerPair E : ReferenceEdges)
    for (const Pixel P : ScreenLine(Corners, E.From, E.To))
      Picture.At(P.X, P.Y) = EdgeColour;
  return Picture;
}

Rgb ReferenceColour(uint8_t Index) {
  if (Index == 0)
    return {0x00, 0x00, 0x00};
  if (Index == EdgeColour)
    return {0x55, 0xFF, 0x55};
  throw std::invalid_argument("colour " + std::to_string(Index) + " is not in the picture");
}

std::string PictureDifference(const Framebuffer &Shown, int Count) {
  std::ostringstream Out;
  if (Shown.Width != ReferenceWidth || Shown.Height != ReferenceHeight) {
    Out << "the screen is " << Shown.Width << "x" << Shown.Height << ", not " << ReferenceWidth
        << "x" << ReferenceHeight;
    return Out.str();
  }
  const std::array<Pixel, 8> Corners = ReferenceCorners(Count);
  auto Lit = [&](Pixel P) { return Shown.At(P.X, P.Y) == EdgeColour; };
  auto AllLit = [&](const std::vector<Pixel> &Line) {
    return std::all_of(Line.begin(), Line.end(), Lit);
  };

  const Framebuffer Want = ReferencePicture(Count);
  for (int L = 1; L <= 12; ++L) {
    const CornerPair E = ReferenceEdges[L - 1];
    const std::vector<Pixel> Line = ScreenLine(Corners, E.From, E.To);
    const auto Unlit = std::count_if(Line.begin(), Line.end(), [&](Pixel P) { return !Lit(P); });
    if (Unlit == 0)
      continue;
    const Pixel First = *std::find_if(Line.begin(), Line.end(), [&](Pixel P) { return !Lit(P); });
    Out << "line " << L << " from corner " << E.From << " to corner " << E.To << ": " << Unlit
        << " of its " << Line.size() << " pixels not lit, the first at " << First;
    if (AllLit(ScreenLine(Corners, E.To, E.From)))
      Out << "; it is drawn from corner " << E.To << " to corner " << E.From;
    Out << "\n";
  }

  long Besides = 0;
  Pixel First{};
  for (int Y = 0; Y < ReferenceHeight; ++Y)
    for (int X = 0; X < ReferenceWidth; ++X)
      if (Want.At(X, Y) == 0 && Shown.At(X, Y) != 0 && Besides++ == 0)
        First = {X, Y};
  if (Besides == 0)
    return Out.str();
  Out << Besides << (Besides == 1 ? " pixel" : " pixels")
      << " lit outside the picture, the first at " << First << " in colour "
      << int{Shown.At(First.X, First.Y)};
  // Lines between corners that are no edge's ends tell a wrong edge table.
  for (int A = 1; A <= 8; ++A)
    for (int B = A + 1; B <= 8; ++B) {
      if (IsEdge(A, B))
        continue;
      if (AllLit(ScreenLine(Corners, A, B)))
        Out << "; a line from corner " << A << " to corner " << B << " is lit";
      else if (AllLit(ScreenLine(Corners, B, A)))
        Out << "; a line from corner " << B << " to corner " << A << " is lit";
    }
  Out << "\n";
  return Out.str();
}
