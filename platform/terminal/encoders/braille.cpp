/*
 * Fits the shared text-cell code with braille glyphs: layout installs the glyph function in one
 * static canvas, so it must precede writing.
 */
#include "platform/terminal/encoders/braille.h"

#include "platform/terminal/encoders/text_cells.h"

namespace {

TextCanvas Canvas;

void LayOut(const PictureLayout &Layout) {
  Canvas.AppendGlyph = AppendBraille;
  LayOutText(Canvas, Layout);
}

std::string_view Write(const Framebuffer &Screen) {
  WriteText(Canvas, Screen);
  return Canvas.Out;
}

void Release() {
  Canvas = TextCanvas{};
}

} // namespace

void AppendBraille(std::string &Out, uint8_t Dots) {
  // Dots 0xFF gives U+28FF, sent as E2 A3 BF; Dots 0 gives the blank pattern U+2800, not a space.
  const unsigned Code = 0x2800u + Dots; // three bytes of UTF-8
  Out += static_cast<char>(0xE0 | (Code >> 12));
  Out += static_cast<char>(0x80 | ((Code >> 6) & 0x3F));
  Out += static_cast<char>(0x80 | (Code & 0x3F));
}

const PictureEncoder BraillePicture = {
    .LayOut = LayOut, .Write = Write, .Enter = "", .Leave = "", .Release = Release};
