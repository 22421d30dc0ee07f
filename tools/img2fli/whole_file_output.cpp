/*
 * Hands the finished bytes to an OutputFile in one write and commits last.
 */
#include "tools/img2fli/whole_file_output.h"

#include "tools/output_file/output_file.h"

namespace img2fli {

void WriteWholeFile(const std::string& path, const fli_writer::Bytes& bytes) {
  output_file::OutputFile out(path);
  out.Write(bytes);
  out.Commit();
}

}  // namespace img2fli
