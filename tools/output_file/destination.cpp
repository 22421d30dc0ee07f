#include "tools/output_file/destination.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace output_file {
namespace {

constexpr int kMostLinksFollowed = 40;  // as the kernel allows

[[noreturn]] void Fail(const std::string& reason) { throw std::runtime_error(reason); }
[[noreturn]] void FailWith(int error) { Fail(std::strerror(error)); }

// The folder part of `path` ("." for a bare name), as the kernel resolves a name in it.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string LinkTarget(const std::string& link) {
  char target[PATH_MAX];
  const ssize_t length = ::readlink(link.c_str(), target, sizeof target);
  if (length < 0) FailWith(errno);
  if (static_cast<size_t>(length) == sizeof target) FailWith(ENAMETOOLONG);
  std::string resolved(target, static_cast<size_t>(length));
  // A relative target is in the link's folder; a bare name's folder is the current one, and a
  // message names the folder as the link does.
  if (resolved.front() != '/' && link.find('/') != std::string::npos) {
    resolved = FolderOf(link) + "/" + resolved;
  }
  return resolved;
}

// A name not taken yet: it can be made if its folder is there.
Destination NewFile(const std::string& path) {
  if (path.back() == '/') Fail("there is no folder " + path);
  const std::string folder = FolderOf(path);
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) {
    if (errno == ENOENT) Fail("there is no folder " + folder);
    FailWith(errno);
  }
  if (!S_ISDIR(st.st_mode)) Fail(folder + " is not a folder");
  return {DestinationKind::Replaced, path, std::nullopt};
}

}  // namespace

Destination ResolveDestination(const std::string& path) {
  if (path == "-") return {DestinationKind::StandardOutput, path, std::nullopt};
  if (path.empty()) FailWith(ENOENT);
  std::string at = path;
  for (int links = 0; links <= kMostLinksFollowed; ++links) {
    struct stat st {};
    if (::lstat(at.c_str(), &st) != 0) {
      if (errno == ENOENT) return NewFile(at);
      FailWith(errno);
    }
    if (S_ISLNK(st.st_mode)) {
      // /dev/stdout and the like lead to a descriptor's entry under /proc: the file behind it is
      // the one the descriptor has open, written through it.
      if (at.rfind("/proc/", 0) == 0) return {DestinationKind::InPlace, path, std::nullopt};
      at = LinkTarget(at);
      continue;
    }
    if (S_ISDIR(st.st_mode)) Fail("it is a folder");
    if (!S_ISREG(st.st_mode)) return {DestinationKind::InPlace, at, std::nullopt};
    // A file its owner made read-only (or immutable) is not replaced behind their back.
    if (::faccessat(AT_FDCWD, at.c_str(), W_OK, AT_EACCESS) != 0) FailWith(errno);
    return {DestinationKind::Replaced, at, st};
  }
  FailWith(ELOOP);
}

}  // namespace output_file
