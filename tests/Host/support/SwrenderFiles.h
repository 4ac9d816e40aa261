#pragma once

// What the offline host's tests share: audio files written and read back, the files in a
// test's scratch folder, and runs of the command line, in this process or as the built program in a
// child process.

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "ScratchFolder.h"

namespace swrtest {

struct Audio {
  int rate = 0;
  int channels = 0;
  std::vector<float> samples;  // interleaved
  size_t frames() const { return channels ? samples.size() / channels : 0; }
};

// Writes a as format; with a layout (libsndfile's channel positions), the file carries it.
bool writeAudio(const std::string& path, const Audio& a, int format,
                const std::vector<int>& layout = {});
bool readAudio(const std::string& path, Audio& a, int* format = nullptr);
std::string readBytes(const std::string& path);
void writeBytes(const std::string& path, const std::string& bytes);

// Names of the files in a scratch folder, sorted.
std::vector<std::string> namesIn(const zun::test::CScratchFolder& folder);
// The same in any folder; none when it does not exist.
std::vector<std::string> namesIn(const std::string& folder);

struct RunResult {
  int status = 0;  // exit code
  std::string out, err;
};

// The command line run in this process with the component as default, after "swrender".
RunResult runInProcess(const char* component, const std::vector<std::string>& args);

// The built swrender started as a child process (stdout to /dev/null, stderr to a pipe
// the caller reads, no other descriptor inherited), with fsizeLimit bytes (when not
// negative) its file size limit and SIGXFSZ's default action, as from a shell after
// "ulimit -f", and, when runAs is not negative (a privileged caller), that user and group
// id alone (status 126 when they cannot be taken, or that user may not reach the program).
struct Child {
  pid_t pid = -1;
  int errPipe = -1;
};
Child startSwrender(const std::vector<std::string>& args, long long fsizeLimit = -1,
                    int runAs = -1);
// The waits below go through BoundedWait.h: one that passes its bound fails the test
// saying what did not come.
// Everything read from fd until its end (a pipe's writers all gone), which it closes.
std::string readToEnd(int fd);
// Reads the child's stderr until the text appears (true) or the pipe ends (false).
bool readUntil(Child& child, const std::string& text, std::string& seen);
// Reads the rest of stderr and waits, at most bound for each (a whole render under the
// sanitizers on a loaded machine); the raw wait status (-1, the child killed, past it).
int finish(Child& child, std::string& err,
           std::chrono::milliseconds bound = std::chrono::milliseconds(300000));

// Waits for the child pid at most seconds: its raw wait status, or -1 when it had not
// ended by then (it is killed and reaped) or cannot be waited for.
int waitWithin(pid_t pid, int seconds);

// The test's working folder, taken back however the test ends.
struct WorkingFolderBack {
  int fd;
  WorkingFolderBack();
  ~WorkingFolderBack();
  WorkingFolderBack(const WorkingFolderBack&) = delete;
  WorkingFolderBack& operator=(const WorkingFolderBack&) = delete;
};

}  // namespace swrtest
