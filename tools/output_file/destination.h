// What a path given as a program's output stands for, found before anything is written: standard
// output, something written in place (a device, a FIFO, a socket), or a regular file to make or
// replace (a symbolic link's final target).
#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>

namespace output_file {

enum class DestinationKind {
  StandardOutput,  // "-"
  InPlace,         // a device, FIFO or socket, or a descriptor's name such as /dev/stdout
  Replaced,        // a regular file, or a name not taken yet
};

struct Destination {
  DestinationKind kind = DestinationKind::Replaced;
  std::string path;                     // what is opened in place, or the file made or replaced
  std::optional<struct stat> existing;  // Replaced: the file there now, if any
};

// Throws std::runtime_error with the reason ("it is a folder", "there is no folder DIR",
// "Permission denied", ...) when nothing can be written there.
Destination ResolveDestination(const std::string& path);

}  // namespace output_file
