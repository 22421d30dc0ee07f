/*
 * Tells an input's kind from its first eight bytes, whatever the file's name; a file too short for
 * a signature is Unknown, while one that CheckedFile finds a problem with throws.
 */
#include <array>
#include <cstring>

#include "playback/flc_format.h"
#include "playback/fli_format.h"
#include "tools/fli2png/checked_file.h"
#include "tools/img2fli/picture_readers.h"

namespace img2fli {

InputKind KindOf(const std::string& path) {
  const fli2png::CheckedFile file(path);
  if (!file.problem().empty()) throw InputError(path + ": " + file.problem());
  std::array<uint8_t, 8> head{};
  const size_t got = file.ReadStart(head);
  constexpr std::array<uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (got == 8 && head == kPngSignature) return InputKind::Png;
  // Four bytes cover both GIF87a and GIF89a.
  if (got >= 6 && std::memcmp(head.data(), "GIF8", 4) == 0) return InputKind::Gif;
  if (got >= 6) {
    // The magic follows the header's 4-byte file size.
    const uint16_t magic = playback::ReadU16(head.data() + 4);
    if (magic == playback::kFliMagic || magic == playback::kFlcMagic) return InputKind::Animation;
  }
  return InputKind::Unknown;
}

}  // namespace img2fli
