// DOS file services over the host's file system: DOS names resolved case-insensitively, host
// errors turned into DOS error numbers, and the I/O-result rule (checked operations end the
// program with a run-time error, unchecked ones leave the number for IOResult()).
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/machine.h"
#include "platform/run_error.h"

namespace dos {

namespace {

constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr int kTooManyOpenFiles = 4;
constexpr int kAccessDenied = 5;
constexpr int kReadPastEnd = 100;  // also a read that fails: DOS calls it a disk read error
constexpr int kWriteFailure = 101;
constexpr int kFileNotOpen = 103;
constexpr int kNotOpenForInput = 104;
constexpr int kNotOpenForOutput = 105;
// A seek before the start of the file: the number later DOS versions give it (negative seek).
constexpr int kNegativeSeek = 131;

constexpr int kEndOfFileMark = 0x1A;

// Filled by one system call: many of a player's records, or the largest block read whole.
constexpr size_t kReadAheadBytes = 64 * 1024;

// The I/O result belongs to the machine the program runs on; without one (a tool that only reads
// files) it is kept here.
int& IoResultSlot() {
  static int without_machine = 0;
  platform::Machine* machine = platform::InstalledMachine();
  return machine != nullptr ? machine->files.io_result : without_machine;
}

void Finish(int error, IoCheck check, const Where& where) {
  if (check == IoCheck::On && error != 0) {
    IoResultSlot() = 0;
    platform::RunError(error, where);
  }
  IoResultSlot() = error;
}

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

bool Exists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

// The entry of `folder` whose name matches `name` in any case, or "" when there is none.
std::string FindIgnoringCase(const std::string& folder, std::string_view name) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
  if (!dir) return {};
  while (const dirent* entry = readdir(dir.get())) {
    if (SameNameIgnoringCase(entry->d_name, name)) return entry->d_name;
  }
  return {};
}

bool ParentFolderExists(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const std::string parent = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  struct stat st {};
  return stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The DOS number for an open or create that the host refused.
int OpenError(int host_error, const std::string& path) {
  switch (host_error) {
    case ENOENT:
      return ParentFolderExists(path) ? kFileNotFound : kPathNotFound;
    case ENOTDIR:       // a file where the path needs a folder
    case ENAMETOOLONG:  // DOS refuses such a path as not found
    case ELOOP:
      return kPathNotFound;
    case EMFILE:
    case ENFILE:
      return kTooManyOpenFiles;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kWriteFailure;
    default:  // EACCES, EPERM, EROFS, EISDIR, ETXTBSY and any other refusal: access denied
      return kAccessDenied;
  }
}

bool OwnerMayWrite(const struct stat& st) { return (st.st_mode & S_IWUSR) != 0; }

}  // namespace

int IOResult() {
  int& slot = IoResultSlot();
  const int result = slot;
  slot = 0;
  return result;
}

std::string HostPath(std::string_view dos_name) {
  std::string name(dos_name);
  for (char& c : name) {
    if (c == '\\') c = '/';
  }
  std::string resolved = !name.empty() && name.front() == '/' ? "/" : "";
  bool matching = true;  // once a component is missing, the rest is taken as given
  size_t at = 0;
  while (at < name.size()) {
    size_t end = name.find('/', at);
    if (end == std::string::npos) end = name.size();
    const std::string component = name.substr(at, end - at);
    at = end + 1;
    if (component.empty()) continue;
    std::string picked = component;
    if (matching && component != "." && component != "..") {
      const std::string folder = resolved.empty() ? "." : resolved;
      const std::string exact = resolved + component;
      if (!Exists(exact)) {
        picked = FindIgnoringCase(folder, component);
        if (picked.empty()) {
          picked = component;
          matching = false;
        }
      }
    }
    resolved += picked;
    if (end < name.size()) resolved += '/';
  }
  return resolved;
}

// --- Text files ------------------------------------------------------------------------------

TextFile::~TextFile() {
  if (file_ != nullptr) std::fclose(file_);
}

void TextFile::Assign(std::string_view name) { name_ = name; }

void TextFile::Reset(IoCheck check, Where where) {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  const std::string path = HostPath(name_);
  std::FILE* file = std::fopen(path.c_str(), "rbe");
  if (file == nullptr) return Finish(OpenError(errno, path), check, where);
  struct stat st {};
  if (fstat(fileno(file), &st) != 0 || S_ISDIR(st.st_mode)) {
    std::fclose(file);
    return Finish(kAccessDenied, check, where);
  }
  file_ = file;
  writing_ = false;
  at_end_ = false;
  Finish(0, check, where);
}

void TextFile::Rewrite(IoCheck check, Where where) {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  const std::string path = HostPath(name_);
  // DOS will not replace a file marked read-only, whoever runs the program.
  struct stat st {};
  if (stat(path.c_str(), &st) == 0 && (S_ISDIR(st.st_mode) || !OwnerMayWrite(st))) {
    return Finish(kAccessDenied, check, where);
  }
  std::FILE* file = std::fopen(path.c_str(), "wbe");
  if (file == nullptr) return Finish(OpenError(errno, path), check, where);
  file_ = file;
  writing_ = true;
  at_end_ = false;
  Finish(0, check, where);
}

std::string TextFile::ReadLine(size_t max_length, IoCheck check, Where where) {
  if (file_ == nullptr || writing_) {
    Finish(file_ == nullptr ? kFileNotOpen : kNotOpenForInput, check, where);
    return {};
  }
  std::string line;
  while (!at_end_) {
    const int c = std::getc(file_);
    if (c == EOF) {
      at_end_ = true;
      if (std::ferror(file_)) {
        Finish(kReadPastEnd, check, where);
        return line;
      }
      break;
    }
    if (c == kEndOfFileMark) {
      at_end_ = true;
      break;
    }
    if (c == '\n') break;
    if (c == '\r') {
      const int next = std::getc(file_);
      if (next != '\n' && next != EOF) std::ungetc(next, file_);
      break;
    }
    if (line.size() < max_length) line.push_back(static_cast<char>(c));
  }
  Finish(0, check, where);
  return line;
}

void TextFile::WriteLine(std::string_view text, IoCheck check, Where where) {
  if (file_ == nullptr) return Finish(kFileNotOpen, check, where);
  if (!writing_) return Finish(kNotOpenForOutput, check, where);
  const bool written = std::fwrite(text.data(), 1, text.size(), file_) == text.size() &&
                       std::fputs("\r\n", file_) >= 0 && std::fflush(file_) == 0;
  Finish(written ? 0 : kWriteFailure, check, where);
}

void TextFile::Close(IoCheck check, Where where) {
  if (file_ == nullptr) return Finish(kFileNotOpen, check, where);
  const bool flushed = !writing_ || std::fflush(file_) == 0;
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  // A reading file loses nothing when its close fails.
  Finish(writing_ && !(flushed && closed) ? kWriteFailure : 0, check, where);
}

// --- Untyped files ---------------------------------------------------------------------------

UntypedFile::~UntypedFile() {
  if (fd_ >= 0) ::close(fd_);
}

void UntypedFile::DropReadAhead() {
  read_ahead_at_ = 0;
  read_ahead_end_ = 0;
}

void UntypedFile::Assign(std::string_view name) { name_ = name; }

void UntypedFile::Reset(IoCheck check, Where where) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  DropReadAhead();
  const std::string path = HostPath(name_);
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return Finish(OpenError(errno, path), check, where);
  // Access mode 2 asks for writing too; root's open() would allow it, DOS would not.
  if (S_ISDIR(st.st_mode) || !OwnerMayWrite(st)) return Finish(kAccessDenied, check, where);
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return Finish(OpenError(errno, path), check, where);
  fd_ = fd;
  Finish(0, check, where);
}

void UntypedFile::BlockRead(void* into, uint16_t count, IoCheck check, Where where) {
  if (fd_ < 0) return Finish(kFileNotOpen, check, where);
  auto* bytes = static_cast<uint8_t*>(into);
  size_t done = 0;
  while (done < count) {
    if (read_ahead_at_ == read_ahead_end_) {
      if (!read_ahead_) read_ahead_ = std::make_unique_for_overwrite<uint8_t[]>(kReadAheadBytes);
      const ssize_t got = ::read(fd_, read_ahead_.get(), kReadAheadBytes);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;  // the end of the file, or a read that failed: short either way
      read_ahead_at_ = 0;
      read_ahead_end_ = static_cast<size_t>(got);
    }
    const size_t taken = std::min(count - done, read_ahead_end_ - read_ahead_at_);
    std::memcpy(bytes + done, read_ahead_.get() + read_ahead_at_, taken);
    read_ahead_at_ += taken;
    done += taken;
  }
  Finish(done < count ? kReadPastEnd : 0, check, where);
}

void UntypedFile::Seek(int32_t offset, IoCheck check, Where where) {
  if (fd_ < 0) return Finish(kFileNotOpen, check, where);
  if (offset < 0) return Finish(kNegativeSeek, check, where);
  // A failing seek on a regular file means the disk could not be read there.
  const bool moved = ::lseek(fd_, offset, SEEK_SET) == static_cast<off_t>(offset);
  // What was read ahead belongs to the old position; a seek that failed left the position as it
  // was, and the read-ahead with it.
  if (moved) DropReadAhead();
  Finish(moved ? 0 : kReadPastEnd, check, where);
}

void UntypedFile::Close(IoCheck check, Where where) {
  if (fd_ < 0) return Finish(kFileNotOpen, check, where);
  // Nothing was written through this file, so a failing close loses nothing.
  ::close(fd_);
  fd_ = -1;
  DropReadAhead();
  read_ahead_.reset();
  Finish(0, check, where);
}

}  // namespace dos
