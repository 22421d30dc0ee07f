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

}  // namespace output_file
