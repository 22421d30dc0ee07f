// Which way of drawing pixels the terminal has, asked once at start: the kitty graphics query,
// the number of sixel colour registers (XTSMGRAPHICS), the cell size in pixels when the kernel
// does not know it (CSI 16 t), whether it has synchronized output (DECRQM for mode 2026), then the
// primary device attributes (DA1). Every terminal answers
// DA1, and answers in order, so its answer ends the wait: a terminal that ignores the rest costs
// one round trip, and one that answers nothing at all costs the timeout.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "platform/hosts/graphics_choice.h"

namespace platform {

enum class GraphicsProtocol { Blocks, Sixel, Kitty };

const char* GraphicsProtocolName(GraphicsProtocol protocol);

// What the terminal said.
struct TerminalAnswers {
  bool kitty_graphics = false;  // the kitty query was answered "OK"
  bool device_attributes = false;  // DA1 came
  bool sixel = false;              // attribute 4 among DA1's
  int colour_registers = 0;        // 0: not told
  int cell_width_px = 0;           // 0: not told
  int cell_height_px = 0;
  bool synchronized_output = false;  // mode 2026 reported, set or reset
};

// Takes the terminal's answers out of what it sends; whatever else comes (keys typed meanwhile)
// is kept for the key decoder.
class TerminalAnswerReader {
 public:
  void Feed(std::string_view bytes);
  const TerminalAnswers& answers() const { return answers_; }
  bool done() const { return answers_.device_attributes; }
  // The bytes that were no answer, the end of an unfinished one included once no more is coming.
  std::string TakeOthers(bool final);

 private:
  // The length of the answer at the front of pending_, 0 when it is none, -1 when it is cut off.
  int AnswerAtFront();

  TerminalAnswers answers_;
  std::string pending_;
  std::string others_;
};

// Tmux or screen: they pass no graphics through to the terminal outside (without passthrough,
// which this does not use), so the answers would be theirs and the pictures lost.
bool InsideMultiplexer(const char* term, const char* tmux, const char* sty);

// The queries for `choice`: the kitty one unless sixel is chosen, the sixel registers unless kitty
// is, the cell size when `need_cell_size` (none of these for blocks), then synchronized output,
// and DA1 last.
std::string GraphicsQueries(GraphicsChoice choice, bool need_cell_size);

// The protocol to use given what the terminal answered.
GraphicsProtocol ChooseProtocol(GraphicsChoice choice, const TerminalAnswers& answers);

// Sends the queries on `fd` (raw mode, non-blocking) and reads the answers for at most `timeout`.
// Keys typed meanwhile are appended to `typed`.
TerminalAnswers AskTerminal(int fd, GraphicsChoice choice, bool need_cell_size,
                            std::chrono::milliseconds timeout, std::string& typed);

}  // namespace platform
