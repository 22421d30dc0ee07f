// The program's side of the page (page.js): the canvas it draws on, the events the page queues
// for it (keys, files to play, Setup), and what it tells the page. Every call returns at once;
// only Sleep gives the browser its turn.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/hosts/bios_keys.h"

namespace platform::page {

enum class EventKind { None, KeyDown, Run, ShowFrame };

// What the page asks the program to run.
enum class RunWhat { DosFlow = 0, Setup = 1, Play = 2 };

struct Event {
  EventKind kind = EventKind::None;
  // KeyDown
  KeyPosition position = KeyPosition::Unknown;
  KeyModifiers modifiers;
  bool repeat = false;  // the key held down
  std::string text;  // the character the key types, as UTF-8, or ""
  // Run
  RunWhat what = RunWhat::DosFlow;
  bool loop = false;
  std::string path;          // Play: the file in the folder
  std::string display_name;  // Play: the name the user knows it by
  // ShowFrame: the frame the page's control bar asks direct play to show (1-based)
  uint32_t frame = 1;
};

// The oldest event the page has queued, or one of kind None.
Event NextEvent();

// Shows `width` x `height` pixels, 4 bytes each (red, green, blue, alpha), on the canvas, at the
// shape `aspect_width`:`aspect_height`; of them only the rows `first_row` to `end_row` (not
// included) changed since the last call. Nothing is drawn while the page is hidden.
void Draw(const uint8_t* rgba, int width, int height, int aspect_width, int aspect_height,
          int first_row, int end_row);
bool PageHidden();

void ToggleFullScreen();
bool FullScreen();

// Direct play's status line, shown under the canvas; "" for none.
void Status(const std::string& line);

// The characters the status line's element holds across, at its font; 0 while it is not shown.
int StatusColumns();
// A short message over the picture, which the page takes away after `shown_ms`; the next one
// replaces it.
void Toast(const std::string& text, int shown_ms);
// The keys of a playback, for the page's keys help: the list it shows (its Keys button), and
// whether direct play shows it now.
void KeysHelp(const std::vector<std::string>& lines, bool shown);

// A line for the page's message area, such as "FILE: not an FLI or FLC animation".
void Message(const std::string& line);
// What runs now ("dos", "setup", "play") or "ended"; the page keeps its buttons and the saved
// configuration in step.
void State(const std::string& what);

// Where direct play is, for the page's control bar (web/player/control_bar.js).
void PlaybackFacts(uint32_t frame, uint32_t frames, double file_frame_ms, double frame_ms,
                   bool paused, bool looping);

// What the program waits for at a key wait: "line" (a line typed), "key" (one key), or ""
// (it runs). The page offers a text field for a line.
void Waiting(const std::string& what);

// Gives the browser its turn for `ms` milliseconds (0: just a turn), the program's stack kept.
void Sleep(int ms);
// Gives the browser its turn until the page queues an event or wakes the program (the page seen
// again), or `ms` milliseconds have passed (never, for a negative `ms`).
void WaitForEvent(int ms);
// The browser's monotonic clock, in milliseconds.
double NowMs();

}  // namespace platform::page
