// The run's copy of the portable settings folder over a generated table of folder shapes:
// links that fan out into each other level by level (within the bound and exploding past
// it), links into the kernel's own files, chains of folders at the depth bound and one past
// it, and every kind of entry that ends a copy. Each row's entries visited are counted
// against the count the shape gives (never more than the bound and one), and the partial
// copy is removed the way the run removes it, reading each entry at most twice.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "CAtomicFile.h"
#include "CSettingsCopy.h"
#include "ScratchFolder.h"
#include "support/SwrenderFiles.h"

namespace {

struct SShape {
  std::string name;
  // Lays the shape out under d ("settings" is the portable folder); the entries it visits
  // when it is copied whole, or at the bound.
  std::function<void(const std::string& d)> lay;
  size_t visited;
  std::string refusal;  // empty: copied whole
};

void folder(const std::string& p) {
  ASSERT_EQ(::mkdir(p.c_str(), 0755), 0) << p;
}

void link(const std::string& to, const std::string& p) {
  ASSERT_EQ(::symlink(to.c_str(), p.c_str()), 0) << p;
}

// Folders d1..dL beside the settings, each holding k links to the next (the settings k to
// d1), the last one file: k + k^2 + ... + k^L names, and k^L files.
SShape fanOut(size_t k, size_t levels) {
  size_t visited = 0, power = 1;
  for (size_t i = 1; i <= levels; ++i) {
    power *= k;
    visited += power;
  }
  visited += power;
  const bool over = visited > zun::kSettingsCopyEntriesMost;
  SShape s{"fan-out " + std::to_string(k) + " over " + std::to_string(levels) + " levels",
           [k, levels](const std::string& d) {
             folder(d + "settings");
             for (size_t i = 1; i <= levels; ++i) folder(d + "d" + std::to_string(i));
             swrtest::writeBytes(d + "d" + std::to_string(levels) + "/x", "setting");
             for (size_t i = 0; i < levels; ++i)
               for (size_t j = 0; j < k; ++j)
                 link(d + "d" + std::to_string(i + 1),
                      d + (i ? "d" + std::to_string(i) : std::string("settings")) + "/l" + std::to_string(j));
           },
           over ? zun::kSettingsCopyEntriesMost + 1 : visited,
           over ? "more than 65536 names" : ""};
  return s;
}

// A chain of folders n deep below the settings folder, a file in the last.
SShape chain(size_t n) {
  const bool over = n > zun::kSettingsCopyDepthMost;
  return {std::to_string(n) + " folders deep",
          [n](const std::string& d) {
            std::string p = d + "settings";
            folder(p);
            for (size_t i = 0; i < n; ++i) folder(p += "/f");
            swrtest::writeBytes(p + "/x", "setting");
          },
          over ? zun::kSettingsCopyDepthMost + 1 : n + 1,
          over ? "deeper than 64 folders" : ""};
}

// A name beside the settings folder, for the entry at p made by oneEntry.
std::string beside(const std::string& p, const char* name) {
  return p.substr(0, p.size() - std::strlen("settings/in/z")) + name;
}

// One entry of the kind made by make (at "settings/in/z"), beside a file, in a folder of the
// settings.
SShape oneEntry(const std::string& name, const std::function<void(const std::string&)>& make,
                const std::string& refusal) {
  return {name,
          [make](const std::string& d) {
            folder(d + "settings");
            folder(d + "settings/in");
            swrtest::writeBytes(d + "settings/in/a", "setting");
            make(d + "settings/in/z");
          },
          0, refusal};
}

std::vector<SShape> shapes() {
  std::vector<SShape> rows;
  // Within the bound, and past it: doubling at every level (the case that took minutes;
  // the one row that makes the bound's 65,536 names, as the wider shapes past it would),
  // and wider fan-outs within it.
  for (auto [k, levels] : std::vector<std::pair<size_t, size_t>>{
           {2, 10}, {3, 7}, {16, 3}, {256, 1}, {2, 20}})
    rows.push_back(fanOut(k, levels));
  for (size_t n : {zun::kSettingsCopyDepthMost - 1, zun::kSettingsCopyDepthMost,
                   zun::kSettingsCopyDepthMost + 1})
    rows.push_back(chain(n));
  const std::string kernel = "leads into the system's own files";
  // Into them, and through them to folders and files elsewhere (the working folder, the
  // root, an open descriptor's file), directly and by way of other links and "..".
  for (const char* target : {"/proc/self", "/proc", "/sys", "/sys/fs/cgroup", "/proc/self/status",
                             "/proc/self/task", "/sys/kernel", "/proc/self/cwd", "/proc/self/root",
                             "/proc/self/fd/0", "/proc/1/cwd", "../../../../../../../../../proc/self/cwd"})
    if (::access(target, F_OK) == 0)
      rows.push_back(oneEntry(std::string("a link to ") + target,
                            [target](const std::string& p) { link(target, p); }, kernel));
  // A link to a link beside the settings that leads through /proc, and a link through a
  // linked folder beside them (a link to /proc) on to what a process's folder links to.
  rows.push_back(oneEntry("a link to a link to /proc/self/cwd",
                          [](const std::string& p) {
                            link("/proc/self/cwd", beside(p, "hop"));
                            link(beside(p, "hop"), p);
                          },
                          kernel));
  rows.push_back(oneEntry("a link through a linked folder into /proc",
                          [](const std::string& p) {
                            link("/proc", beside(p, "proc"));
                            link("../../proc/self/root", p);
                          },
                          kernel));
  const std::string neither = "is neither a file nor a folder";
  rows.push_back(oneEntry("a FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
                          neither));
  rows.push_back(oneEntry("a socket",
                          [](const std::string& p) {
                            const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
                            sockaddr_un a{};
                            a.sun_family = AF_UNIX;
                            ASSERT_LT(p.size(), sizeof a.sun_path);
                            std::memcpy(a.sun_path, p.c_str(), p.size() + 1);
                            ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
                            ::close(s);
                          },
                          neither));
  rows.push_back(oneEntry("a character device (a link to /dev/null)",
                          [](const std::string& p) { link("/dev/null", p); }, neither));
  rows.push_back(oneEntry("a dangling link", [](const std::string& p) { link("nowhere", p); },
                          "leads nowhere it can be read"));
  rows.push_back(oneEntry("a link to itself", [](const std::string& p) { link("z", p); },
                          "leads nowhere it can be read"));
  rows.push_back(oneEntry("a link to a folder above", [](const std::string& p) { link("..", p); },
                          "leads back to a folder it is in"));
  if (::geteuid() != 0) {
    rows.push_back(oneEntry("an unreadable file",
                            [](const std::string& p) {
                              swrtest::writeBytes(p, "secret");
                              ASSERT_EQ(::chmod(p.c_str(), 0), 0);
                            },
                            "cannot read"));
    rows.push_back(oneEntry("an unlistable folder",
                            [](const std::string& p) {
                              folder(p);
                              ASSERT_EQ(::chmod(p.c_str(), 0), 0);
                            },
                            "cannot open"));
  }
  return rows;
}

// Every entry below the folder at path (the copy holds no link).
size_t entriesBelow(const std::string& path) {
  size_t n = 0;
  std::error_code e;
  for (auto it = std::filesystem::recursive_directory_iterator(path, e);
       !e && it != std::filesystem::recursive_directory_iterator(); it.increment(e))
    ++n;
  return n;
}

TEST(SwrenderSettingsCopy, EveryShapeEndsWithinItsCountedBounds) {
  for (const SShape& shape : shapes()) {
    SCOPED_TRACE(shape.name);
    // In memory where the system has such a folder: the shapes make and remove up to
    // 130,000 entries, which on a disk waits for it far longer than the walk works.
    zun::test::CScratchFolder scratch{"swrcopy", "/dev/shm"};
    ASSERT_TRUE(scratch.made());
    const std::string d = scratch.slashed();
    shape.lay(d);
    if (testing::Test::HasFatalFailure()) return;
    zun::SSettingsCopyCount count;
    const std::string failed = zun::copyPortableSettings(d + "settings", d + "copy", &count);
    if (shape.refusal.empty()) {
      EXPECT_EQ(failed, "");
      EXPECT_EQ(count.visited, shape.visited);
      EXPECT_EQ(entriesBelow(d + "copy"), shape.visited);
    } else {
      EXPECT_NE(failed.find(shape.refusal), std::string::npos) << failed;
      // Visited no more than the bound and the one past it.
      EXPECT_LE(count.visited, zun::kSettingsCopyEntriesMost + 1);
      if (shape.visited) {
        EXPECT_EQ(count.visited, shape.visited);
      }
    }
    // The partial copy goes as the run removes it: each entry read at most twice (it made
    // no more than it visited).
    const size_t made = count.visited;
    const int at = ::open(scratch.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(at, 0);
    {
      zun::CInterruptRemoval removal;
      ASSERT_TRUE(removal.claim(at, "copy", true));
      uint64_t listed = 0;
      EXPECT_TRUE(removal.remove(&listed));
      EXPECT_LE(listed, 2 * made) << made << " entries made";
    }
    ::close(at);
    EXPECT_NE(::access((d + "copy").c_str(), F_OK), 0);
    // The row's own unlistable or unreadable entries, given back so the scratch folder goes.
    ::chmod((d + "settings/in/z").c_str(), 0700);
  }
}

}  // namespace
