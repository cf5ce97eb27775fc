#include "platform/terminal/device_attributes.h"

#include <climits>
#include <cstring>

namespace {

constexpr uint8_t Escape = 0x1b, Csi = 0x9b, Apc = 0x9f, StringEnd = 0x9c, Dcs = 0x90, Osc = 0x9d,
                  Ss3 = 0x8f, Bell = 0x07, Cancel = 0x18, Substitute = 0x1a;
constexpr int MaxParameter = 9999; // larger values are held at this, so nothing overflows
constexpr int MaxParameters = 4;   // a size report has three, a sixel geometry four; attributes
                                   // are checked on the fly
constexpr int SixelFeature = 4;
constexpr std::string_view QueryOk = "i=31;OK"; // the answer to the query's image, loaded

enum State : uint8_t {
  Idle,
  AfterEscape,
  AfterCsi,
  AttributeParameters, // after CSI ?
  SizeParameters,      // after CSI and a digit
  AfterApc,
  GraphicsBody,   // after APC G
  GraphicsEscape, // an ESC in the body: the first byte of ST
  AfterVt52,      // after ESC /
  OtherCsi,       // a control sequence of a form not asked for, in its parameters
  OtherCsiEnd,    // in its intermediate bytes: only more of them or the final byte may follow
  OtherString,    // the body of a control string not asked for: DCS, OSC, or APC but kitty's
  OtherStringEscape,
  AfterSs3,
};

bool IsParameterByte(uint8_t B) {
  return B >= 0x30 && B <= 0x3f;
}
bool IsIntermediateByte(uint8_t B) {
  return B >= 0x20 && B <= 0x2f;
}
bool IsFinalByte(uint8_t B) {
  return B >= 0x40 && B <= 0x7e;
}

bool IsDigit(uint8_t B) {
  return B >= '0' && B <= '9';
}

void Take(AnswerParser &P, uint8_t Next) {
  P.State = Next;
  if (P.Length < INT_MAX)
    ++P.Length;
}

void AddDigit(AnswerParser &P, uint8_t B) {
  P.Value = P.Value >= MaxParameter ? MaxParameter : P.Value * 10 + (B - '0');
  if (P.Value > MaxParameter)
    P.Value = MaxParameter;
  P.Digits = true;
}

void EndParameter(AnswerParser &P) {
  if (P.Count < MaxParameters)
    P.First[P.Count] = P.Value;
  if (P.Count > 0 && P.Digits && P.Value == SixelFeature)
    P.LaterFour = true;
  if (P.Count <= MaxParameters)
    ++P.Count; // held just past the most any answer has
  P.Value = 0;
  P.Digits = false;
}

// The bytes taken so far were typed, not answered. An ESC that ended them may begin an answer
// of its own, and so may Byte: both are taken again from the start.
int BreakOff(AnswerParser &P, uint8_t Byte, Answer &Done) {
  const bool EscapeAgain = P.State == GraphicsEscape || P.State == OtherStringEscape;
  int Keys = P.Length - (EscapeAgain ? 1 : 0);
  P = AnswerParser{};
  if (EscapeAgain)
    Keys += FeedAnswer(P, Escape, Done);
  return Keys + FeedAnswer(P, Byte, Done);
}

int Complete(AnswerParser &P, Answer &Done, Answer Made) {
  Done = Made;
  P = AnswerParser{};
  return 0;
}

// A whole sequence of a form the program did not ask for: an answer all the same (to another
// program's question, or sent by the terminal of its own accord), and no keystroke.
int Unknown(AnswerParser &P, Answer &Done) {
  return Complete(P, Done, {.Kind = AnswerKind::Unknown});
}

// A control sequence that breaks off from the forms asked for may still be one of another form.
int OtherSequence(AnswerParser &P, uint8_t B, Answer &Done) {
  if (IsFinalByte(B))
    return Unknown(P, Done);
  if (IsParameterByte(B) || IsIntermediateByte(B)) {
    Take(P, IsParameterByte(B) ? OtherCsi : OtherCsiEnd);
    return 0;
  }
  return BreakOff(P, B, Done);
}

int FinishGraphics(AnswerParser &P, Answer &Done) {
  if (!P.Digits) // no message
    return -1;
  const bool Ok = P.KeyLength == static_cast<int>(QueryOk.size()) &&
                  std::memcmp(P.Keys, QueryOk.data(), QueryOk.size()) == 0;
  return Complete(P, Done, {.Kind = AnswerKind::Graphics, .GraphicsOk = Ok});
}

} // namespace

int FeedAnswer(AnswerParser &P, uint8_t B, Answer &Done) {
  Done = {};
  switch (P.State) {
  case Idle:
    if (B == Escape || B == Csi || B == Apc || B == Dcs || B == Osc || B == Ss3) {
      Take(P, B == Escape ? AfterEscape
              : B == Csi  ? AfterCsi
              : B == Apc  ? AfterApc
              : B == Ss3  ? AfterSs3
                          : OtherString);
      return 0;
    }
    return 1;
  case AfterEscape:
    if (B == '[' || B == '_' || B == '/' || B == 'P' || B == ']' || B == 'O') {
      Take(P, B == '['   ? AfterCsi
              : B == '_' ? AfterApc
              : B == '/' ? AfterVt52
              : B == 'O' ? AfterSs3
                         : OtherString);
      return 0;
    }
    break;
  case AfterCsi:
    if (B == '?') {
      Take(P, AttributeParameters);
      return 0;
    }
    if (IsDigit(B)) {
      Take(P, SizeParameters);
      AddDigit(P, B);
      return 0;
    }
    return OtherSequence(P, B, Done);
  case AttributeParameters: // the class has a digit; features may be empty, as in kitty's "62;c"
    if (IsDigit(B)) {
      Take(P, P.State);
      AddDigit(P, B);
      return 0;
    }
    if ((B == ';' || B == 'c' || B == 'S') && (P.Count > 0 || P.Digits)) {
      EndParameter(P);
      if (B == 'c')
        return Complete(P, Done, {.Kind = AnswerKind::Attributes, .Sixel = P.LaterFour});
      if (B == 'S') {
        // An error status is a refusal whatever the item it names (mlterm names another).
        if (P.Count < 2 || (P.First[0] != 2 && P.First[1] == 0))
          return Unknown(P, Done);
        const bool Told = P.First[0] == 2 && P.First[1] == 0 && P.Count == 4;
        return Complete(P, Done,
                        {.Kind = AnswerKind::SixelGeometry,
                         .Width = Told ? P.First[2] : 0,
                         .Height = Told ? P.First[3] : 0});
      }
      Take(P, P.State);
      return 0;
    }
    return OtherSequence(P, B, Done);
  case SizeParameters: // 4 ; height ; width, every one with digits
    if (IsDigit(B)) {
      Take(P, P.State);
      AddDigit(P, B);
      return 0;
    }
    if (B == ';' && P.Digits) {
      EndParameter(P);
      Take(P, P.State);
      return 0;
    }
    if (B == 't' && P.Digits) {
      EndParameter(P);
      if (P.Count == 3 && P.First[0] == 4)
        return Complete(P, Done,
                        {.Kind = AnswerKind::PixelSize, .Width = P.First[2], .Height = P.First[1]});
      return Unknown(P, Done);
    }
    return OtherSequence(P, B, Done);
  case AfterApc:
    if (B == 'G') {
      Take(P, GraphicsBody);
      return 0;
    }
    P.State = OtherString;
    [[fallthrough]];
  case GraphicsBody: // printable keys ; message, then ST
    if (B == Escape) {
      Take(P, GraphicsEscape);
      return 0;
    }
    if (B == StringEnd) {
      if (const int Keys = FinishGraphics(P, Done); Keys >= 0)
        return Keys;
      break;
    }
    if (B >= ' ' && B <= '~') {
      if (P.KeyLength < static_cast<int>(sizeof P.Keys))
        P.Keys[P.KeyLength] = static_cast<char>(B);
      if (P.KeyLength < INT_MAX)
        ++P.KeyLength;
      P.Digits = P.Digits || B == ';'; // a message follows
      Take(P, P.State);
      return 0;
    }
    break;
  case GraphicsEscape:
    if (B == '\\') {
      if (const int Keys = FinishGraphics(P, Done); Keys >= 0)
        return Keys;
    }
    break;
  case AfterVt52:
    if (B >= 'A' && B <= 'Z')
      return Complete(P, Done, {.Kind = AnswerKind::Attributes});
    break;
  case OtherCsi:
  case OtherCsiEnd:
    if (P.State == OtherCsiEnd && IsParameterByte(B))
      break;
    return OtherSequence(P, B, Done);
  case OtherString: // any text up to ST, or BEL as an OSC may end; CAN and SUB cancel it
    if (B == StringEnd || B == Bell)
      return Unknown(P, Done);
    if (B == Cancel || B == Substitute)
      break;
    Take(P, B == Escape ? OtherStringEscape : OtherString);
    return 0;
  case OtherStringEscape:
    if (B == '\\')
      return Unknown(P, Done);
    break;
  case AfterSs3:
    if (IsFinalByte(B))
      return Unknown(P, Done);
    break;
  }
  return BreakOff(P, B, Done);
}

bool InAnswer(const AnswerParser &P) {
  return P.State != Idle;
}

int AbandonAnswer(AnswerParser &P) {
  const int Keys = P.Length;
  P = AnswerParser{};
  return Keys;
}

TerminalReply ParseTerminalReply(std::string_view Bytes) {
  TerminalReply Reply;
  AnswerParser Parser;
  for (const char C : Bytes) {
    Answer Done;
    Reply.Keystrokes += FeedAnswer(Parser, static_cast<uint8_t>(C), Done);
    switch (Done.Kind) {
    case AnswerKind::None:
    case AnswerKind::Unknown:
      break;
    case AnswerKind::Attributes:
      Reply.Answered = true;
      Reply.Sixel = Reply.Sixel || Done.Sixel;
      break;
    case AnswerKind::PixelSize:
      Reply.Width = Done.Width;
      Reply.Height = Done.Height;
      break;
    case AnswerKind::SixelGeometry:
      Reply.SixelGeometryAnswered = true;
      Reply.SixelWidth = Done.Width;
      Reply.SixelHeight = Done.Height;
      break;
    case AnswerKind::Graphics:
      // Terminals answer in order: an OK after the attributes is not to the query.
      Reply.KittyGraphics = Reply.KittyGraphics || (Done.GraphicsOk && !Reply.Answered);
      break;
    }
  }
  Reply.Keystrokes += AbandonAnswer(Parser);
  return Reply;
}
