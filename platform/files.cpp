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
    case ENXIO:  // a socket, or a device without its driver: no file to open
    case ENODEV:
      return kFileNotFound;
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

// A refusal that means "you may not write here", after which reading is still worth a try.
bool RefusedForWriting(int host_error) {
  return host_error == EACCES || host_error == EPERM || host_error == EROFS;
}

struct OpenedFile {
  int fd = -1;
  int error = 0;       // the DOS number when the open failed
  int host_error = 0;  // what the host said, when it refused the open itself
};

// Opens `path` without ever waiting: O_NONBLOCK keeps a FIFO or a device from blocking the
// open, and whatever is not a regular file (FIFO, device, socket, folder) is refused as a file
// that is not there, since reading one would block or never end. The flag is cleared again
// for the regular file.
OpenedFile OpenRegularFile(const std::string& path, int access) {
  const int fd = ::open(path.c_str(), access | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int host_error = errno;
    // A folder refuses a read-write open; it is no file, whatever the access asked.
    return {-1, host_error == EISDIR ? kFileNotFound : OpenError(host_error, path), host_error};
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return {-1, kFileNotFound, 0};
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return {-1, kAccessDenied, 0};
  }
  return {fd, 0, 0};
}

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

TextFile::~TextFile() { Drop(); }

void TextFile::Drop() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  writing_ = false;
  // A replacement never committed leaves nothing behind.
  if (!temp_path_.empty()) ::unlink(temp_path_.c_str());
  temp_path_.clear();
}

int TextFile::Fail(int error, int host_error) {
  host_error_ = host_error;
  Drop();
  return error;
}

void TextFile::Assign(std::string_view name) { name_ = name; }

void TextFile::Reset(IoCheck check, Where where) {
  if (file_ != nullptr && writing_) Commit();
  Drop();
  host_error_ = 0;
  const std::string path = HostPath(name_);
  const OpenedFile opened = OpenRegularFile(path, O_RDONLY);
  if (opened.fd < 0) return Finish(Fail(opened.error, opened.host_error), check, where);
  std::FILE* file = fdopen(opened.fd, "rb");
  if (file == nullptr) {
    const int host_error = errno;
    ::close(opened.fd);
    return Finish(Fail(kTooManyOpenFiles, host_error), check, where);
  }
  file_ = file;
  writing_ = false;
  at_end_ = false;
  Finish(0, check, where);
}

// The file is written under a temporary name in its own folder and takes the real name only
// when all of it is on the disk (TextFile::Close), so a disk that fills up or a program that
// ends half-way never leaves a file emptied or cut short in place of the one there was.
void TextFile::Rewrite(IoCheck check, Where where) {
  if (file_ != nullptr && writing_) Commit();
  Drop();
  host_error_ = 0;
  std::string path = HostPath(name_);
  struct stat st {};
  if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    // The link stays; the file it points to is replaced.
    const std::unique_ptr<char, void (*)(void*)> target(realpath(path.c_str(), nullptr), free);
    if (target) path = target.get();
  }
  const bool exists = stat(path.c_str(), &st) == 0;
  // DOS will not replace a file marked read-only, whoever runs the program; nor is a folder, a
  // device or a FIFO ever replaced by a file.
  if (exists && !S_ISREG(st.st_mode)) {
    return Finish(Fail(kAccessDenied, S_ISDIR(st.st_mode) ? EISDIR : 0), check, where);
  }
  if (exists && !OwnerMayWrite(st)) return Finish(Fail(kAccessDenied, EACCES), check, where);

  const size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string temp = folder + "." + base + ".XXXXXX";
  const int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    const int host_error = errno;
    return Finish(Fail(OpenError(host_error, path), host_error), check, where);
  }
  temp_path_ = temp;
  target_path_ = path;
  // The new file gets the old one's permissions, or those a newly created file would get.
  mode_t mode = 0;
  if (exists) {
    mode = st.st_mode & 07777;
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  std::FILE* file = fchmod(fd, mode) == 0 ? fdopen(fd, "wb") : nullptr;
  if (file == nullptr) {
    const int host_error = errno;
    ::close(fd);
    return Finish(Fail(kWriteFailure, host_error), check, where);
  }
  file_ = file;
  writing_ = true;
  at_end_ = false;
  Finish(0, check, where);
}

int TextFile::Commit() {
  const bool flushed = std::fflush(file_) == 0 && fsync(fileno(file_)) == 0;
  int host_error = errno;
  const bool closed = std::fclose(file_) == 0;
  if (flushed && !closed) host_error = errno;
  file_ = nullptr;
  writing_ = false;
  if (!flushed || !closed) return Fail(kWriteFailure, host_error);
  if (std::rename(temp_path_.c_str(), target_path_.c_str()) != 0) {
    return Fail(kWriteFailure, errno);
  }
  temp_path_.clear();
  // The new name itself reaches the disk with the folder.
  const size_t slash = target_path_.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : target_path_.substr(0, slash + 1);
  if (const int folder_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      folder_fd >= 0) {
    fsync(folder_fd);
    ::close(folder_fd);
  }
  return 0;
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
  // A write that failed ends the replacement: the old file stays as it was.
  Finish(written ? 0 : Fail(kWriteFailure, errno), check, where);
}

void TextFile::Close(IoCheck check, Where where) {
  if (file_ == nullptr) return Finish(kFileNotOpen, check, where);
  if (writing_) return Finish(Commit(), check, where);
  // A reading file loses nothing when its close fails.
  std::fclose(file_);
  file_ = nullptr;
  Finish(0, check, where);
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
  // Access mode 2 asks for writing too, though nothing is ever written through this file. Where
  // writing is refused, or the file is marked read-only (no owner write permission, which counts
  // even for root, as on DOS), it is opened for reading.
  struct stat st {};
  const bool marked_read_only = stat(path.c_str(), &st) == 0 && !OwnerMayWrite(st);
  OpenedFile opened;
  if (!marked_read_only) opened = OpenRegularFile(path, O_RDWR);
  if (marked_read_only || RefusedForWriting(opened.host_error)) {
    opened = OpenRegularFile(path, O_RDONLY);
  }
  if (opened.fd < 0) return Finish(opened.error, check, where);
  fd_ = opened.fd;
  Finish(0, check, where);
}

void UntypedFile::BlockRead(void* into, uint16_t count, IoCheck check, Where where) {
  if (fd_ < 0) return Finish(kFileNotOpen, check, where);
  bool failed = false;
  const size_t done = Take(static_cast<uint8_t*>(into), count, failed);
  Finish(done < count ? kReadPastEnd : 0, check, where);
}

void UntypedFile::BlockRead(void* into, uint16_t count, uint16_t& got, IoCheck check,
                            Where where) {
  got = 0;
  if (fd_ < 0) return Finish(kFileNotOpen, check, where);
  bool failed = false;
  got = static_cast<uint16_t>(Take(static_cast<uint8_t*>(into), count, failed));
  Finish(failed ? kReadPastEnd : 0, check, where);
}

size_t UntypedFile::Take(uint8_t* into, size_t count, bool& failed) {
  size_t done = 0;
  while (done < count) {
    if (read_ahead_at_ == read_ahead_end_) {
      if (!read_ahead_) read_ahead_ = std::unique_ptr<uint8_t[]>(new uint8_t[kReadAheadBytes]);
      const ssize_t got = ::read(fd_, read_ahead_.get(), kReadAheadBytes);
      if (got < 0 && errno == EINTR) continue;
      failed = got < 0;
      if (got <= 0) break;  // the end of the file, or a read that failed: short either way
      read_ahead_at_ = 0;
      read_ahead_end_ = static_cast<size_t>(got);
    }
    const size_t taken = std::min(count - done, read_ahead_end_ - read_ahead_at_);
    std::memcpy(into + done, read_ahead_.get() + read_ahead_at_, taken);
    read_ahead_at_ += taken;
    done += taken;
  }
  return done;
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
