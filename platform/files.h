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
#include <memory>
#include <string>
#include <string_view>

#include "platform/code_location.h"

namespace dos {

enum class IoCheck { On, Off };

// Where a checked operation was called from: the code location of its run-time error.
using Where = platform::SourceLocation;

// Fetches the error number left by the last unchecked operation and clears it. Every operation
// sets it anew (0 when it succeeds), so an ignored error does not linger into later ones.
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
  // Opens for reading; a missing file is 2, and so is anything but a regular file (a folder, a
  // FIFO, a device, a socket): the open never waits.
  void Reset(IoCheck check = IoCheck::On, Where where = Where::current());
  // Creates the file, replacing an existing one; one without owner write permission, a folder or
  // anything else that is not a regular file is 5. What is written goes to a temporary file in
  // the same folder, which takes the name at Close: until then, and whenever a write or the
  // Close fails, the old file stays as it was.
  void Rewrite(IoCheck check = IoCheck::On, Where where = Where::current());
  // A line ends at CR LF, LF or CR; 1Ah ends the file. A longer line is cut to `max_length` and
  // the rest skipped. At the end of the file: an empty string, no error.
  std::string ReadLine(size_t max_length = 255, IoCheck check = IoCheck::On,
                       Where where = Where::current());
  // Writes the text, then CR LF.
  void WriteLine(std::string_view text, IoCheck check = IoCheck::On,
                 Where where = Where::current());
  // For a file being written: flushed to the disk, then renamed over the old file.
  void Close(IoCheck check = IoCheck::On, Where where = Where::current());
  bool is_open() const { return file_ != nullptr; }
  // The host's error number (errno) behind the last operation that failed, for a message in
  // plain words; 0 when the name is no regular file (a FIFO, a device, a socket).
  int host_error() const { return host_error_; }

 private:
  void Drop();
  int Fail(int error, int host_error);
  int Commit();

  std::string name_;
  std::string temp_path_;    // the file being written, until Close renames it
  std::string target_path_;  // the name it then takes
  int host_error_ = 0;
  std::FILE* file_ = nullptr;
  bool writing_ = false;
  bool at_end_ = false;
};

// An untyped file of 1-byte records. Reads are served from a read-ahead buffer, so that a player
// reading a small record header and then the record costs one system call per buffer, not two per
// record; what each operation stores and reports is the same as reading the file directly.
class UntypedFile {
 public:
  UntypedFile() = default;
  ~UntypedFile();
  UntypedFile(const UntypedFile&) = delete;
  UntypedFile& operator=(const UntypedFile&) = delete;

  void Assign(std::string_view name);
  // Opens with read and write access (DOS access mode 2), or for reading only where writing is
  // refused (no permission, a read-only file system) or the file has no owner write permission
  // (even for root); nothing is ever written. Anything but a regular file is 2, as a missing file
  // is, and the open never waits.
  void Reset(IoCheck check = IoCheck::On, Where where = Where::current());
  // Reads `count` bytes; fewer than asked is 100; a count of 0 reads nothing and is no error.
  void BlockRead(void* into, uint16_t count, IoCheck check = IoCheck::On,
                 Where where = Where::current());
  // As DOS's block read with a result count: a file that ends first is no error, `got` says how
  // many bytes came (a read that fails still is 100).
  void BlockRead(void* into, uint16_t count, uint16_t& got, IoCheck check = IoCheck::On,
                 Where where = Where::current());
  // Moves to a byte offset; beyond the end is allowed (the next read comes short).
  void Seek(int32_t offset, IoCheck check = IoCheck::On, Where where = Where::current());
  void Close(IoCheck check = IoCheck::On, Where where = Where::current());
  bool is_open() const { return fd_ >= 0; }

 private:
  void DropReadAhead();
  // Up to `count` bytes through the read-ahead; `failed` when a read failed rather than ended.
  size_t Take(uint8_t* into, size_t count, bool& failed);

  std::string name_;
  int fd_ = -1;
  // Bytes read from the file but not yet handed out: [read_ahead_at_, read_ahead_end_) of
  // read_ahead_, which is taken at the first read and given back at Close.
  std::unique_ptr<uint8_t[]> read_ahead_;
  size_t read_ahead_at_ = 0;
  size_t read_ahead_end_ = 0;
};

}  // namespace dos
