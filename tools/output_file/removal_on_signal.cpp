#include "tools/output_file/removal_on_signal.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstring>
#include <mutex>

namespace output_file {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// A program has one or two temporary files at a time, or a picture being written by each of
// fli2png's encoders (one a processor); the handler reads these without a lock.
struct Place {
  std::atomic<bool> in_use{false};
  char path[PATH_MAX] = {};
};
std::array<Place, 256> places;
std::mutex registering;  // between threads that register; the handler never takes it
std::atomic<int> files_being_made{0};
std::atomic<bool> ending{false};

void RemoveAndEnd(int signal_number) {
  const int saved_errno = errno;
  // Removing a large file takes a while, in which other threads would make and fill new ones.
  ending.store(true);
  while (files_being_made.load() != 0) {
  }
  for (Place& place : places) {
    if (place.in_use.load(std::memory_order_acquire)) ::unlink(place.path);
  }
  errno = saved_errno;
  // The handler was reset on entry (SA_RESETHAND) and the signal not blocked (SA_NODEFER): this
  // ends the program with the signal, as if there had been no handler.
  ::raise(signal_number);
}

void InstallOnce() {
  static std::once_flag installed;
  std::call_once(installed, [] {
    for (const int signal_number : kSignals) {
      struct sigaction old {};
      if (::sigaction(signal_number, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
      struct sigaction action {};
      action.sa_handler = RemoveAndEnd;
      sigemptyset(&action.sa_mask);
      action.sa_flags = SA_RESETHAND | SA_NODEFER;
      ::sigaction(signal_number, &action, nullptr);
    }
  });
}

}  // namespace

int RemoveOnSignal(const char* path) {
  InstallOnce();
  if (std::strlen(path) >= PATH_MAX) return -1;
  const std::lock_guard lock(registering);
  for (size_t i = 0; i < places.size(); ++i) {
    if (places[i].in_use.load(std::memory_order_relaxed)) continue;
    std::strcpy(places[i].path, path);
    places[i].in_use.store(true, std::memory_order_release);
    return static_cast<int>(i);
  }
  return -1;
}

void ForgetOnSignal(int handle) {
  if (handle < 0) return;
  places[static_cast<size_t>(handle)].in_use.store(false, std::memory_order_release);
}

FileBeingMade::FileBeingMade() {
  files_being_made.fetch_add(1);
  allowed_ = !ending.load();
}

FileBeingMade::~FileBeingMade() { files_being_made.fetch_sub(1); }

void BlockRemovalSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal_number : kSignals) sigaddset(&set, signal_number);
  ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

}  // namespace output_file
