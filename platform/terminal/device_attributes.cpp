#include "platform/terminal/device_attributes.h"

#include <cstddef>

namespace {

constexpr int MaxParameter = 9999; // larger values are held at this, so nothing overflows
constexpr int MaxParameters = 4;   // a size report has three, a sixel geometry four; attributes
                                   // are checked on the fly
constexpr int SixelFeature = 4;
constexpr std::string_view GraphicsQueryKeys = "i=31"; // the id the query gives its answer

bool IsDigit(char C) {
  return C >= '0' && C <= '9';
}

// Reads "N;N;...;N" followed by a final byte from Bytes[At]. The first parameter has at least
// one digit; the later ones may be empty, as in kitty's "62;c", when EmptyLater. Returns the
// index of the final byte, or npos when the parameters are malformed or cut off. It records
// how many parameters there are (held at one more than MaxParameters), the first few, and
// whether a parameter after the first is 4.
size_t ReadParameters(std::string_view Bytes, size_t At, bool EmptyLater, int &Count,
                      int (&First)[MaxParameters], bool &LaterFour) {
  Count = 0;
  LaterFour = false;
  for (;;) {
    if (At >= Bytes.size() || (!IsDigit(Bytes[At]) && (Count == 0 || !EmptyLater)))
      return std::string_view::npos;
    int Value = 0;
    for (; At < Bytes.size() && IsDigit(Bytes[At]); ++At)
      Value = Value >= MaxParameter ? MaxParameter : Value * 10 + (Bytes[At] - '0');
    if (Value > MaxParameter)
      Value = MaxParameter;
    if (Count < MaxParameters)
      First[Count] = Value;
    if (Count > 0 && Value == SixelFeature)
      LaterFour = true;
    if (Count <= MaxParameters)
      ++Count; // held just past the most any report has
    if (At >= Bytes.size())
      return std::string_view::npos;
    if (Bytes[At] != ';')
      return At;
    ++At;
  }
}

// The length of the report that starts with ESC [ at Bytes[At], recorded in Reply; 0 when the
// bytes there are no complete report.
size_t ReadReport(std::string_view Bytes, size_t At, TerminalReply &Reply) {
  int Count, First[MaxParameters];
  bool LaterFour;
  const size_t Start = At + 2;
  if (Start < Bytes.size() && Bytes[Start] == '?') {
    const size_t Final = ReadParameters(Bytes, Start + 1, true, Count, First, LaterFour);
    if (Final != std::string_view::npos && Bytes[Final] == 'S' && Count >= 2 && First[0] == 2) {
      Reply.SixelGeometryAnswered = true;
      if (First[1] == 0 && Count == 4) {
        Reply.SixelWidth = First[2];
        Reply.SixelHeight = First[3];
      }
      return Final + 1 - At;
    }
    if (Final == std::string_view::npos || Bytes[Final] != 'c')
      return 0;
    Reply.Answered = true;
    Reply.Sixel = Reply.Sixel || LaterFour;
    return Final + 1 - At;
  }
  const size_t Final = ReadParameters(Bytes, Start, false, Count, First, LaterFour);
  if (Final == std::string_view::npos || Bytes[Final] != 't' || Count != 3 || First[0] != 4)
    return 0;
  Reply.Height = First[1];
  Reply.Width = First[2];
  return Final + 1 - At;
}

// The length of the graphics answer that starts with ESC _ at Bytes[At]: "G", keys, ";", a
// message of printable characters, ESC \. 0 when the bytes there are none. Only an OK to the
// query, before the attributes report, says that the terminal speaks the protocol.
size_t ReadGraphicsAnswer(std::string_view Bytes, size_t At, TerminalReply &Reply) {
  const size_t Keys = At + 3;
  if (Keys > Bytes.size() || Bytes[At + 2] != 'G')
    return 0;
  size_t Message = std::string_view::npos;
  for (size_t I = Keys; I < Bytes.size(); ++I) {
    if (Bytes[I] == '\x1b') {
      if (Message == std::string_view::npos || I + 1 >= Bytes.size() || Bytes[I + 1] != '\\')
        return 0;
      if (!Reply.Answered && Bytes.substr(Keys, Message - 1 - Keys) == GraphicsQueryKeys &&
          Bytes.substr(Message, I - Message) == "OK")
        Reply.KittyGraphics = true;
      return I + 2 - At;
    }
    if (Bytes[I] < ' ' || Bytes[I] > '~')
      return 0;
    if (Bytes[I] == ';' && Message == std::string_view::npos)
      Message = I + 1;
  }
  return 0;
}

} // namespace

TerminalReply ParseTerminalReply(std::string_view Bytes) {
  TerminalReply Reply;
  for (size_t At = 0; At < Bytes.size();) {
    if (Bytes[At] == '\x1b' && At + 1 < Bytes.size()) {
      size_t Length = 0;
      if (Bytes[At + 1] == '[')
        Length = ReadReport(Bytes, At, Reply);
      else if (Bytes[At + 1] == '_')
        Length = ReadGraphicsAnswer(Bytes, At, Reply);
      if (Length) {
        At += Length;
        continue;
      }
    }
    ++Reply.Keystrokes;
    ++At;
  }
  return Reply;
}
