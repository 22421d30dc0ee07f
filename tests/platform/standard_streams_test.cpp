// A program started with standard streams closed: what it opens next must not take their
// numbers, or its messages land in that file.
#include "platform/standard_streams.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// In a child: closes `closed`, opens the closed ones again, then opens a file and writes to
// standard output and error. The child's exit code: 0 when the file holds nothing and each of
// the three descriptors is open, else the step that went wrong.
int RunWithClosed(const std::vector<int>& closed, const std::string& file) {
  const pid_t child = fork();
  if (child == 0) {
    for (const int fd : closed) close(fd);
    platform::OpenClosedStandardStreams();
    for (int fd = 0; fd <= 2; ++fd) {
      if (fcntl(fd, F_GETFD) == -1) _exit(10 + fd);
    }
    const int opened = open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    if (opened < 3) _exit(20);
    (void)!write(STDOUT_FILENO, "out", 3);
    (void)!write(STDERR_FILENO, "error", 5);
    struct stat st {};
    if (fstat(opened, &st) != 0 || st.st_size != 0) _exit(30);
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(StandardStreams, ClosedOnesAreOpenedOnNothingSoNoFileTakesTheirPlace) {
  const std::string file = testing::TempDir() + "standard_streams_" + std::to_string(getpid());
  const std::vector<std::vector<int>> cases = {{}, {0}, {2}, {1, 2}, {0, 1, 2}};
  for (const std::vector<int>& closed : cases) {
    std::string what;
    for (const int fd : closed) what += std::to_string(fd) + " ";
    SCOPED_TRACE("closed: " + what);
    EXPECT_EQ(RunWithClosed(closed, file), 0);
  }
  unlink(file.c_str());
}

}  // namespace
