// The two questions a playback entry asks of the machine before it plays anything.
#pragma once

namespace playback {

// Flags bits 12-15 cleared and read back: an 8086, 8088, 80186 or 80188 always shows them set.
bool IsCpu286OrLater();
// The BIOS display combination code says VGA with an analog colour display (08h). A BIOS that does
// not know the function leaves the preset 10h.
bool IsVgaPresent();

}  // namespace playback
