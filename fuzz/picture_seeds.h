// Seeds for picture_readers_fuzzer: small GIFs (animated, transparent, interlaced, a local
// palette), the first of them cut at every byte of its header, screen, colour table and first
// frame's description, GIFs of 0 x 0 and of claimed 60000 x 60000 pixels, one without its trailer,
// and PNGs of each colour type (one interlaced), cut short, and claiming 0 x 0 and huge sides.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tools/fli_writer/fli_writer.h"

std::vector<std::pair<std::string, fli_writer::Bytes>> PictureReaderSeeds();
