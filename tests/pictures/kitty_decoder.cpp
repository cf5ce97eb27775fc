/*
 * Scans terminal output for graphics commands and turns each transmitted image into pixels,
 * stopping at the first fault, which is returned as text. Chunks are decoded from base64 one by
 * one and gathered in a single payload. The chunk that says no more follow hands that payload to
 * the PNG reader, and the finished image joins the caller's list. Images decoded before a fault
 * stay in that list.
 */
#include "tests/pictures/kitty_decoder.h"

#include <zlib.h>

#include <cstdint>

namespace {

// Big-endian, as PNG stores its numbers: bytes 0, 0, 1, 0 give 256. The casts to uint8_t keep a
// byte above 0x7F from being sign-extended over the others. The caller makes sure that four bytes
// are there.
uint32_t Get32(const std::string &Bytes, size_t At) {
  return static_cast<uint32_t>(static_cast<uint8_t>(Bytes[At])) << 24 |
         static_cast<uint32_t>(static_cast<uint8_t>(Bytes[At + 1])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(Bytes[At + 2])) << 8 |
         static_cast<uint8_t>(Bytes[At + 3]);
}

// Appends to Bytes, so one payload can grow over several calls. Each Text must be whole groups of
// four by itself.
bool Base64(std::string_view Text, std::string &Bytes) {
  if (Text.size() % 4 != 0)
    return false;
  const std::string_view Digits =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (size_t I = 0; I < Text.size(); I += 4) {
    uint32_t Group = 0;
    int Padding = 0;
    for (size_t J = 0; J < 4; ++J) {
      const size_t Digit = Digits.find(Text[I + J]);
      // Padding counts only in the last two places of the last group; elsewhere '=' is not among
      // the digits and fails below. "TWE=" has one, so it gives two bytes, "Ma".
      if (Text[I + J] == '=' && I + 4 == Text.size() && J >= 2) {
        ++Padding;
        Group <<= 6;
        continue;
      }
      if (Digit == std::string_view::npos || Padding)
        return false;
      Group = Group << 6 | static_cast<uint32_t>(Digit);
    }
    Bytes += static_cast<char>(Group >> 16);
    if (Padding < 2)
      Bytes += static_cast<char>(Group >> 8);
    if (Padding < 1)
      Bytes += static_cast<char>(Group);
  }
  return true;
}

// Appends to Image.Pixels, so Image has to come in without pixels.
std::string DecodePng(const std::string &Png, KittyImage &Image) {
  if (Png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0)
    return "no PNG signature";
  int Bits = 0;
  std::vector<std::array<int, 3>> Palette;
  std::string Compressed;
  bool Ended = false;
  for (size_t At = 8; At < Png.size() && !Ended;) {
    // A chunk is 12 bytes besides its data: length, type and CRC, four each.
    if (At + 12 > Png.size())
      return "PNG chunk cut off";
    const uint32_t Length = Get32(Png, At);
    if (At + 12 + Length > Png.size())
      return "PNG chunk longer than the file";
    const std::string Type = Png.substr(At + 4, 4);
    const std::string Data = Png.substr(At + 8, Length);
    // The CRC covers the type and the data but not the length.
    const uLong Crc = crc32(0, reinterpret_cast<const Bytef *>(Png.data() + At + 4), Length + 4);
    if (Crc != Get32(Png, At + 8 + Length))
      return "wrong CRC in " + Type;
    At += 12 + Length;
    if (Type == "IHDR") {
      if (Length != 13)
        return "IHDR size";
      Image.Width = static_cast<int>(Get32(Data, 0));
      Image.Height = static_cast<int>(Get32(Data, 4));
      Bits = Data[8];
      if (Data[9] != 3 || Data[10] != 0 || Data[11] != 0 || Data[12] != 0)
        return "not a plain palette image";
      if (Bits != 1 && Bits != 2 && Bits != 4 && Bits != 8)
        return "bit depth";
    } else if (Type == "PLTE") {
      // Needs the depth from IHDR: at 2 bits a pixel, at most 4 colours.
      if (Length % 3 != 0 || Length / 3 > (1u << Bits))
        return "palette size";
      for (size_t I = 0; I < Length; I += 3)
        Palette.push_back({static_cast<uint8_t>(Data[I]), static_cast<uint8_t>(Data[I + 1]),
                           static_cast<uint8_t>(Data[I + 2])});
    } else if (Type == "IDAT") {
      Compressed += Data;
    } else if (Type == "IEND") {
      Ended = true;
      if (At != Png.size())
        return "bytes after IEND";
    } else {
      return "unexpected chunk " + Type;
    }
  }
  if (!Ended || Bits == 0 || Palette.empty())
    return "IHDR, PLTE or IEND missing";
  // A filter byte, then the pixels rounded up to whole bytes: 13 pixels of 4 bits are 52 bits, so
  // 7 bytes and a row of 8.
  const size_t Row = 1 + (static_cast<size_t>(Image.Width) * Bits + 7) / 8;
  std::string Rows(Row * Image.Height + 1, '\0'); // one more, to see data that is too long
  uLongf Size = Rows.size();
  if (uncompress(reinterpret_cast<Bytef *>(Rows.data()), &Size,
                 reinterpret_cast<const Bytef *>(Compressed.data()), Compressed.size()) != Z_OK ||
      Size != Row * Image.Height)
    return "pixel data does not inflate to the image's size";
  Image.Bits = Bits;
  for (int Y = 0; Y < Image.Height; ++Y) {
    // Filters are undone in place from the top down, so the row above already holds its real bytes
    // when this one adds them.
    char *Line = &Rows[Y * Row];
    if (Line[0] == 2) // up: each byte adds the byte above it, zero above the first row
      for (size_t I = 1; I < Row && Y > 0; ++I)
        Line[I] = static_cast<char>(Line[I] + Rows[(Y - 1) * Row + I]);
    else if (Line[0] != 0)
      return "a row filter other than none or up";
    for (int X = 0; X < Image.Width; ++X) {
      const int Bit = X * Bits;
      // The leftmost pixel sits in the highest bits. At 2 bits, pixel 5 starts at bit 10: the
      // second data byte, shifted right by 4 and masked with 3.
      const int Index =
          (static_cast<uint8_t>(Line[1 + Bit / 8]) >> (8 - Bits - Bit % 8)) & ((1 << Bits) - 1);
      // A palette may be shorter than the depth allows: 3 colours in 2 bits leave index 3 without
      // one.
      if (Index >= static_cast<int>(Palette.size()))
        return "pixel outside the palette";
      Image.Pixels.push_back(Palette[Index]);
    }
  }
  return "";
}

} // namespace

std::string DecodeKittyImages(std::string_view Output, std::vector<KittyImage> &Images) {
  std::string Payload;
  bool More = false;
  KittyImage Image;
  for (size_t Start = Output.find("\x1b_G"); Start != std::string_view::npos;
       Start = Output.find("\x1b_G", Start)) {
    // Output read only in part ends here or at the last return, so a caller can read on and decode
    // again from the start.
    const size_t End = Output.find("\x1b\\", Start);
    if (End == std::string_view::npos)
      return "command without an end";
    const std::string_view Command = Output.substr(Start + 3, End - Start - 3);
    Start = End + 2;
    const size_t Semicolon = Command.find(';');
    const std::string_view Keys = Command.substr(0, Semicolon);
    const std::string_view Data =
        Semicolon == std::string_view::npos ? "" : Command.substr(Semicolon + 1);
    // Skipped only between images; inside one, the same command fails the check of the keys below.
    if (!More && Keys.find("a=T") == std::string_view::npos)
      continue; // not an image: a deletion
    if (Data.size() > 4096)
      return "a chunk of more than 4096 bytes";
    if (More && Keys != "m=1" && Keys != "m=0")
      return "keys other than m on a later chunk";
    if (!More)
      Image.Keys = Keys;
    if (!Base64(Data, Payload))
      return "bad base64";
    // Only an m=1 at the very end of the keys keeps the image open; otherwise this chunk completes
    // it.
    More = Keys.ends_with("m=1");
    if (!More) {
      if (std::string Fault = DecodePng(Payload, Image); !Fault.empty())
        return Fault;
      Images.push_back(std::move(Image));
      // Both start afresh, or the next image would add to this one's pixels and payload.
      Image = KittyImage{};
      Payload.clear();
    }
  }
  return More ? "image without its last chunk" : "";
}
