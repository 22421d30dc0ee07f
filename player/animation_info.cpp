/*
 * Turns each file that is named, or found in a named folder, into a list of facts, then writes the
 * lists as JSON or as text. A file that can be read goes through FactsOf, and a failed read or a
 * message about an argument goes through ErrorFacts; both fill in the same blank list. All lists
 * are gathered before the first is written. Two positions in a list matter: `file` is first and
 * `error` is last, and an `error` that is not null makes the overall result false.
 */
#include "player/animation_info.h"

#include <cstdio>
#include <map>
#include <optional>
#include <utility>

#include "playback/flc_format.h"
#include "playback/fli_format.h"
#include "playback/frame_clock.h"
#include "player/animation_in_memory.h"
#include "player/animation_timing.h"
#include "player/play_list.h"

namespace player {

namespace {

// A type without a name here keeps its number, so that two unknown kinds are counted apart: type
// 1000 becomes "kind_1000".
std::string ChunkName(uint16_t type) {
  switch (type) {
    case playback::ChunkPalette256:
      return "palette_256";
    case playback::ChunkWordDelta:
      return "word_delta";
    case playback::ChunkPalette:
      return "palette_64";
    case playback::ChunkLineDelta:
      return "line_delta";
    case playback::ChunkBlack:
      return "black";
    case playback::ChunkByteRun:
      return "byte_run";
    case playback::ChunkCopy:
      return "copy";
    case playback::ChunkThumbnail:
      return "thumbnail";
    default:
      return "kind_" + std::to_string(type);
  }
}

// One value as both styles write it: a number, a string, true/false or null.
struct Value {
  // Tells the writers how to treat the value: JSON quotes and escapes a String, while Number,
  // Boolean and Null hold text that is already a JSON token. Counts leaves `text` empty and uses
  // `counts`.
  enum class Kind { Number, String, Boolean, Null, Counts } kind = Kind::Null;
  std::string text;
  std::map<std::string, uint64_t> counts;  // Counts: name to count
};
Value Number(uint64_t n) { return {Value::Kind::Number, std::to_string(n), {}}; }
Value Decimal(double d) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", d);
  return {Value::Kind::Number, text, {}};
}
Value String(std::string s) { return {Value::Kind::String, std::move(s), {}}; }
Value Boolean(bool b) { return {Value::Kind::Boolean, b ? "true" : "false", {}}; }
Value Null() { return {Value::Kind::Null, "null", {}}; }

// A fact, and whether the text form tells it when it is null (where it does not apply).
struct Fact {
  std::string key;
  Value value;
  // When true, the text form writes "none" for a null value instead of leaving the line out. JSON
  // writes null either way.
  bool told_when_null = false;
};
using Facts = std::vector<Fact>;

// Padded to eight digits, so 0x1A2B gives "0x00001A2B". FactsOf stores the result as a String,
// since JSON has no hexadecimal numbers.
std::string Hex32(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

template <typename T>
Value NumberOr(const std::optional<T>& value) {
  return value ? Number(*value) : Null();
}

// Every file has the same facts, in the same order: a fact that does not apply to it, or could
// not be learned, is null.
Facts Blank(const std::string& file) {
  Facts facts;
  // `file` must stay first, as it is filled in by index below, and `error` last, as
  // WriteAnimationInfo looks for it at the back.
  for (const char* key :
       {"file", "format", "width", "height", "frames", "frames_found", "speed_jiffies", "speed_ms",
        "frame_time_ms", "length_ms", "nominal_length_ms", "ring_frame", "cut_short_in_frame",
        "broken_record_in_frame", "palette_changes", "chunks", "created", "creator", "updated",
        "updater", "aspect", "error"}) {
    facts.push_back({key, Null()});
  }
  facts[0].value = String(file);
  return facts;
}

// A key that Blank does not list is ignored without a message, so a new fact needs its name there
// first.
void Set(Facts& facts, const std::string& key, Value value, bool told_when_null = false) {
  for (Fact& fact : facts) {
    if (fact.key != key) continue;
    fact.value = std::move(value);
    fact.told_when_null = told_when_null;
    return;
  }
}

// The other facts keep told_when_null false, so the text form of a failure is just its `file` and
// `error` lines.
Facts ErrorFacts(const std::string& file, const std::string& problem) {
  Facts facts = Blank(file);
  Set(facts, "error", String(problem));
  return facts;
}

Facts FactsOf(const std::string& file, const AnimationInMemory& animation) {
  Facts facts = Blank(file);
  const bool fli = animation.format == AnimationFormat::Fli;
  Set(facts, "format", String(fli ? "FLI" : "FLC"));
  Set(facts, "width", Number(static_cast<uint64_t>(animation.width)));
  Set(facts, "height", Number(static_cast<uint64_t>(animation.height)));
  Set(facts, "frames", Number(animation.header_frames));
  // The frames of one pass read whole; the ring frame is told apart.
  const size_t records = animation.records.size();
  // A whole file of 10 frames has 11 records with the ring frame and gives 10; one cut short in
  // frame 5 has 4 records, no ring frame, and gives 4.
  Set(facts, "frames_found", Number(records - (animation.ring_frame && records > 0 ? 1 : 0)));
  Set(facts, fli ? "speed_jiffies" : "speed_ms", Number(animation.speed));
  // As pelvano plays it, speed 0 at one refresh a frame; and at the format's 1/70 s.
  const double frame_ms = PlayedFrameMs(animation);
  Set(facts, "frame_time_ms", Decimal(frame_ms));
  // Uses `frames`, not the header's count, so a header that says 0 still has the length of one
  // frame. The ring frame's time is not part of it.
  Set(facts, "length_ms", Decimal(frame_ms * animation.frames));
  // Can be 0.0 where length_ms is not: speed 0 has no nominal time but is played at one refresh a
  // frame.
  Set(facts, "nominal_length_ms", Decimal(NominalFrameMs(animation) * animation.frames));
  Set(facts, "ring_frame", Boolean(animation.ring_frame));
  Set(facts, "cut_short_in_frame", NumberOr(animation.cut_short_in_frame), true);
  Set(facts, "broken_record_in_frame", NumberOr(animation.broken_in_frame));
  // The chunks of every record read whole, by their stated sizes.
  std::map<std::string, uint64_t> chunks;
  uint64_t palette_changes = 0;
  for (const FrameRecord& record : animation.records) {
    const std::span<const uint8_t> data = animation.Data(record);
    bool palette = false;
    size_t at = 0;
    for (uint16_t i = 0; i < record.chunk_count; ++i) {
      // `at` never passes the end of the data, because the size check below comes before each
      // step, so this subtraction cannot wrap around.
      if (data.size() - at < playback::FliChunkHeader::kBytes) break;
      const uint32_t size = playback::ReadU32(data.data() + at);
      const uint16_t type = playback::ReadU16(data.data() + at + 4);
      // Counted before its size is checked, so a chunk with a bad size still appears under its
      // kind, and the walk of this record ends there.
      ++chunks[ChunkName(type)];
      palette |= type == playback::ChunkPalette || type == playback::ChunkPalette256;
      // A size below the chunk header's, such as 0, would leave the walk in place or inside the
      // same header; a size past the end would take it out of the record.
      if (size < playback::FliChunkHeader::kBytes || size > data.size() - at) break;
      at += size;
    }
    // One per record, however many palette chunks it holds. A palette in the ring frame counts
    // too.
    palette_changes += palette ? 1 : 0;
  }
  Set(facts, "palette_changes", Number(palette_changes));
  Set(facts, "chunks", Value{.kind = Value::Kind::Counts, .text = {}, .counts = chunks});
  // ParseAnimation refuses a file shorter than the header, so the fixed offsets below lie within
  // `bytes`.
  if (!fli) {
    // Where the writer set them: when and by what the file was made and last changed.
    const uint8_t* header = animation.bytes.data();
    const std::pair<const char*, size_t> fields[] = {
        {"created", 22}, {"creator", 26}, {"updated", 30}, {"updater", 34}};
    for (const auto& [name, offset] : fields) {
      // A zero field counts as not set, and its fact stays null.
      if (const uint32_t value = playback::ReadU32(header + offset); value != 0) {
        Set(facts, name, String(Hex32(value)));
      }
    }
    const uint16_t aspect_x = playback::ReadU16(header + 38);
    const uint16_t aspect_y = playback::ReadU16(header + 40);
    if (aspect_x != 0 && aspect_y != 0) {
      Set(facts, "aspect", String(std::to_string(aspect_x) + ":" + std::to_string(aspect_y)));
    }
  }
  return facts;
}

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    // Where char is signed, a byte from 0x80 up would be negative and pass for a control
    // character. As unsigned it is copied unchanged, which keeps UTF-8 names readable.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// Writes no line end, since the caller decides between a comma and the end of the array.
void WriteJson(const Facts& facts, std::ostream& out) {
  out << "  {";
  bool first = true;
  for (const auto& [key, value, told_when_null] : facts) {
    out << (first ? "" : ", ") << JsonString(key) << ": ";
    first = false;
    if (value.kind == Value::Kind::Counts) {
      out << "{";
      bool first_count = true;
      for (const auto& [name, count] : value.counts) {
        out << (first_count ? "" : ", ") << JsonString(name) << ": " << count;
        first_count = false;
      }
      out << "}";
    } else {
      out << (value.kind == Value::Kind::String ? JsonString(value.text) : value.text);
    }
  }
  out << "}";
}

void WriteText(const Facts& facts, std::ostream& out) {
  for (const auto& [key, value, told_when_null] : facts) {
    if (value.kind == Value::Kind::Null && !told_when_null) continue;
    out << key << ": ";
    if (value.kind == Value::Kind::Counts) {
      bool first_count = true;
      for (const auto& [name, count] : value.counts) {
        out << (first_count ? "" : ", ") << name << " " << count;
        first_count = false;
      }
    } else {
      out << (value.kind == Value::Kind::Null ? "none" : value.text);
    }
    out << '\n';
  }
}

}  // namespace

bool WriteAnimationInfo(const std::vector<std::string>& arguments, InfoStyle style,
                        std::ostream& out) {
  // A folder stands for its animations, as direct play lists them.
  std::vector<Facts> told;
  for (const std::string& argument : arguments) {
    std::vector<std::string> messages;
    // Expanded one argument at a time, so that each message can be told under the argument it came
    // from.
    const std::vector<std::string> files = ExpandFolders({argument}, messages);
    for (const std::string& message : messages) {
      // Relies on the message starting with the argument and two more characters, which are cut
      // off because `file` already names it. A shorter message would make substr throw.
      told.push_back(ErrorFacts(argument, message.substr(argument.size() + 2)));
    }
    for (const std::string& file : files) {
      std::string problem;
      const std::optional<AnimationInMemory> animation = ReadAnimation(file, problem);
      // Only the facts are kept; the file's bytes are freed before the next file is read. A file
      // without one whole frame still gets its facts, with frames_found 0.
      told.push_back(animation ? FactsOf(file, *animation) : ErrorFacts(file, problem));
    }
  }
  bool all_read = true;
  if (style == InfoStyle::Json) out << "[\n";
  for (size_t i = 0; i < told.size(); ++i) {
    // A file that is cut short has no `error`, so it does not make the result false. The loop goes
    // on after a failure, so the later files are still written.
    all_read &= told[i].back().value.kind == Value::Kind::Null;  // no error
    if (style == InfoStyle::Json) {
      WriteJson(told[i], out);
      out << (i + 1 < told.size() ? ",\n" : "\n");
    } else {
      if (i > 0) out << '\n';
      WriteText(told[i], out);
    }
  }
  if (style == InfoStyle::Json) out << "]\n";
  return all_read;
}

}  // namespace player
