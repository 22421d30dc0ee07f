// Temporary files that must not outlive the program: SIGINT, SIGTERM and SIGHUP remove the ones
// registered here, then end the program as the signal would have (a signal the program was started
// with ignored stays ignored).
#pragma once

namespace output_file {

// Registers `path` (copied) for removal; returns a handle for Forget, or -1 when every place is
// taken (the file is then only removed by its owner). Installs the handlers on first use.
int RemoveOnSignal(const char* path);
// The file was renamed or removed by its owner: a signal leaves it alone.
void ForgetOnSignal(int handle);

// Held while a file is made and registered by one of several threads that write files at once,
// each blocking SIGINT, SIGTERM and SIGHUP (BlockRemovalSignals): the handler waits until no file
// is being made, so it finds each one registered; once a signal has come, allowed() is false and
// no file is to be made.
class FileBeingMade {
 public:
  FileBeingMade();
  ~FileBeingMade();
  FileBeingMade(const FileBeingMade&) = delete;
  FileBeingMade& operator=(const FileBeingMade&) = delete;
  bool allowed() const { return allowed_; }

 private:
  bool allowed_ = false;
};

// For the calling thread: the handler then runs in another one, never inside a FileBeingMade.
void BlockRemovalSignals();

}  // namespace output_file
