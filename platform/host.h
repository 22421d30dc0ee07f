// The interface a host implements to show the machine to a person (or to a test).
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/machine.h"

namespace platform {

struct TranscriptColours {
  bool shown = false;
  bool bright = true;  // the terminal has SGR 90-97; else bold brightens
};

// How long a host shows a message.
inline constexpr std::chrono::milliseconds kMessageShownFor{1500};

class Host {
 public:
  virtual ~Host() = default;
  // The host's turn: take input into the machine's keyboard buffer and present what changed
  // (the current mode, video memory, DAC, cursor), no more often than the display needs.
  // Never called while interrupts are masked.
  virtual void Service(Machine& machine, TurnReason reason) = 0;
  // Between two timer reads of a busy wait: give the processor away for at most `at_most` (until
  // the reading next changes, or until the moment the wait has said it cannot end before). A
  // host returns sooner when input arrives or when it has something to show then.
  virtual void Idle(std::chrono::microseconds at_most);
  // The program is ending: restore the terminal or close the window, before the program's
  // last words reach standard output.
  virtual void Shutdown(Machine& machine) = 0;
  // Whether the user's terminal takes what the program leaves on its text screen as UTF-8;
  // else it is written in ASCII stand-ins.
  virtual bool TranscriptInUtf8() const { return true; }
  // Whether it is written in the text screen's colours: only where standard output is a
  // terminal that shows them (a file or a pipe gets plain text).
  virtual TranscriptColours TranscriptInColour() const { return {}; }

  // Direct play begins: from now on closing the window (or one Ctrl+C in it) asks it to end
  // (TakeEndRequest), the mouse acts as keys, and the status line never takes room from the
  // picture, which keeps its size as the line comes and goes.
  virtual void BeginDirectPlay() {}
  // Direct play's status line (file, frame, time, speed), "" for none: the window shows it as
  // its title and in the border or over the picture, the terminal on its last row. Called only
  // when it changes.
  virtual void SetStatusLine(const std::string& /*text*/) {}
  // The characters the status line can show at once; 0 for no limit.
  virtual int StatusColumns() const { return 0; }
  // A short message over the picture (what a key did), for about kMessageShownFor; the next one
  // replaces it. Plain ASCII, as the status line.
  virtual void ShowMessage(const std::string& /*text*/) {}
  // Lines shown over the picture until the next call (none: nothing): the keys help.
  virtual void ShowHelp(const std::vector<std::string>& /*lines*/) {}
  // Full screen, where the host has one.
  virtual void SetFullScreen(bool /*on*/) {}
  virtual bool FullScreen() const { return false; }
  // Whether the person asked direct play to end through the host since the last call (closed
  // the window, or pressed Ctrl+C in it): it ends as with q.
  virtual bool TakeEndRequest() { return false; }
  // A file dropped on the window since the last call (its path), or nullopt.
  virtual std::optional<std::string> TakeDroppedFile() { return std::nullopt; }
};

}  // namespace platform
