// The names of an export's pictures in OUTDIR: the frame record's number, as wide as the largest
// record number of the file needs and at least 4 digits, so that ls, globs and sorted lists show
// the frames in order (0001.png ... 0102.png; 00001.png ... 60001.png); and the pictures an earlier
// export left there that this one did not write over.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace fli2png {

int PictureNameDigits(uint32_t record_count);
std::string PictureName(uint32_t record_number, int digits);

// "OUTDIR also holds 3 older pictures (0103.png ... 9999.png)" when OUTDIR holds numbered PNGs
// other than records 1 to `last_record` named with `digits`; nothing is removed.
std::optional<std::string> OlderPicturesNotice(const std::string& out_dir, int digits,
                                               uint32_t last_record);

}  // namespace fli2png
