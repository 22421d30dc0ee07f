#include "player/animation_info.h"

#include <cstdio>
#include <map>
#include <optional>
#include <sstream>
#include <utility>

#include "playback/flc_format.h"
#include "playback/fli_format.h"
#include "playback/frame_clock.h"
#include "player/animation_in_memory.h"

namespace player {

namespace {

constexpr double kMsPerUnit = 1000.0 * playback::kClocksPerUnit / 1193182.0;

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

using Facts = std::vector<std::pair<std::string, Value>>;

std::string Hex32(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

Facts FactsOf(const std::string& file, const AnimationInMemory& animation) {
  Facts facts;
  const bool fli = animation.format == AnimationFormat::Fli;
  facts.emplace_back("file", String(file));
  facts.emplace_back("format", String(fli ? "FLI" : "FLC"));
  facts.emplace_back("width", Number(static_cast<uint64_t>(animation.width)));
  facts.emplace_back("height", Number(static_cast<uint64_t>(animation.height)));
  facts.emplace_back("frames", Number(animation.header_frames));
  const double frame_ms = fli ? animation.speed * playback::kUnitsPerJiffy * kMsPerUnit
                              : static_cast<double>(animation.speed);
  facts.emplace_back(fli ? "speed_jiffies" : "speed_ms", Number(animation.speed));
  facts.emplace_back("frame_time_ms", Decimal(frame_ms));
  facts.emplace_back("length_ms", Decimal(frame_ms * animation.frames));
  facts.emplace_back("ring_frame", Boolean(animation.ring_frame));
  facts.emplace_back("cut_short_in_frame",
                     animation.cut_short_in_frame ? Number(*animation.cut_short_in_frame) : Null());
  if (animation.broken_in_frame) {
    facts.emplace_back("broken_record_in_frame", Number(*animation.broken_in_frame));
  }
  // The chunks of every record read whole, by their stated sizes.
  std::map<std::string, uint64_t> chunks;
  uint64_t palette_changes = 0;
  for (const FrameRecord& record : animation.records) {
    const std::span<const uint8_t> data = animation.Data(record);
    bool palette = false;
    size_t at = 0;
    for (uint16_t i = 0; i < record.chunk_count; ++i) {
      if (data.size() - at < playback::FliChunkHeader::kBytes) break;
      const uint32_t size = playback::ReadU32(data.data() + at);
      const uint16_t type = playback::ReadU16(data.data() + at + 4);
      ++chunks[ChunkName(type)];
      palette |= type == playback::ChunkPalette || type == playback::ChunkPalette256;
      if (size < playback::FliChunkHeader::kBytes || size > data.size() - at) break;
      at += size;
    }
    palette_changes += palette ? 1 : 0;
  }
  facts.emplace_back("palette_changes", Number(palette_changes));
  facts.emplace_back("chunks", Value{.kind = Value::Kind::Counts, .text = {}, .counts = chunks});
  if (!fli) {
    // Where the writer set them: when and by what the file was made and last changed.
    const uint8_t* header = animation.bytes.data();
    const std::pair<const char*, size_t> fields[] = {
        {"created", 22}, {"creator", 26}, {"updated", 30}, {"updater", 34}};
    for (const auto& [name, offset] : fields) {
      if (const uint32_t value = playback::ReadU32(header + offset); value != 0) {
        facts.emplace_back(name, String(Hex32(value)));
      }
    }
    const uint16_t aspect_x = playback::ReadU16(header + 38);
    const uint16_t aspect_y = playback::ReadU16(header + 40);
    if (aspect_x != 0 && aspect_y != 0) {
      facts.emplace_back("aspect",
                         String(std::to_string(aspect_x) + ":" + std::to_string(aspect_y)));
    }
  }
  return facts;
}

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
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

void WriteJson(const Facts& facts, std::ostream& out) {
  out << "  {";
  bool first = true;
  for (const auto& [key, value] : facts) {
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
  for (const auto& [key, value] : facts) {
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

bool WriteAnimationInfo(const std::vector<std::string>& files, InfoStyle style, std::ostream& out) {
  bool all_read = true;
  if (style == InfoStyle::Json) out << "[\n";
  for (size_t i = 0; i < files.size(); ++i) {
    std::string problem;
    const std::optional<AnimationInMemory> animation = ReadAnimation(files[i], problem);
    Facts facts;
    if (animation) {
      facts = FactsOf(files[i], *animation);
    } else {
      facts = {{"file", String(files[i])}, {"error", String(problem)}};
      all_read = false;
    }
    if (style == InfoStyle::Json) {
      WriteJson(facts, out);
      out << (i + 1 < files.size() ? ",\n" : "\n");
    } else {
      if (i > 0) out << '\n';
      WriteText(facts, out);
    }
  }
  if (style == InfoStyle::Json) out << "]\n";
  return all_read;
}

std::string AnimationInfoJson(const std::string& file, const AnimationInMemory& animation) {
  std::ostringstream out;
  WriteJson(FactsOf(file, animation), out);
  std::string json = out.str();
  return json.substr(json.find('{'));
}

}  // namespace player
