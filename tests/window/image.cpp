/*
 * Builds the picture a window should show and describes how a captured one departs from it. Both
 * sides are row-by-row pixel arrays, compared index by index.
 */
#include "tests/window/image.h"

#include "tests/support/reference_picture.h"

#include <cstdio>

Image FramePicture(int Number, int Scale, int Width, int Height) {
  const Framebuffer Frame = ReferencePicture(Number);
  Image Want{Width, Height, std::vector<uint32_t>(static_cast<size_t>(Width) * Height, 0)};
  // The scaled frame must fit the area, or the margins turn negative. A 640x480 frame at scale 3
  // in 1931x1443 gets Left 5 and Top 1; the odd pixel falls to the right and bottom.
  const int Left = (Width - Frame.Width * Scale) / 2, Top = (Height - Frame.Height * Scale) / 2;
  for (int Y = 0; Y < Frame.Height * Scale; ++Y)
    for (int X = 0; X < Frame.Width * Scale; ++X) {
      const Rgb C = ReferenceColour(Frame.At(X / Scale, Y / Scale));
      Want.Pixels[static_cast<size_t>(Top + Y) * Width + Left + X] = C.R << 16 | C.G << 8 | C.B;
    }
  return Want;
}

std::string Difference(const Image &Got, const Image &Want) {
  char Text[160];
  if (Got.Width != Want.Width || Got.Height != Want.Height) {
    std::snprintf(Text, sizeof Text, "the client area is %dx%d, not %dx%d", Got.Width, Got.Height,
                  Want.Width, Want.Height);
    return Text;
  }
  size_t Wrong = 0, First = 0;
  // Walking backwards leaves First at the lowest differing index; at width 1280, index 2563 is
  // reported as (3, 2).
  for (size_t I = Got.Pixels.size(); I-- > 0;)
    if (Got.Pixels[I] != Want.Pixels[I])
      ++Wrong, First = I;
  if (Wrong == 0)
    return "";
  std::snprintf(Text, sizeof Text, "%zu pixels differ, the first at (%zu, %zu): #%06X, not #%06X",
                Wrong, First % Got.Width, First / Got.Width, Got.Pixels[First], Want.Pixels[First]);
  return Text;
}
