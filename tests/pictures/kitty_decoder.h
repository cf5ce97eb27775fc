// A decoder of the tests' own for the images of kitty's graphics protocol that the encoder
// sends: it joins an image's chunks, reads the base64 and the PNG, inflates the pixels with
// zlib and gives each pixel's colour, strict about everything the encoder may send.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

struct KittyImage {
  std::string Keys; // the control data of the first chunk
  int Width = 0, Height = 0;
  int Bits = 0;                           // the PNG's bits a pixel
  std::vector<std::array<int, 3>> Pixels; // red, green, blue, row by row
};

// Decodes every image in Output, terminal output, in order. Returns what is wrong with the
// output, or an empty string: a chunk of more than 4096 bytes, a chunk after the last, bad
// base64, a PNG chunk with a wrong CRC, pixel data that does not inflate to the image size.
std::string DecodeKittyImages(std::string_view Output, std::vector<KittyImage> &Images);
