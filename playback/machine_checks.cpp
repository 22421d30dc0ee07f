/*
 * Tells the processor by its flags register and the display by the BIOS's answer.
 */
#include "playback/machine_checks.h"

#include <cstdint>

#include "platform/machine.h"

namespace playback {
namespace {

constexpr uint16_t kFlagsHighNibble = 0xF000;
constexpr uint8_t kDisplayCodePreset = 0x10;

}  // namespace

bool IsCpu286OrLater() {
  platform::Machine& pc = platform::Pc();
  pc.WriteFlags(static_cast<uint16_t>(pc.ReadFlags() & ~kFlagsHighNibble));
  // One bit reading back clear is enough: 0x7000 passes, 0xF000 alone fails.
  return (pc.ReadFlags() & kFlagsHighNibble) != kFlagsHighNibble;
}

bool IsVgaPresent() {
  return platform::Pc().ReadDisplayCombination(kDisplayCodePreset) == platform::kDisplayVgaColour;
}

}  // namespace playback
