// Linked into every test program: a case that has not ended within kCaseBound ends the
// program with its name, whatever it waits in (a join, a lock, a read nobody answers), so
// that no fault hangs a run until ctest's limit. The waits inside a case have bounds of
// their own (BoundedWait.h), far below this one, that say what did not come.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>

namespace {

constexpr unsigned kCaseBound = 600;  // seconds

char g_message[1024];
size_t g_length = 0;

void onBoundPassed(int) {
  (void)!::write(2, g_message, g_length);
  (void)!::write(1, g_message, g_length);
  ::_exit(124);
}

class CCaseBound : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo& info) override {
    std::string text = std::string("\n[ TIMEOUT  ] ") + info.test_suite_name() + "." + info.name() +
                       " did not end within " + std::to_string(kCaseBound) +
                       " s: something it waits for never came\n";
    g_length = std::min(text.size(), sizeof g_message);
    std::memcpy(g_message, text.data(), g_length);
    struct sigaction action = {};
    action.sa_handler = onBoundPassed;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGALRM, &action, nullptr);
    ::alarm(kCaseBound);
  }
  void OnTestEnd(const ::testing::TestInfo&) override { ::alarm(0); }
};

const bool g_installed = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new CCaseBound);
  return true;
}();

}  // namespace
