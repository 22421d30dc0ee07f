// Writing the finished file whole or not at all, through the programs' shared output file
// (tools/output_file): a regular file is replaced by a temporary file renamed over it with its
// mode and owner, a link's target is written, and a failure or a signal leaves nothing behind.
#pragma once

#include <string>

#include "tools/fli_writer/fli_records.h"

namespace img2fli {

// Throws std::runtime_error with the reason.
void WriteWholeFile(const std::string& path, const fli_writer::Bytes& bytes);

}  // namespace img2fli
