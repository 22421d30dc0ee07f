/*
 * Asks a terminal what graphics it can draw and picks a protocol from the answers. AskTerminal
 * sends the string that GraphicsQueries builds and hands what it reads to a TerminalAnswerReader,
 * which records answers in answers_ and sets other bytes aside in others_. An unfinished sequence
 * stays in pending_ between reads and is tried again from its Esc. The device attributes query has
 * to stay last, because its answer makes done() true and ends the wait. ChooseProtocol then names
 * the protocol, and only for an Auto choice does it look at the answers.
 */
#include "platform/hosts/terminal/graphics_detection.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <vector>

namespace platform {

namespace {

constexpr char kEsc = '\x1b';
// A query with a tiny image (one pixel, direct transmission) that a kitty graphics terminal
// checks and answers without keeping it.
constexpr const char* kKittyQuery = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
constexpr const char* kRegistersQuery = "\x1b[?1;1;0S";
constexpr const char* kCellSizeQuery = "\x1b[16t";
// DECRQM for synchronized output (mode 2026), answered "ESC [ ? 2026 ; Ps $ y".
constexpr const char* kSynchronizedOutputQuery = "\x1b[?2026$p";
constexpr const char* kDeviceAttributesQuery = "\x1b[c";
// Larger than any font's cell; a larger size told is taken for none.
constexpr int kLargestCellPx = 1024;
// Longer than any answer asked for; past it the bytes are taken for keys.
constexpr size_t kLongestAnswer = 512;

// Splits parameters at ';' and keeps each one's position: a part that is empty, not a number or
// too large for an int becomes -1 instead of vanishing. "1;;3" gives 1, -1, 3, and an empty text
// gives a single -1.
std::vector<int> Numbers(std::string_view text) {
  std::vector<int> numbers;
  size_t at = 0;
  while (at <= text.size()) {
    const size_t end = std::min(text.find(';', at), text.size());
    int value = -1;
    const std::string_view part = text.substr(at, end - at);
    if (std::from_chars(part.data(), part.data() + part.size(), value).ptr !=
        part.data() + part.size()) {
      // from_chars stores what it read before a stray character, so "12x" would otherwise count as
      // 12.
      value = -1;
    }
    numbers.push_back(value);
    at = end + 1;
  }
  return numbers;
}

}  // namespace

const char* GraphicsProtocolName(GraphicsProtocol protocol) {
  switch (protocol) {
    case GraphicsProtocol::Kitty:
      return "kitty";
    case GraphicsProtocol::Sixel:
      return "sixel";
    case GraphicsProtocol::Blocks:
      break;
  }
  return "blocks";
}

// Bytes outside an answer move to others_ in the order they came. At an Esc everything before it
// is erased first, because AnswerAtFront reads from the start of pending_; a cut-off answer then
// stays in front for the next call.
void TerminalAnswerReader::Feed(std::string_view bytes) {
  pending_.append(bytes);
  size_t at = 0;
  while (at < pending_.size()) {
    if (pending_[at] != kEsc) {
      others_ += pending_[at++];
      continue;
    }
    pending_.erase(0, at);
    at = 0;
    const int length = AnswerAtFront();
    if (length < 0) return;  // the rest of it comes with the next read
    if (length == 0) {
      // Only the Esc is given up here. The bytes after it are looked at again as plain ones, so an
      // arrow key's "ESC [ A" reaches others_ whole.
      others_ += pending_[at++];
    } else {
      at = static_cast<size_t>(length);
    }
  }
  pending_.erase(0, at);
}

std::string TerminalAnswerReader::TakeOthers(bool final) {
  if (final) {
    // An Esc key pressed alone waits in pending_ as a possible answer, and would be lost without
    // this when reading stops.
    others_ += pending_;
    pending_.clear();
  }
  std::string others;
  others.swap(others_);
  return others;
}

int TerminalAnswerReader::AnswerAtFront() {
  const std::string_view text = pending_;
  if (text.size() < 2) return -1;
  if (text[1] == '_') {  // APC: the kitty answer, "ESC _ G i=31;OK ESC \"
    const size_t end = text.find("\x1b\\", 2);
    if (end == std::string_view::npos) return text.size() > kLongestAnswer ? 0 : -1;
    const std::string_view body = text.substr(2, end - 2);
    if (!body.starts_with('G')) return 0;
    const size_t semicolon = body.find(';');
    // A refusal is consumed too, so that it does not end up among the typed keys, but it leaves
    // kitty_graphics false.
    if (semicolon != std::string_view::npos && body.substr(semicolon + 1).starts_with("OK")) {
      answers_.kitty_graphics = true;
    }
    return static_cast<int>(end + 2);
  }
  if (text[1] != '[') return 0;
  size_t at = 2;
  while (at < text.size() && text[at] >= 0x30 && text[at] <= 0x3F) ++at;
  if (at >= text.size()) return at > kLongestAnswer ? 0 : -1;
  const std::string_view params = text.substr(2, at - 2);
  const char final_byte = text[at];
  if (final_byte == '$') {
    if (at + 1 >= text.size()) return -1;
    if (text[at + 1] != 'y') return 0;
    // "ESC [ ? 2026 ; Ps $ y": 1 set, 2 reset (the terminal knows the mode either way).
    const std::vector<int> numbers = params.starts_with('?') ? Numbers(params.substr(1))
                                                             : std::vector<int>{};
    if (numbers.size() == 2 && numbers[0] == 2026 && (numbers[1] == 1 || numbers[1] == 2)) {
      answers_.synchronized_output = true;
    }
    return static_cast<int>(at + 2);
  }
  if (final_byte == 'c' && params.starts_with('?')) {
    // "ESC [ ? 63 ; 1 ; 4 c": 4 as a whole attribute (14, 24 and 42 are others).
    answers_.device_attributes = true;
    const std::vector<int> attributes = Numbers(params.substr(1));
    // Starts at 1 because the first number is the terminal's class, 63 in the example, and not an
    // attribute.
    for (size_t i = 1; i < attributes.size(); ++i) {
      if (attributes[i] == 4) answers_.sixel = true;
    }
    return static_cast<int>(at + 1);
  }
  if (final_byte == 'S' && params.starts_with('?')) {
    // "ESC [ ? 1 ; 0 ; 256 S": item 1 (colour registers), status 0 (success), the number.
    const std::vector<int> numbers = Numbers(params.substr(1));
    if (numbers.size() >= 3 && numbers[0] == 1 && numbers[1] == 0 && numbers[2] > 0) {
      answers_.colour_registers = numbers[2];
    }
    return static_cast<int>(at + 1);
  }
  if (final_byte == 't' && params.starts_with("6;")) {
    // "ESC [ 6 ; height ; width t"
    const std::vector<int> numbers = Numbers(params);
    // Height comes before width: "6;16;8" is a cell 16 high and 8 wide. Both are checked before
    // either is stored, so they are known together or not at all.
    if (numbers.size() == 3 && numbers[1] > 0 && numbers[2] > 0 &&
        numbers[1] <= kLargestCellPx && numbers[2] <= kLargestCellPx) {
      answers_.cell_height_px = numbers[1];
      answers_.cell_width_px = numbers[2];
    }
    return static_cast<int>(at + 1);
  }
  return 0;
}

bool InsideMultiplexer(const char* term, const char* tmux, const char* sty) {
  // A variable set to an empty string counts as unset.
  if ((tmux != nullptr && *tmux != '\0') || (sty != nullptr && *sty != '\0')) return true;
  const std::string_view name = term != nullptr ? term : "";
  return name.starts_with("screen") || name.starts_with("tmux");
}

std::string GraphicsQueries(GraphicsChoice choice, bool need_cell_size) {
  std::string queries;
  if (choice != GraphicsChoice::Blocks) {
    if (choice != GraphicsChoice::Sixel) queries += kKittyQuery;
    if (choice != GraphicsChoice::Kitty) queries += kRegistersQuery;
    if (need_cell_size) queries += kCellSizeQuery;
  }
  queries += kSynchronizedOutputQuery;
  queries += kDeviceAttributesQuery;
  return queries;
}

GraphicsProtocol ChooseProtocol(GraphicsChoice choice, const TerminalAnswers& answers) {
  switch (choice) {
    case GraphicsChoice::Kitty:
      return GraphicsProtocol::Kitty;
    case GraphicsChoice::Sixel:
      return GraphicsProtocol::Sixel;
    case GraphicsChoice::Blocks:
      return GraphicsProtocol::Blocks;
    case GraphicsChoice::Auto:
      break;
  }
  // Where both are there, kitty is preferred to sixel.
  if (answers.kitty_graphics) return GraphicsProtocol::Kitty;
  if (answers.sixel) return GraphicsProtocol::Sixel;
  return GraphicsProtocol::Blocks;
}

TerminalAnswers AskTerminal(int fd, GraphicsChoice choice, bool need_cell_size,
                            std::chrono::milliseconds timeout, std::string& typed) {
  const std::string queries = GraphicsQueries(choice, need_cell_size);
  size_t sent = 0;
  TerminalAnswerReader reader;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!reader.done()) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) break;
    // POLLOUT is asked for only while part of the queries is unsent; a writable terminal would
    // otherwise wake poll at once on every pass.
    pollfd terminal{fd, static_cast<short>(POLLIN | (sent < queries.size() ? POLLOUT : 0)), 0};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
    // The cast rounds down, hence the 1 added: with 0.4 ms left poll waits 1 ms, where 0 would
    // make the loop spin until the deadline.
    const int ready = poll(&terminal, 1, static_cast<int>(left.count()) + 1);
    // A signal goes back through the deadline check, so repeated ones cannot stretch the wait.
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || (terminal.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) break;
    if ((terminal.revents & POLLOUT) != 0) {
      // The write may take only part of the queries; sent marks where the next pass goes on.
      const ssize_t written = write(fd, queries.data() + sent, queries.size() - sent);
      if (written > 0) sent += static_cast<size_t>(written);
    }
    if ((terminal.revents & POLLIN) != 0) {
      char bytes[512];
      const ssize_t count = read(fd, bytes, sizeof bytes);
      if (count <= 0) break;
      reader.Feed(std::string_view(bytes, static_cast<size_t>(count)));
    }
  }
  typed += reader.TakeOthers(true);
  return reader.answers();
}

}  // namespace platform
