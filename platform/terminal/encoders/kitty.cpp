#include "platform/terminal/encoders/kitty.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <dlfcn.h>
#include <new>

namespace {

// zlib, loaded from its shared library the first time the picture is laid out, so that a run
// that shows any other picture maps none of it.
struct ZlibLibrary {
  decltype(&deflateInit2_) DeflateInit2;
  decltype(&deflateReset) DeflateReset;
  decltype(&deflate) Deflate;
  decltype(&deflateEnd) DeflateEnd;
  decltype(&deflateBound) DeflateBound;
  decltype(&crc32) Crc32;
};

template <typename Function> bool Find(void *Library, const char *Name, Function &Found) {
  Found = reinterpret_cast<Function>(dlsym(Library, Name));
  return Found != nullptr;
}

// The library by the name of its ABI, as every distribution installs it; null when it or one of
// its functions cannot be had.
const ZlibLibrary *LoadZlib() {
  static ZlibLibrary Loaded;
  void *Library = dlopen("libz.so.1", RTLD_NOW | RTLD_LOCAL);
  if (!Library)
    return nullptr;
  if (Find(Library, "deflateInit2_", Loaded.DeflateInit2) &&
      Find(Library, "deflateReset", Loaded.DeflateReset) &&
      Find(Library, "deflate", Loaded.Deflate) && Find(Library, "deflateEnd", Loaded.DeflateEnd) &&
      Find(Library, "deflateBound", Loaded.DeflateBound) && Find(Library, "crc32", Loaded.Crc32))
    return &Loaded;
  dlclose(Library);
  return nullptr;
}

// Loaded on the first call; null on that call and every later one when it cannot be had.
const ZlibLibrary *Zlib() {
  static const ZlibLibrary *const Library = LoadZlib();
  return Library;
}

// Transmit and show image 1 as PNG, answer nothing, leave the cursor where it is; the offset
// within the cell and whether more chunks follow (m=1) come after. Then the way to delete the
// image and its data.
constexpr char FirstChunk[] = "\x1b_Ga=T,f=100,i=1,q=2,C=1,";
constexpr size_t LongestPlacement = 14 + 16; // "ESC [ 65535 ; 65535 H" and "X=65535,Y=65535,"
constexpr char NextChunk[] = "\x1b_G";
constexpr char ChunkEnd[] = "\x1b\\";
constexpr char DeleteImage[] = "\x1b_Ga=d,d=I,i=1,q=2\x1b\\";

constexpr size_t ChunkBytes = 3072; // 4096 bytes of base64, the most a chunk may carry
constexpr uint8_t Signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr size_t ChunkFrame = 12; // length, type and CRC around a PNG chunk's data
constexpr size_t HeaderData = 13;
// deflate looks only for runs of one byte, which is nearly all there is in the rows once they
// are filtered (see PackRows), and so makes no use of its window. Yet each time the window
// fills, zlib moves it and every entry of its tables with it, which for an image of several
// windows' length costs more than the compression itself. So the rows go in segments that fill
// the window just short of that, each after a full flush, which starts the window anew for a few
// bytes; tables smaller than the default are cleared at each and cost next to nothing in size.
constexpr int Level = Z_BEST_SPEED, Strategy = Z_RLE, WindowBits = 15, MemoryLevel = 6;
constexpr size_t Segment = (size_t{2} << WindowBits) - 1024;
constexpr size_t FlushBytes = 16; // the most a full flush adds: ends of blocks, a stored block
constexpr size_t ZlibFrame = 6;   // the zlib header before the deflate data, the Adler-32 after
// The zlib header: deflate with a window of 32 KB, the fastest level (0 in the level's two bits),
// and the check that makes the two bytes a multiple of 31.
constexpr uint8_t ZlibHeader[] = {0x78, 31 - (0x78 << 8) % 31};
constexpr uint32_t AdlerBase = 65521;

KittyCanvas Canvas;

void LayOut(const PictureLayout &Layout) {
  LayOutKitty(Canvas, Layout);
}

std::string_view Write(const Framebuffer &Screen) {
  WriteKitty(Canvas, Screen);
  return Canvas.Out;
}

void Release() {
  Canvas = KittyCanvas{};
}

size_t RowBytes(int Width, int Bits) {
  return 1 + (static_cast<size_t>(Width) * Bits + 7) / 8; // the filter byte, then the pixels
}

void Put32(uint8_t *At, uint32_t Value) {
  At[0] = static_cast<uint8_t>(Value >> 24);
  At[1] = static_cast<uint8_t>(Value >> 16);
  At[2] = static_cast<uint8_t>(Value >> 8);
  At[3] = static_cast<uint8_t>(Value);
}

// Frames the Length bytes of data that stand after room for the chunk's length and type at
// Start: fills those in and appends the CRC. Returns the end of the chunk.
uint8_t *CloseChunk(uint8_t *Start, const char (&Type)[5], size_t Length) {
  Put32(Start, static_cast<uint32_t>(Length));
  std::copy_n(Type, 4, Start + 4);
  const auto Crc32 = Zlib()->Crc32;
  const uLong Crc = Crc32(Crc32(0, nullptr, 0), Start + 4, static_cast<uInt>(Length + 4));
  Put32(Start + 8 + Length, static_cast<uint32_t>(Crc));
  return Start + ChunkFrame + Length;
}

// Whether the eight pixels from P on are all colour 0, the screen's background. Most are, and
// these take one comparison instead of eight.
bool Dark(const uint8_t *P) {
  uint64_t Eight;
  std::memcpy(&Eight, P, sizeof Eight);
  return Eight == 0;
}

void Add(KittyRowSums &Sums, size_t At, unsigned Byte) {
  Sums.Sum += Byte;
  Sums.Moment += At * Byte;
}

uint32_t Adler32(const KittyRowSums &Sums, size_t Length) {
  const uint64_t A = (1 + Sums.Sum) % AdlerBase;
  const uint64_t B = (Length + Length * Sums.Sum - Sums.Moment) % AdlerBase;
  return static_cast<uint32_t>(B << 16 | A);
}

// Makes Rows hold the image rows at Bits bits a pixel as far as they do not depend on the
// screen: when scaled, each screen row is followed by the rows that repeat it, after filter
// type 2 (up) all zero bytes, which cost next to nothing compressed. Returns their sums.
KittyRowSums RepeatRows(KittyCanvas &C, int Bits) {
  const size_t Row = RowBytes(C.Width * C.Scale, Bits);
  std::fill(C.Rows.begin(), C.Rows.end(), 0);
  KittyRowSums Sums;
  for (size_t At = 0; At < static_cast<size_t>(C.Height) * C.Scale * Row; At += Row)
    if (At / Row % C.Scale != 0) {
      C.Rows[At] = 2;
      Add(Sums, At, 2);
    }
  return Sums;
}

// The bytes of a row that may be other than zero, from First up to Last; none when they meet.
struct Span {
  size_t First = 0, Last = 0;
};

// Packs the Width pixels from Pixel into Out, which is all zeros, at Scale image pixels a pixel
// with Bits bits a pixel, each pixel its colour's place in the PNG palette. Colour 0 is always
// in place 0, so dark pixels, most of them, are left as they are.
template <int Bits>
Span PackRow(const uint8_t *Pixel, int Width, int Scale, const uint8_t (&Entry)[PaletteSize],
             uint8_t *Out) {
  constexpr int PerByte = 8 / Bits;
  const int Wide = Width * Scale;
  uint8_t *const Start = Out;
  Span Lit{static_cast<size_t>(-1), 0};
  int X = 0;
  for (; X + 8 <= Width; X += 8, Out += Bits * Scale) { // eight pixels fill Bits * Scale bytes
    if (Dark(Pixel + X))
      continue;
    for (int Byte = 0; Byte < Bits * Scale; ++Byte) {
      unsigned Packed = 0;
      for (int I = 0; I < PerByte; ++I)
        Packed = Packed << Bits | Entry[Pixel[X + (Byte * PerByte + I) / Scale]];
      Out[Byte] = static_cast<uint8_t>(Packed);
    }
    Lit.First = std::min(Lit.First, static_cast<size_t>(Out - Start));
    Lit.Last = static_cast<size_t>(Out - Start) + Bits * Scale;
  }
  for (int At = X * Scale; At < Wide; At += PerByte, ++Out) { // the last bytes, filled up with 0
    unsigned Packed = 0;
    for (int I = 0; I < PerByte; ++I)
      Packed = Packed << Bits | (At + I < Wide ? Entry[Pixel[(At + I) / Scale]] : 0);
    *Out = static_cast<uint8_t>(Packed);
    Lit.First = std::min(Lit.First, static_cast<size_t>(Out - Start));
    Lit.Last = static_cast<size_t>(Out - Start) + 1;
  }
  return Lit.First < Lit.Last ? Lit : Span{};
}

// Packs Screen's rows into the rows of the image that show them; the rows that repeat them are
// in place. Each row goes after the filter that leaves fewer bytes other than zero: type 0
// (none), or type 2 (up), the difference from the row above, which the screen row before shows,
// and which takes the nearly vertical edges away. deflate then finds little but runs of zero
// bytes, and looks for nothing else. Returns the sums of the bytes it wrote.
template <int Bits>
KittyRowSums PackRows(KittyCanvas &C, const Framebuffer &Screen,
                      const uint8_t (&Entry)[PaletteSize]) {
  const size_t Row = RowBytes(C.Width * C.Scale, Bits);
  uint8_t *const Above = C.Above.data(); // the screen row before, packed, without its filter
  std::fill_n(Above, Row - 1, 0);
  Span Before;
  KittyRowSums Sums;
  for (int Y = 0; Y < C.Height; ++Y) {
    uint8_t *const Start = &C.Rows[static_cast<size_t>(Y) * C.Scale * Row];
    uint8_t *const Line = Start + 1;
    std::fill_n(Start, Row, 0);
    const Span Now = PackRow<Bits>(&Screen.Pixels[static_cast<size_t>(Y) * C.Width], C.Width,
                                   C.Scale, Entry, Line);
    const Span Both = Now.First == Now.Last         ? Before
                      : Before.First == Before.Last ? Now
                                                    : Span{std::min(Now.First, Before.First),
                                                           std::max(Now.Last, Before.Last)};
    size_t Plain = 0, Up = 0;
    if (Now.First < Now.Last && Before.First < Before.Last)
      for (size_t I = Both.First; I < Both.Last; ++I) {
        Plain += Line[I] != 0;
        Up += Line[I] != Above[I];
      }
    const bool ByUp = Up < Plain;
    for (size_t I = Both.First; I < Both.Last; ++I) {
      const uint8_t Byte = Line[I];
      if (ByUp)
        Line[I] = static_cast<uint8_t>(Byte - Above[I]);
      Above[I] = Byte;
    }
    const size_t Place = static_cast<size_t>(Line - C.Rows.data());
    for (size_t I = Both.First; I < Both.Last; ++I)
      if (Line[I])
        Add(Sums, Place + I, Line[I]);
    if (ByUp) {
      *Start = 2;
      Add(Sums, Place - 1, 2);
    }
    Before = Now;
  }
  return Sums;
}

// Marks the colours that Screen shows.
void FindColours(const Framebuffer &Screen, bool (&Used)[PaletteSize]) {
  const size_t Pixels = Screen.Pixels.size();
  size_t I = 0;
  for (; I + 8 <= Pixels; I += 8)
    if (Dark(&Screen.Pixels[I]))
      Used[0] = true;
    else
      for (size_t J = I; J < I + 8; ++J)
        Used[Screen.Pixels[J]] = true;
  for (; I < Pixels; ++I)
    Used[Screen.Pixels[I]] = true;
}

// Makes C.Png from Screen; returns its size.
size_t MakePng(KittyCanvas &C, const Framebuffer &Screen) {
  // The palette holds the colours in use, in palette order.
  bool Used[PaletteSize] = {};
  FindColours(Screen, Used);
  uint8_t Entry[PaletteSize] = {};
  int Colours = 0;
  for (int Colour = 0; Colour < PaletteSize; ++Colour)
    if (Used[Colour])
      Entry[Colour] = static_cast<uint8_t>(Colours++);
  const int Bits = Colours <= 2 ? 1 : Colours <= 4 ? 2 : 4;
  if (Bits != C.RowsBits) {
    C.Repeats = RepeatRows(C, Bits);
    C.RowsBits = Bits;
  }
  KittyRowSums Sums = Bits == 1   ? PackRows<1>(C, Screen, Entry)
                      : Bits == 2 ? PackRows<2>(C, Screen, Entry)
                                  : PackRows<4>(C, Screen, Entry);
  Sums.Sum += C.Repeats.Sum;
  Sums.Moment += C.Repeats.Moment;

  uint8_t *Out = std::copy(std::begin(Signature), std::end(Signature), C.Png.data());
  uint8_t *Data = Out + 8;
  Put32(Data, static_cast<uint32_t>(C.Width * C.Scale));
  Put32(Data + 4, static_cast<uint32_t>(C.Height * C.Scale));
  Data[8] = static_cast<uint8_t>(Bits);
  Data[9] = 3;                        // colour type: palette
  Data[10] = Data[11] = Data[12] = 0; // deflate, adaptive filtering, no interlace
  Out = CloseChunk(Out, "IHDR", HeaderData);

  Data = Out + 8;
  for (int Colour = 0; Colour < PaletteSize; ++Colour)
    if (Used[Colour]) {
      *Data++ = Palette[Colour].R;
      *Data++ = Palette[Colour].G;
      *Data++ = Palette[Colour].B;
    }
  Out = CloseChunk(Out, "PLTE", static_cast<size_t>(Colours) * 3);

  // The zlib stream: its header, deflate's raw data, the rows' Adler-32.
  const size_t Length = static_cast<size_t>(C.Height) * C.Scale * RowBytes(C.Width * C.Scale, Bits);
  Data = Out + 8;
  std::copy(std::begin(ZlibHeader), std::end(ZlibHeader), Data);
  z_stream &Z = *C.Deflate;
  Zlib()->DeflateReset(&Z);
  Z.next_out = Data + 2;
  Z.avail_out = static_cast<uInt>(C.Png.data() + C.Png.size() - (Data + 2) - 4 - 4 - ChunkFrame);
  // The buffer holds the worst case, so each call takes all its input and the last is the end.
  for (size_t At = 0; At < Length; At += Segment) {
    Z.next_in = C.Rows.data() + At;
    Z.avail_in = static_cast<uInt>(std::min(Segment, Length - At));
    Zlib()->Deflate(&Z, At + Segment >= Length ? Z_FINISH : Z_FULL_FLUSH);
  }
  Put32(Data + 2 + Z.total_out, Adler32(Sums, Length));
  Out = CloseChunk(Out, "IDAT", Z.total_out + ZlibFrame);
  Out = CloseChunk(Out, "IEND", 0);
  return static_cast<size_t>(Out - C.Png.data());
}

void AppendBase64(std::string &Out, const uint8_t *Bytes, size_t Length) {
  constexpr char Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (size_t I = 0; I < Length; I += 3) {
    const size_t Here = std::min<size_t>(3, Length - I);
    uint32_t Group = static_cast<uint32_t>(Bytes[I]) << 16;
    if (Here > 1)
      Group |= static_cast<uint32_t>(Bytes[I + 1]) << 8;
    if (Here > 2)
      Group |= Bytes[I + 2];
    Out += Digits[Group >> 18];
    Out += Digits[(Group >> 12) & 63];
    Out += Here > 1 ? Digits[(Group >> 6) & 63] : '=';
    Out += Here > 2 ? Digits[Group & 63] : '=';
  }
}

void AppendNumber(std::string &Out, int N) {
  char Digits[12];
  const auto End = std::to_chars(Digits, Digits + sizeof Digits, N).ptr;
  Out.append(Digits, End);
}

} // namespace

void DeflateEnd::operator()(z_stream *Stream) const {
  Zlib()->DeflateEnd(Stream);
  delete Stream;
}

bool KittyPictureLoads() {
  return Zlib() != nullptr;
}

void LayOutKitty(KittyCanvas &Canvas, const PictureLayout &Layout) {
  const ZlibLibrary *Z = Zlib();
  if (!Z)
    throw std::bad_alloc();
  KittyCanvas C; // made whole before it replaces Canvas
  C.Width = Layout.Width;
  C.Height = Layout.Height;
  C.Scale = std::max(Layout.Scale, 1);
  C.DirectColour = Layout.DirectColour;
  C.Black = BlackScreen(Layout);
  if (Layout.CellWidth > 0 && Layout.CellHeight > 0) {
    C.Column = Layout.Left / Layout.CellWidth + 1;
    C.OffsetX = Layout.Left % Layout.CellWidth;
    C.Row = Layout.Top / Layout.CellHeight + 1;
    C.OffsetY = Layout.Top % Layout.CellHeight;
  }
  C.Shown.assign(static_cast<size_t>(C.Width) * C.Height, 0);
  const size_t Rows = static_cast<size_t>(C.Height) * C.Scale * RowBytes(C.Width * C.Scale, 4);
  C.Rows.assign(Rows, 0);
  C.Above.assign(RowBytes(C.Width * C.Scale, 4), 0);
  C.Deflate.reset(new z_stream{});
  if (Z->DeflateInit2(C.Deflate.get(), Level, Z_DEFLATED, -WindowBits, MemoryLevel, Strategy,
                      ZLIB_VERSION, static_cast<int>(sizeof(z_stream))) != Z_OK) {
    delete C.Deflate.release(); // nothing to end
    throw std::bad_alloc();
  }
  const size_t Png = sizeof Signature + ChunkFrame * 4 + HeaderData + PaletteSize * 3 + ZlibFrame +
                     Z->DeflateBound(C.Deflate.get(), static_cast<uLong>(Rows)) +
                     Rows / Segment * FlushBytes;
  C.Png.assign(Png, 0);
  C.Repaint = true;
  const size_t Base64 = (Png + 2) / 3 * 4;
  const size_t Chunks = Png / ChunkBytes + 1;
  C.Out.reserve(C.Black.size() + LongestPlacement + Base64 +
                Chunks * (sizeof FirstChunk + 4 + sizeof ChunkEnd));
  Canvas = std::move(C);
}

void WriteKitty(KittyCanvas &C, const Framebuffer &Screen) {
  C.Out.clear();
  if (!C.Repaint && std::equal(Screen.Pixels.begin(), Screen.Pixels.end(), C.Shown.begin()))
    return;
  if (C.Repaint)
    C.Out += C.Black;
  C.Repaint = false;
  // The image's top left corner is where the cursor is, moved on by the offset in the cell.
  C.Out += "\x1b[";
  if (C.Row > 1 || C.Column > 1) {
    AppendNumber(C.Out, C.Row);
    C.Out += ';';
    AppendNumber(C.Out, C.Column);
  }
  C.Out += 'H';
  const size_t Length = MakePng(C, Screen);
  for (size_t At = 0; At < Length; At += ChunkBytes) {
    const size_t Here = std::min(ChunkBytes, Length - At);
    if (At == 0) {
      C.Out += FirstChunk;
      if (C.OffsetX) {
        C.Out += "X=";
        AppendNumber(C.Out, C.OffsetX);
        C.Out += ',';
      }
      if (C.OffsetY) {
        C.Out += "Y=";
        AppendNumber(C.Out, C.OffsetY);
        C.Out += ',';
      }
    } else {
      C.Out += NextChunk;
    }
    C.Out += At + Here < Length ? "m=1;" : "m=0;";
    AppendBase64(C.Out, C.Png.data() + At, Here);
    C.Out += ChunkEnd;
  }
  std::copy(Screen.Pixels.begin(), Screen.Pixels.end(), C.Shown.begin());
}

const PictureEncoder KittyPicture = {
    .LayOut = LayOut, .Write = Write, .Enter = "", .Leave = DeleteImage, .Release = Release};
