// The round trips to the terminal. Questions are asked only at known moments, with nothing
// typed waiting, and every round ends with the device attributes question, which every terminal
// that answers at all answers, in order, after the others. From the question until that answer
// is in, the input queue is read one byte at a time and sorted into answers and keystrokes (a
// key typed before an answer has come is read with it: it cannot be told apart unread). For a
// round trip's time after the last answer expected, answers sent twice or out of order are
// still taken, while the queue holds at least the shortest answer's bytes and only up to the
// first keystroke. At every other moment the queue is not read at all, and reading never goes
// past the end of an answer, so what is typed after the answers stays for the next reader.
// Fewer bytes than the shortest answer, queued after the answers expected, may begin one sent
// again: they are left queued, and count as keys once no further byte has come for the gap
// an answer begun is allowed. Time in which the program could not read (a long write) does not
// count in these windows, and the window after a round is as long as the slowest round trip
// seen, so that a copy of an earlier round's answer that ends a round early leaves room for
// the round's own.
#pragma once

#include "platform/console/clock.h"
#include "platform/terminal/device_attributes.h"

// How long a round of questions holds the program up before it goes on without the answers.
constexpr int QueryTimeoutMs = 200;
// How long after its question an answer is still looked for in the input queue.
constexpr int AnswerPatienceMs = 15000;
// How long an answer begun waits for its next byte before its bytes count as keystrokes (an
// Escape key, say, that a queued answer had to be told apart from).
constexpr int AnswerGapMs = 1000;
// The least time answers are still read after the last one expected.
constexpr int AnswerSettleMs = 100;
// How often bytes too few for an answer are looked at again: they wake no poll.
constexpr int HeldLookMs = 20;

struct TerminalQuestions {
  bool Graphics = false;      // kitty's graphics query
  bool PixelSize = false;     // the text area in pixels
  bool SixelGeometry = false; // the largest sixel image
};

// What the terminal has said, and where the reading of its answers stands.
struct TerminalAnswers {
  bool KittyGraphics = false;          // it answered the graphics query OK
  bool Sixel = false;                  // its attributes list sixel images
  int Width = 0, Height = 0;           // its text area in pixels, as last reported; 0 when unknown
  int SixelWidth = 0, SixelHeight = 0; // the largest sixel image it draws; 0: no limit known
  int Keystrokes = 0;   // bytes read that belong to no answer: keys typed ahead of one
  bool Changed = false; // an answer changed one of the above; cleared by the reader

  AnswerParser Parser;
  int Awaited = 0;        // attributes answers still to come
  Millis AskedAt = 0;     // the last round's question
  Millis LastByteAt = 0;  // the last byte of an answer begun
  Millis SettleUntil = 0; // answers are still read until then
  Millis RoundTrip = 0;   // the slowest round's so far
  int Held = 0;           // bytes left queued that may begin an answer sent again
  Millis HeldSince = 0;   // since when that many
  bool Failed = false;    // the queue could not be read: the terminal is lost
};

// The clock the answers' windows are measured on.
Millis AnswerClock();

// Sends the questions to the terminal on Fd, the attributes last, in one write.
void AskTerminal(TerminalAnswers &Answers, int Fd, TerminalQuestions Ask);

// Whether answers may be on their way: then the input queue is the answers' to read.
bool Listening(const TerminalAnswers &Answers);

// Reads, without waiting, what the queue holds while answers may be on their way.
void ReadAnswers(TerminalAnswers &Answers, int Fd);

// Whether bytes too few for an answer wait in the queue that may still begin one: they are no
// key yet, and poll says nothing of more of them.
bool AnswerHeld(const TerminalAnswers &Answers);

// Reads as the answers come until none is expected any more, and bytes held are told, or
// TimeoutMs has passed.
void AwaitAnswers(TerminalAnswers &Answers, int Fd, int TimeoutMs);

// The program could not read from Since on (AnswerClock's time) until now: that time does not
// count in the windows of the answers.
void DiscountTimeAway(TerminalAnswers &Answers, Millis Since);
