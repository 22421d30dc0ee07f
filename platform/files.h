// DOS file services on the host's file system.
//
// Names are DOS names: a name matches an existing file whatever the case of its letters, and "\"
// separates folders as "/" does. Every operation either succeeds or leaves an error number (DOS
// numbering: 2 file not found, 3 path not found, 4 too many open files, 5 access denied, 100 read
// past the end, 101 write failure, 103 file not open, ...). With checking on (the default), a
// failure ends the program at once with a run-time error; with checking off, the number waits in
// IOResult().
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace dos {

enum class IoCheck { On, Off };

// Fetches the error number left by the last unchecked operation and clears it.
int IOResult();

// Resolves a DOS name to a host path: case-insensitive match of every component that exists,
// "\" as "/". Names that do not exist are returned with their last components as given.
std::string HostPath(std::string_view dos_name);

class TextFile {
 public:
  TextFile() = default;
  ~TextFile();
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  void Assign(std::string_view name);
  void Reset(IoCheck check = IoCheck::On);    // open for reading; missing file: 2
  void Rewrite(IoCheck check = IoCheck::On);  // create, replacing an existing file
  // A line ends at CR LF, LF or CR; 1Ah ends the file. A longer line is cut to `max_length` and
  // the rest skipped. At the end of the file: an empty string, no error.
  std::string ReadLine(size_t max_length = 255, IoCheck check = IoCheck::On);
  void WriteLine(std::string_view text, IoCheck check = IoCheck::On);  // text, then CR LF
  void Close(IoCheck check = IoCheck::On);

 private:
  std::string name_;
  std::FILE* file_ = nullptr;
  bool writing_ = false;
  bool at_end_ = false;
};

// An untyped file of 1-byte records.
class UntypedFile {
 public:
  UntypedFile() = default;
  ~UntypedFile();
  UntypedFile(const UntypedFile&) = delete;
  UntypedFile& operator=(const UntypedFile&) = delete;

  void Assign(std::string_view name);
  // Opens with read and write access (DOS access mode 2): a file without owner write
  // permission fails with 5, even for root.
  void Reset(IoCheck check = IoCheck::On);
  // Reads `count` bytes; fewer than asked is 100; a count of 0 reads nothing and is no error.
  void BlockRead(void* into, uint16_t count, IoCheck check = IoCheck::On);
  void Seek(int32_t offset, IoCheck check = IoCheck::On);
  void Close(IoCheck check = IoCheck::On);
  bool is_open() const { return fd_ >= 0; }

 private:
  std::string name_;
  int fd_ = -1;
};

}  // namespace dos
