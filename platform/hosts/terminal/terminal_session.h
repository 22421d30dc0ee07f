// The terminal the program runs in: found and opened, switched to raw mode and the alternate
// screen, and given back exactly as it was found on every way out. A normal end restores it
// through Restore (or the destructor); a fatal signal (SIGTERM, SIGHUP, SIGINT, SIGQUIT, the
// crash signals and any other that would end the program) restores it in the handler, with
// async-signal-safe calls only, and is then raised again. Ctrl-Z from outside (SIGTSTP) gives
// the terminal back while stopped.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <memory>
#include <string>

#include "platform/hosts/terminal/text_screen_painter.h"

namespace platform {

class TerminalSession {
 public:
  // Opens the terminal the program was started from, changing nothing yet. nullptr and `error`
  // when there is none.
  static std::unique_ptr<TerminalSession> Open(std::string& error);
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // A descriptor on the terminal for keys and screen output: non-blocking on a description of its
  // own, or, where the terminal cannot be opened by name (another user's, after su), the one the
  // program was given, left blocking.
  int fd() const { return fd_; }
  // Reads what the terminal has sent, never waiting for more: -1 with EAGAIN when nothing is
  // there.
  ssize_t Read(char* bytes, size_t size) const;

  struct Size {
    TerminalSize cells;
    int cell_width_px = 0;  // 0 when the terminal does not tell
    int cell_height_px = 0;
  };
  Size QuerySize() const;

  // Raw mode, then `enter` (alternate screen, ...); `restore` is what every way out writes before
  // the saved modes are put back.
  void Enter(const std::string& enter, const std::string& restore);
  // Another `restore` for every way out from now on.
  void SetRestore(const std::string& restore);
  // Gives the terminal back as it was found. Does nothing the second time.
  void Restore();

  // What the signals reported since the last call.
  bool TakeResized();
  bool TakeContinued();  // after a stop: raw mode and the screen must be set up again
  void Reenter();
  // Ctrl-Z: stops the program as the terminal's suspend character does (the terminal given back
  // meanwhile, TakeContinued after). False where there is no job control to continue it.
  bool Suspend();

 private:
  TerminalSession(int fd, int restore_fd, bool blocking, const termios& saved);

  int fd_;
  int restore_fd_;  // blocking, so that the restore's bytes are never refused
  bool blocking_;   // fd_ is the description the program was given, shared and blocking
  termios saved_;
  termios raw_{};
  std::string enter_;
  bool entered_ = false;
};

}  // namespace platform
