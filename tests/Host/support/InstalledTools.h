#pragma once

// The programs of the packages test.sh installs (flac, sox) run on the host's files as a
// user would run them: each run bounded in time, its output and status kept.

#include <string>
#include <vector>

namespace swrtest {

struct ToolRun {
  int status = -1;  // the exit status; -1 when it did not end by itself (or did not start)
  std::string out, err;
};

// Runs the program argv[0] (a path) with argv, standard input empty, standard output and
// error read apart, the signals' default actions, and no other descriptor inherited. A
// run still going after seconds is killed and named in a test failure.
ToolRun runTool(const std::vector<std::string>& argv, int seconds = 60);

// Whether the program at path is there to run; a test failure names the package that
// holds it (one test.sh installs) when it is not.
bool toolInstalled(const std::string& path, const char* package);

}  // namespace swrtest
