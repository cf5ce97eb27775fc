#include "platform/kms/screen_placement.h"

#include <algorithm>

int FindMode(std::span<const ModeSize> Offered, ModeSize Wanted) {
  const auto Found = std::ranges::find_if(Offered, [&](ModeSize Mode) {
    return Mode.Width == Wanted.Width && Mode.Height == Wanted.Height;
  });
  return Found == Offered.end() ? -1 : static_cast<int>(Found - Offered.begin());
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
