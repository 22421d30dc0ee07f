// Writing the finished file whole or not at all: into a temporary file beside it, renamed over it
// once every byte is on disk. Until then the target is untouched, and a failure leaves nothing.
#pragma once

#include <string>

#include "tools/fli_writer/fli_records.h"

namespace img2fli {

// Throws std::runtime_error with the system's reason.
void WriteWholeFile(const std::string& path, const fli_writer::Bytes& bytes);

}  // namespace img2fli
