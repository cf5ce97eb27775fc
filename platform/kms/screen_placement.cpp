#include "platform/kms/screen_placement.h"

#include <algorithm>

namespace {

bool Holds(ModeSize Mode, ModeSize Picture) {
  return Mode.Width >= Picture.Width && Mode.Height >= Picture.Height;
}

} // namespace

int FindMode(std::span<const ModeSize> Offered, ModeSize Wanted) {
  const auto Found = std::ranges::find_if(Offered, [&](ModeSize Mode) {
    return Mode.Width == Wanted.Width && Mode.Height == Wanted.Height;
  });
  return Found == Offered.end() ? -1 : static_cast<int>(Found - Offered.begin());
}

// A mode change blanks a monitor for a second or more, has a flat panel stretch a small mode
// out of proportion, and may ask for a buffer the card cannot show: the current mode is kept
// wherever it can be.
int ChooseMode(ModeSize Current, std::span<const ModeSize> Offered, ModeSize Picture) {
  if (Holds(Current, Picture))
    return -1;
  if (const int Own = FindMode(Offered, Picture); Own >= 0)
    return Own;
  int Smallest = -1;
  for (int M = 0; M < static_cast<int>(Offered.size()); ++M) {
    const auto Area = [&](int I) { return long{Offered[I].Width} * Offered[I].Height; };
    if (Holds(Offered[M], Picture) && (Smallest < 0 || Area(M) < Area(Smallest)))
      Smallest = M;
  }
  return Smallest;
}

Placement PlaceScreen(ModeSize Mode, ModeSize Picture) {
  if (Picture.Width <= 0 || Picture.Height <= 0)
    return {0, 0, 0};
  const int Scale = std::min(Mode.Width / Picture.Width, Mode.Height / Picture.Height);
  if (Scale <= 0)
    return {0, 0, 0};
  return {Scale, (Mode.Width - Scale * Picture.Width) / 2,
          (Mode.Height - Scale * Picture.Height) / 2};
}
