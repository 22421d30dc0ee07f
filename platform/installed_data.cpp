/*
 * Picks between a file in the current folder and its installed counterpart, whose path is worked
 * out from the program's path as text alone; only IntroFile looks at the disk for either.
 */
#include "platform/installed_data.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>

#include "platform/files.h"

namespace platform {

namespace {

// lstat does not follow links, so even a dangling link counts as an entry.
bool EntryExists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

}  // namespace

std::string ProgramFile() {
  std::array<char, 4096> path{};
  const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
  // readlink cuts a long path silently and adds no terminator, so a full buffer counts as failure.
  if (length <= 0 || static_cast<size_t>(length) >= path.size()) return {};
  return std::string(path.data(), static_cast<size_t>(length));
}

std::string InstalledDataFile(std::string_view name, const std::string& program_file) {
  if (program_file.empty()) return {};
  const std::filesystem::path bin = std::filesystem::path(program_file).parent_path();
  // For example, /opt/p/bin/prog gives /opt/p/share/pelvano/NAME.
  return (bin.parent_path() / "share" / "pelvano" / name).string();
}

std::string IntroFile(std::string_view dos_name, const std::string& program_file) {
  if (EntryExists(dos::HostPath(dos_name))) return std::string(dos_name);
  const std::string installed = InstalledDataFile(dos_name, program_file);
  // The players take DOS names, to which a backslash separates folders: a path holding one is
  // no path to the installed intro.
  if (installed.empty() || installed.find('\\') != std::string::npos) return std::string(dos_name);
  struct stat st {};
  // stat follows links: a link to a regular file passes, a folder does not.
  if (stat(installed.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::string(dos_name);
  return installed;
}

}  // namespace platform
