#include "platform/web/canvas_display.h"

#include "platform/graph/framebuffer.h"
#include "platform/graph/graph.h"
#include "platform/web/keyboard.h"

#include <emscripten.h>

#include <cstdint>
#include <memory>

namespace {

// Shows the canvas in place of the text screen at Width x Height pixels and keeps it scaled to
// the window, centred; false when the page has no canvas to draw on. A scale counts device
// pixels, so that every screen pixel covers the same whole number of them; it is worked out
// again when the window's size or its device pixels change (another screen, or zoom). On a page
// narrower than the picture, as on a phone, a whole scale that leaves more than a quarter of the
// width empty gives way to the largest size that fits, its pixels kept sharp but not all of one
// size. Where not even one device pixel a screen pixel fits, the picture is made smaller to fit,
// smoothly, so that no line drops out. The window's size is that of the page's layout viewport,
// which no content widens, and the canvas stands out of the page's flow: it never makes the
// page scroll nor a phone zoom out, so a turned phone ends at the layout of a fresh load.
EM_JS(bool, ShowCanvas, (int Width, int Height), {
  const Canvas = document.getElementById("screen");
  const Context = Canvas && Canvas.getContext("2d", {alpha : false});
  if (!Context)
    return false;
  Canvas.width = Width;
  Canvas.height = Height;
  const Fit = function() {
    const Ratio = devicePixelRatio;
    const Wide = document.documentElement.clientWidth;
    const High = document.documentElement.clientHeight;
    const Most = Math.min(Wide * Ratio / Width, High * Ratio / Height);
    let Scale = Math.floor(Most);
    if (Scale < 1 || (Wide < Width && Scale * Width < Wide * Ratio * 3 / 4))
      Scale = Most;
    Canvas.classList.toggle("smooth", Scale < 1);
    Canvas.style.width = Width * Scale / Ratio + "px";
    Canvas.style.height = Height * Scale / Ratio + "px";
  };
  const Shown = Module.Canvas = {Context, Fit};
  Shown.Watch = function() {
    Shown.Ratio = matchMedia("(resolution: " + devicePixelRatio + "dppx)");
    Shown.Ratio.addEventListener("change", Shown.Changed);
  };
  Shown.Changed = function() {
    Shown.Ratio.removeEventListener("change", Shown.Changed);
    Fit();
    Shown.Watch();
  };
  Fit();
  Shown.Watch();
  addEventListener("resize", Fit);
  document.getElementById("text").hidden = true;
  Canvas.hidden = false;
  return true;
});

// Draws the Width x Height RGBA pixels at Pixels onto the canvas.
EM_JS(void, DrawCanvas, (const uint8_t *Pixels, int Width, int Height), {
  const Image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, Pixels, Width * Height * 4),
                              Width, Height);
  Module.Canvas.Context.putImageData(Image, 0, 0);
});

// Gives the page back to the text screen.
EM_JS(void, HideCanvas, (), {
  const Shown = Module.Canvas;
  removeEventListener("resize", Shown.Fit);
  Shown.Ratio.removeEventListener("change", Shown.Changed);
  document.getElementById("screen").hidden = true;
  document.getElementById("text").hidden = false;
});

// The screen through the palette, a pixel a word: in WebAssembly's little-endian memory its bytes
// are R, G, B and A, as the canvas takes them. Every word is written before a picture is drawn,
// so none is cleared first.
std::unique_ptr<uint32_t[]> Picture;
uint32_t Colours[PaletteSize];

bool Open() {
  if (!ShowCanvas(Screen.Width, Screen.Height))
    return false;
  Picture.reset(new uint32_t[Screen.Pixels.size()]);
  for (int Index = 0; Index < PaletteSize; ++Index)
    Colours[Index] =
        Palette[Index].R | Palette[Index].G << 8 | Palette[Index].B << 16 | 0xFFu << 24;
  return true;
}

void Present() {
  uint32_t *To = Picture.get();
  for (const uint8_t Index : Screen.Pixels)
    *To++ = Colours[Index];
  DrawCanvas(reinterpret_cast<const uint8_t *>(Picture.get()), Screen.Width, Screen.Height);
}

// The browser redraws and rescales the canvas by itself, and it never closes from the page: the
// wait only gives the page its time.
DisplayEvent Wait(int TimeoutMs) {
  emscripten_sleep(static_cast<unsigned>(TimeoutMs));
  return DisplayEvent::None;
}

void Close() {
  HideCanvas();
  Picture.reset();
}

// A page has no terminal to give back, and is never stopped.
void Restore() {}
void Resume() {}

} // namespace

const DisplayAdapter CanvasDisplay = {
    .Name = "canvas",
    .Width = 640,
    .Height = 480,
    .Open = Open,
    .Present = Present,
    .Wait = Wait,
    .KeyWaiting = PageKeyWaiting,
    .Close = Close,
    .Restore = Restore,
    .Resume = Resume,
};
