// One file a program makes (a picture, an animation), written so that what is at its path is never
// destroyed or left half written (ResolveDestination says what the path stands for):
// - "-" is standard output, and a device, FIFO or socket is written in place, as a stream; a
//   terminal is refused;
// - a regular file, a new name, or a symbolic link to either: the bytes go to a temporary file
//   beside the file (a link's target, the link kept), which Commit renames over it with the mode,
//   owner and group the file had (where the program may; a new file gets the umask's mode). The
//   temporary file is removed when the OutputFile goes without Commit, and on SIGINT, SIGTERM or
//   SIGHUP (removal_on_signal.h).
// Every failure throws std::runtime_error with the reason alone; callers say which file.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace output_file {

class OutputFile {
 public:
  explicit OutputFile(const std::string& path);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // The regular file that Commit replaces, as it is now; nothing for a new file or a stream.
  const std::optional<struct stat>& replaced() const { return existing_; }
  // Whether the bytes go to a file under the path's name (not a stream, device or FIFO).
  bool names_a_file() const { return !target_.empty(); }
  // For writers that take a stream (giflib through a callback); errors show in Commit.
  std::FILE* stream() { return stream_; }
  void Write(std::span<const uint8_t> bytes);
  // Everything written is on its way (a stream) or in place under the file's name.
  void Commit();

 private:
  void MakeTemporaryBeside(const std::string& target);
  void OpenInPlace(const std::string& path);
  void OpenStream(int fd, const char* refusal_for_terminal);

  std::FILE* stream_ = nullptr;
  std::string target_;     // the file replaced or made; empty when written in place
  std::string temporary_;  // beside it, until Commit
  std::optional<struct stat> existing_;
  mode_t new_file_mode_ = 0644;
  int signal_handle_ = -1;
};

// Whether `path` ends in `ending` (".png"), whatever the letters' case.
bool HasEnding(const std::string& path, std::string_view ending);

}  // namespace output_file
