/*
 * Carries calls of the C++ program to functions the page has put on the JavaScript Module object,
 * and brings the page's queued events back as Event values. NextEvent lends page_next_event two
 * ints and a text buffer; the number it returns tells which fields were filled, so both sides have
 * to agree on that layout. Text for the page goes out as a C string that UTF8ToString copies
 * during the call. WaitForEvent suspends the program but takes nothing from the queue; a NextEvent
 * call afterwards does that.
 */
#include "platform/hosts/browser/page_bridge.h"

#include <emscripten.h>

#include <algorithm>
#include <array>

namespace {

// Bytes for an event's text with its closing NUL, so at most 4095 bytes of UTF-8 arrive;
// stringToUTF8 cuts off what is longer.
constexpr int kTextCapacity = 4096;

// The page keeps its queue in Module.pelvanoEvents (page.js); each event is a plain object.
// clang-format off
EM_JS(int, page_next_event, (int* numbers, char* text, int text_capacity), {
  const queue = Module.pelvanoEvents;
  if (!queue || queue.length === 0) return 0;
  const event = queue.shift();
  const n = numbers >> 2;
  if (event.kind === "key") {
    // HEAP32 is indexed in 4-byte ints, hence the pointer shifted right by 2: byte address 4096 is
    // index 1024.
    HEAP32[n] = event.position;
    HEAP32[n + 1] = event.modifiers;
    stringToUTF8(event.text || "", text, text_capacity);
    return 1;
  }
  if (event.kind === "frame") {
    HEAP32[n] = event.frame;
    return 3;
  }
  HEAP32[n] = event.what;
  HEAP32[n + 1] = event.loop ? 1 : 0;
  stringToUTF8((event.path || "") + "\n" + (event.displayName || ""), text, text_capacity);
  return 2;
});

// subarray makes a view of the program's memory, not a copy, so pixels wanted after the call have
// to be copied during it. The view spans the whole picture (320 x 200 gives 256000 bytes) even
// when few rows changed.
EM_JS(void, page_draw, (const uint8_t* rgba, int width, int height, int aspect_width,
                        int aspect_height, int first_row, int end_row), {
  Module.pelvanoDraw(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height,
                     aspect_width, aspect_height, first_row, end_row);
});

EM_JS(int, page_events_waiting, (), {
  return Module.pelvanoEvents && Module.pelvanoEvents.length > 0 ? 1 : 0;
});

// Resolves when the page calls Module.pelvanoWake (it does with every event it queues) or when
// the time is up.
EM_ASYNC_JS(void, page_wait_for_event, (int ms), {
  await new Promise((resolve) => {
    let timer = null;
    const wake = () => {
      if (timer !== null) clearTimeout(timer);
      if (Module.pelvanoWake === wake) Module.pelvanoWake = null;
      resolve();
    };
    if (ms >= 0) timer = setTimeout(wake, ms);
    Module.pelvanoWake = wake;
  });
});

EM_JS(void, page_waiting, (const char* what), { Module.pelvanoWaiting(UTF8ToString(what)); });

EM_JS(int, page_hidden, (), { return document.hidden ? 1 : 0; });

EM_JS(void, page_toggle_full_screen, (), { Module.pelvanoToggleFullScreen(); });

EM_JS(int, page_full_screen, (), { return document.fullscreenElement ? 1 : 0; });

EM_JS(void, page_status, (const char* line), { Module.pelvanoStatus(UTF8ToString(line)); });

EM_JS(int, page_status_columns, (), { return Module.pelvanoStatusColumns || 0; });

EM_JS(void, page_toast, (const char* text, int shown_ms), {
  Module.pelvanoToast(UTF8ToString(text), shown_ms);
});

// The lines, each ended by a line break.
EM_JS(void, page_keys_help, (const char* lines, int shown), {
  Module.pelvanoKeysHelp(UTF8ToString(lines).split("\n").slice(0, -1), shown !== 0);
});

EM_JS(void, page_message, (const char* line), { Module.pelvanoMessage(UTF8ToString(line)); });

EM_JS(void, page_playback_facts, (int frame, int frames, double file_frame_ms, double frame_ms,
                                  int paused, int looping), {
  if (Module.pelvanoPlayback) {
    Module.pelvanoPlayback({frame, frames, fileFrameMs: file_frame_ms, frameMs: frame_ms,
                            paused: paused !== 0, loop: looping !== 0});
  }
});

EM_JS(void, page_state, (const char* what), { Module.pelvanoState(UTF8ToString(what)); });
// clang-format on

}  // namespace

namespace platform::page {

Event NextEvent() {
  // Zeroed because page_next_event writes only what the kind needs, and nothing for an empty
  // queue; kind 0 then leaves the Event as None.
  std::array<int, 2> numbers{};
  std::array<char, kTextCapacity> text{};
  Event event;
  const int kind = page_next_event(numbers.data(), text.data(), kTextCapacity);
  if (kind == 1) {
    event.kind = EventKind::KeyDown;
    event.position = static_cast<KeyPosition>(numbers[0]);
    // One bit for each modifier, and 32 for a key held down: 37 = 32 + 4 + 1 is Shift with left
    // Alt, repeating.
    const int bits = numbers[1];
    event.modifiers = KeyModifiers{.shift = (bits & 1) != 0,
                                   .ctrl = (bits & 2) != 0,
                                   .left_alt = (bits & 4) != 0,
                                   .right_alt = (bits & 8) != 0,
                                   .num_lock = (bits & 16) != 0};
    event.repeat = (bits & 32) != 0;
    event.text = text.data();
  } else if (kind == 2) {
    event.kind = EventKind::Run;
    // The number is cast unchecked, so the page's `what` has to be a value of RunWhat, 0 to 2.
    event.what = static_cast<RunWhat>(numbers[0]);
    event.loop = numbers[1] != 0;
    const std::string both = text.data();
    // The first line break parts the two names: "A.FLI\nFilm" has it at 5, giving path "A.FLI" and
    // name "Film". When the text was cut before the break, all of it is the path and the name
    // stays empty.
    const size_t line_break = both.find('\n');
    event.path = both.substr(0, line_break);
    event.display_name = line_break == std::string::npos ? "" : both.substr(line_break + 1);
  } else if (kind == 3) {
    event.kind = EventKind::ShowFrame;
    // Raised to 1 while still signed; -1 cast directly would become frame 4294967295.
    event.frame = static_cast<uint32_t>(std::max(numbers[0], 1));
  }
  return event;
}

void Draw(const uint8_t* rgba, int width, int height, int aspect_width, int aspect_height,
          int first_row, int end_row) {
  page_draw(rgba, width, height, aspect_width, aspect_height, first_row, end_row);
}

bool PageHidden() { return page_hidden() != 0; }

void ToggleFullScreen() { page_toggle_full_screen(); }

bool FullScreen() { return page_full_screen() != 0; }

void Status(const std::string& line) { page_status(line.c_str()); }

int StatusColumns() { return page_status_columns(); }

void Toast(const std::string& text, int shown_ms) { page_toast(text.c_str(), shown_ms); }

void KeysHelp(const std::vector<std::string>& lines, bool shown) {
  std::string joined;
  // The last line gets its break too, since the page drops the empty piece after it; an empty list
  // thus arrives as no lines.
  for (const std::string& line : lines) joined += line + "\n";
  page_keys_help(joined.c_str(), shown ? 1 : 0);
}

void Message(const std::string& line) { page_message(line.c_str()); }

void State(const std::string& what) { page_state(what.c_str()); }

void PlaybackFacts(uint32_t frame, uint32_t frames, double file_frame_ms, double frame_ms,
                   bool paused, bool looping) {
  page_playback_facts(static_cast<int>(frame), static_cast<int>(frames), file_frame_ms, frame_ms,
                      paused ? 1 : 0, looping ? 1 : 0);
}

void Waiting(const std::string& what) { page_waiting(what.c_str()); }

// A negative time cast to unsigned would be a wait of weeks, so it counts as 0.
void Sleep(int ms) { emscripten_sleep(static_cast<unsigned>(ms < 0 ? 0 : ms)); }

void WaitForEvent(int ms) {
  // An event already queued has had its wake call, and without this test the program could sleep
  // on beside it. The browser gets no turn between the test and the setting of pelvanoWake, so no
  // event slips in between.
  if (page_events_waiting() != 0) return;
  page_wait_for_event(ms);
}

double NowMs() { return emscripten_get_now(); }

}  // namespace platform::page
