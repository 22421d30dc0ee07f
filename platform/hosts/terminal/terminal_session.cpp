#include "platform/hosts/terminal/terminal_session.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace platform {

namespace {

// Every signal whose default action ends the program, but those a debugger or a profiler uses
// (SIGTRAP, SIGPROF) and the real-time ones.
constexpr std::array<int, 17> kFatalSignals = {
    SIGTERM, SIGHUP,  SIGINT,  SIGQUIT, SIGABRT, SIGSEGV,   SIGBUS, SIGFPE, SIGILL,
    SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGVTALRM, SIGSYS, SIGXFSZ};
constexpr size_t kMaxRestoreBytes = 256;

// What the signal handlers need to give the terminal back. It lives here because a handler can
// reach nothing else; a process runs in one terminal, so there is one.
struct SignalRestore {
  int fd = -1;
  termios saved{};
  std::array<char, kMaxRestoreBytes> bytes{};
  size_t length = 0;
  volatile sig_atomic_t armed = 0;
  volatile sig_atomic_t resized = 0;
  volatile sig_atomic_t continued = 0;
  std::array<struct sigaction, kFatalSignals.size()> previous_fatal{};
  struct sigaction previous_winch {};
  struct sigaction previous_tstp {};
  struct sigaction previous_cont {};
};
SignalRestore g_restore;

void WriteAll(int fd, const char* bytes, size_t length) {
  while (length > 0) {
    const ssize_t written = write(fd, bytes, length);
    if (written < 0) {
      if (errno == EINTR) continue;
      return;  // the terminal is gone (EIO after a hangup): nothing to restore on
    }
    bytes += written;
    length -= static_cast<size_t>(written);
  }
}

// Async-signal-safe: write() and tcsetattr() only.
void RestoreFromSignal() {
  if (!g_restore.armed) return;
  g_restore.armed = 0;
  WriteAll(g_restore.fd, g_restore.bytes.data(), g_restore.length);
  tcsetattr(g_restore.fd, TCSANOW, &g_restore.saved);
}

void OnFatalSignal(int signal_number) {
  const int saved_errno = errno;
  RestoreFromSignal();
  // Installed with SA_RESETHAND: raised again, the signal takes its default action once this
  // handler returns, so the program ends as the sender meant.
  raise(signal_number);
  errno = saved_errno;
}

void OnStop(int) {
  const int saved_errno = errno;
  const bool was_armed = g_restore.armed != 0;
  RestoreFromSignal();
  // Stopped by the default action, not by SIGSTOP: in an orphaned process group, where no shell
  // could ever continue the program, the kernel then does not stop it at all.
  struct sigaction own {};
  sigaction(SIGTSTP, nullptr, &own);
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(SIGTSTP, &default_action, nullptr);
  sigset_t stop{};
  sigset_t previous_mask{};
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  raise(SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, &previous_mask);  // the stop happens here
  sigprocmask(SIG_SETMASK, &previous_mask, nullptr);
  sigaction(SIGTSTP, &own, nullptr);
  // Continued: the host sets the terminal up again at its next turn.
  if (was_armed) g_restore.continued = 1;
  errno = saved_errno;
}

void OnContinue(int) { g_restore.continued = 1; }
void OnResize(int) { g_restore.resized = 1; }

// A signal that was ignored when the program started (nohup, a background job) stays ignored.
void Install(int signal_number, void (*handler)(int), int flags, struct sigaction* previous) {
  sigaction(signal_number, nullptr, previous);
  if (previous->sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // A restore from a background process group (a job started with &, or under timeout) would
  // stop the program inside the handler for ever: blocked, SIGTTOU lets tcsetattr() through.
  sigaddset(&action.sa_mask, SIGTTOU);
  action.sa_flags = flags;
  sigaction(signal_number, &action, nullptr);
}

// The first of standard output, input and error that is a terminal open for reading and writing,
// or -1.
int InheritedTerminal() {
  for (const int fd : {STDOUT_FILENO, STDIN_FILENO, STDERR_FILENO}) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0 && (flags & O_ACCMODE) == O_RDWR && isatty(fd)) return fd;
  }
  return -1;
}

// The terminal's name: that of standard output, input or error, else the controlling terminal.
const char* TerminalPath() {
  for (const int fd : {STDOUT_FILENO, STDIN_FILENO, STDERR_FILENO}) {
    if (isatty(fd)) {
      if (const char* name = ttyname(fd)) return name;
    }
  }
  return "/dev/tty";
}

bool SameTerminal(int fd, int other) {
  struct stat first {}, second {};
  return fstat(fd, &first) == 0 && fstat(other, &second) == 0 && first.st_rdev == second.st_rdev;
}

}  // namespace

std::unique_ptr<TerminalSession> TerminalSession::Open(std::string& error) {
  const char* path = TerminalPath();
  // Descriptions of our own: O_NONBLOCK on them does not reach the shell's.
  int fd = open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  const int open_errno = errno;
  const int inherited = InheritedTerminal();
  if (fd < 0 && inherited >= 0) {
    // The terminal belongs to another user (after su): /dev/tty opens the same one for anyone
    // whose controlling terminal it is.
    fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0 && !SameTerminal(fd, inherited)) {
      close(fd);
      fd = -1;
    }
    if (fd >= 0) path = "/dev/tty";
  }
  const bool own_description = fd >= 0;
  // Else the descriptor the program was given, shared with the shell: left blocking, as found.
  if (fd < 0 && inherited >= 0) fd = fcntl(inherited, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) {
    error = std::string("no terminal to run in (") + path + ": " + std::strerror(open_errno) + ")";
    return nullptr;
  }
  termios saved{};
  if (tcgetattr(fd, &saved) != 0) {
    error = std::string("no terminal to run in (") + path + " is not a terminal)";
    close(fd);
    return nullptr;
  }
  const int restore_fd = own_description ? open(path, O_WRONLY | O_NOCTTY | O_CLOEXEC)
                                         : fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (restore_fd < 0) {
    error = std::string("cannot open the terminal ") + path + ": " + std::strerror(errno);
    close(fd);
    return nullptr;
  }
  return std::unique_ptr<TerminalSession>(
      new TerminalSession(fd, restore_fd, !own_description, saved));
}

TerminalSession::TerminalSession(int fd, int restore_fd, bool blocking, const termios& saved)
    : fd_(fd), restore_fd_(restore_fd), blocking_(blocking), saved_(saved) {}

ssize_t TerminalSession::Read(char* bytes, size_t size) const {
  if (blocking_) {
    // A read would wait for the next key: only what is there is taken.
    pollfd terminal{fd_, POLLIN, 0};
    const int ready = poll(&terminal, 1, 0);
    if (ready <= 0) {
      if (ready == 0) errno = EAGAIN;
      return -1;  // or EINTR, from poll()
    }
  }
  return read(fd_, bytes, size);
}

bool TerminalSession::Suspend() {
  // As the terminal itself sends it for Ctrl-Z, to the whole job; where SIGTSTP was ignored
  // from the start (no job control) nobody could bring the program back.
  if (g_restore.previous_tstp.sa_handler == SIG_IGN) return false;
  return kill(0, SIGTSTP) == 0;
}

TerminalSession::~TerminalSession() {
  Restore();
  close(restore_fd_);
  close(fd_);
}

TerminalSession::Size TerminalSession::QuerySize() const {
  Size size;
  winsize window{};
  if (ioctl(fd_, TIOCGWINSZ, &window) == 0 && window.ws_col > 0 && window.ws_row > 0) {
    size.cells = TerminalSize{window.ws_col, window.ws_row};
    size.cell_width_px = window.ws_xpixel / window.ws_col;
    size.cell_height_px = window.ws_ypixel / window.ws_row;
  }
  return size;
}

void TerminalSession::Enter(const std::string& enter, const std::string& restore) {
  if (entered_) return;
  enter_ = enter;
  g_restore.fd = restore_fd_;
  g_restore.saved = saved_;
  g_restore.length = std::min(restore.size(), kMaxRestoreBytes);
  std::memcpy(g_restore.bytes.data(), restore.data(), g_restore.length);
  g_restore.resized = 0;
  g_restore.continued = 0;
  for (size_t i = 0; i < kFatalSignals.size(); ++i) {
    Install(kFatalSignals[i], OnFatalSignal, SA_RESETHAND, &g_restore.previous_fatal[i]);
  }
  Install(SIGWINCH, OnResize, SA_RESTART, &g_restore.previous_winch);
  Install(SIGTSTP, OnStop, SA_RESTART, &g_restore.previous_tstp);
  Install(SIGCONT, OnContinue, SA_RESTART, &g_restore.previous_cont);

  // Raw input: every key as it is typed, no echo, no signals from Ctrl-C (it is Ctrl-Break here),
  // no flow control, no CR to LF. No output processing either: the screen is written with cursor
  // addressing only, and the line discipline's byte-by-byte scan for line ends costs more than
  // the rest of a frame.
  raw_ = saved_;
  raw_.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw_.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                         ICRNL | IXON | IXOFF);
  raw_.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw_.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw_.c_cflag |= CS8;
  raw_.c_cc[VMIN] = 1;
  raw_.c_cc[VTIME] = 0;
  g_restore.armed = 1;
  entered_ = true;
  Reenter();
}

void TerminalSession::SetRestore(const std::string& restore) {
  // Disarmed meanwhile, so that a signal never writes half of the old and half of the new.
  const sig_atomic_t armed = g_restore.armed;
  g_restore.armed = 0;
  g_restore.length = std::min(restore.size(), kMaxRestoreBytes);
  std::memcpy(g_restore.bytes.data(), restore.data(), g_restore.length);
  g_restore.armed = armed;
}

void TerminalSession::Reenter() {
  tcsetattr(fd_, TCSANOW, &raw_);
  WriteAll(restore_fd_, enter_.data(), enter_.size());
  g_restore.armed = 1;
}

void TerminalSession::Restore() {
  if (!entered_) return;
  entered_ = false;
  // Blocked while restoring, so that a handler cannot restore a second time halfway through.
  sigset_t all{};
  sigset_t previous_mask{};
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &previous_mask);
  RestoreFromSignal();
  for (size_t i = 0; i < kFatalSignals.size(); ++i) {
    sigaction(kFatalSignals[i], &g_restore.previous_fatal[i], nullptr);
  }
  sigaction(SIGWINCH, &g_restore.previous_winch, nullptr);
  sigaction(SIGTSTP, &g_restore.previous_tstp, nullptr);
  sigaction(SIGCONT, &g_restore.previous_cont, nullptr);
  sigprocmask(SIG_SETMASK, &previous_mask, nullptr);
}

bool TerminalSession::TakeResized() {
  if (!g_restore.resized) return false;
  g_restore.resized = 0;
  return true;
}

bool TerminalSession::TakeContinued() {
  if (!g_restore.continued) return false;
  g_restore.continued = 0;
  return true;
}

}  // namespace platform
