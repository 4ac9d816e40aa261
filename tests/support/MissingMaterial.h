#pragma once

// Cases that need material the machine may not have installed (sound fonts, a library to
// render them) skip without it. A program whose cases all passed or skipped, and that
// noted missing material, ends its output with a line starting "[ MISSING  ]": the ctest
// test that runs those cases takes the line for a skip (its SKIP_REGULAR_EXPRESSION), so a
// machine without the material reports them skipped, never passed. A failure of any case
// prints no such line and stays a failure.

#include <string>

namespace zun::test {

// Notes what is missing (once a process is enough); the line is printed at exit.
void noteMissingMaterial(const std::string& what);

}  // namespace zun::test
