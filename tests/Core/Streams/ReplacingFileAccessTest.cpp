// A replaced file keeps what its user set on it, whatever its size and whoever owns it:
// every extended attribute and access control list byte for byte, a folder's long default
// list given to a new file as a plain create gives it, set-id bits and capabilities, files
// written in place (another owner's, one with a second name, one in a folder the writer may
// not write: owner, group, list, attributes and every name kept; in a sticky folder too),
// and a full disk met before a byte of the old content is overwritten, a later commit
// writing in place again and giving back the set-id bits and capabilities the first one
// cleared.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <grp.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "BoundedWait.h"
#include "CReplacingFile.h"
#include "support/FileAccess.h"
#include "support/StreamFixtures.h"

namespace zun {
namespace {

using test::aclBytes;
using test::aclOf;
using test::attributeOf;
using test::contentsOf;
using test::kAccessList;
using test::kDefaultList;
using test::modeOf;
using test::namesIn;
using test::SAclEntry;

// Replaces the file at path with bytes: 0 or the system's error number.
int replaceWith(const std::string& path, const std::string& bytes) {
  CReplacingFile file(path.c_str(), 0666);
  int error = file.open();
  if (!error) error = file.writeAll(bytes.data(), bytes.size());
  if (!error) error = file.commit();
  return error;
}

bool keepsNone(int error) {
  return error == ENOTSUP || error == EOPNOTSUPP;
}

// n bytes that differ from their neighbours, zeros among them.
std::string pattern(size_t n, int seed) {
  std::string v(n, '\0');
  for (size_t i = 0; i < n; ++i) v[i] = char((i * 37 + size_t(seed) * 11) % 251);
  return v;
}

// An access control list of the given number of entries: the owner, the owning group,
// the others, and named users and groups with a mask where there are more than three.
std::string aclOfLength(int entries) {
  std::vector<SAclEntry> list{{0x01, 6, ~0u}};
  const int named = entries - 4;
  for (int i = 0; i < named / 2; ++i) list.push_back({0x02, 4, uint32_t(1001 + i)});
  list.push_back({0x04, 6, ~0u});
  for (int i = 0; i < named - named / 2; ++i) list.push_back({0x08, 4, uint32_t(2001 + i)});
  list.push_back({0x10, 6, ~0u});
  list.push_back({0x20, 4, ~0u});
  std::string bytes = aclBytes({});
  for (const SAclEntry& e : list) bytes += aclBytes({e}).substr(4);
  return bytes;
}

class ReplacingFileAccess : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(m_scratch.made()); }
  std::string path(const std::string& leaf) const { return m_scratch.file(leaf); }

  test::CScratchFolder m_scratch{"zunaccess-"};
};

// Attributes of 63 to 4,000 bytes, and names that together take far more than 64 bytes,
// come back on the replaced file as they were set.
TEST_F(ReplacingFileAccess, AttributesOfAnySizeAreCopiedByteForByte) {
  using Attributes = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    const char* name;
    Attributes attributes;
  };
  Attributes longNames;
  for (int i = 0; i < 8; ++i)
    longNames.push_back({"user." + std::string(60, char('a' + i)), pattern(size_t(12 + i), i)});
  const Case cases[] = {
      {"63 bytes", {{"user.note", pattern(63, 1)}}},
      {"64 bytes", {{"user.note", pattern(64, 2)}}},
      {"65 bytes", {{"user.note", pattern(65, 3)}}},
      {"100 bytes", {{"user.note", pattern(100, 4)}}},
      {"4000 bytes", {{"user.note", pattern(4000, 5)}}},
      {"many long names", longNames},
  };
  int n = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const std::string target = path("f" + std::to_string(n++));
    std::ofstream(target) << "old";
    for (const auto& [name, value] : k.attributes) {
      if (::setxattr(target.c_str(), name.c_str(), value.data(), value.size(), 0) != 0) {
        ASSERT_TRUE(keepsNone(errno)) << std::strerror(errno);
        GTEST_SKIP() << "the scratch folder's file system keeps no extended attributes";
      }
    }
    const int error = replaceWith(target, "new");
    ASSERT_EQ(error, 0) << std::strerror(error);
    EXPECT_EQ(contentsOf(target), "new");
    for (const auto& [name, value] : k.attributes) {
      const std::string kept = attributeOf(target, name.c_str());
      EXPECT_TRUE(kept == value) << name << ": " << kept.size() << " bytes, "
                                 << std::mismatch(kept.begin(), kept.end(), value.begin(), value.end()).first - kept.begin()
                                 << " of them as set";
    }
  }
}

// Access control lists of 4, 8 and 25 entries (36 to 204 bytes as stored) stay as they
// were, and so does the mode that goes with them.
TEST_F(ReplacingFileAccess, AccessListsOfAnyLengthAreKept) {
  for (int entries : {4, 8, 25}) {
    SCOPED_TRACE(testing::Message() << entries << " entries");
    const std::string target = path("f" + std::to_string(entries));
    std::ofstream(target) << "old";
    const std::string acl = aclOfLength(entries);
    if (::setxattr(target.c_str(), kAccessList, acl.data(), acl.size(), 0) != 0) {
      ASSERT_TRUE(keepsNone(errno)) << std::strerror(errno);
      GTEST_SKIP() << "the scratch folder's file system keeps no access control lists";
    }
    const std::string before = aclOf(target);
    ASSERT_EQ(before.size(), 4u + 8u * unsigned(entries));
    const mode_t mode = modeOf(target);
    const int error = replaceWith(target, "new");
    ASSERT_EQ(error, 0) << std::strerror(error);
    EXPECT_EQ(contentsOf(target), "new");
    EXPECT_EQ(aclOf(target), before);
    EXPECT_EQ(modeOf(target), mode) << std::oct << modeOf(target);
  }
}

// A new file in a folder whose default list has 8 entries (68 bytes) gets the mode and
// the list a plain create gives a file beside it.
TEST_F(ReplacingFileAccess, ANewFileBelowALongDefaultListIsAsAPlainCreate) {
  const std::string folder = path("shared");
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  const std::string folderDefault = aclOfLength(8);
  if (::setxattr(folder.c_str(), kDefaultList, folderDefault.data(), folderDefault.size(), 0) != 0) {
    ASSERT_TRUE(keepsNone(errno)) << std::strerror(errno);
    GTEST_SKIP() << "the scratch folder's file system keeps no access control lists";
  }
  const std::string plain = folder + "/plain";
  const int fd = ::open(plain.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  ASSERT_GE(fd, 0);
  ::close(fd);
  ASSERT_EQ(aclOf(plain).size(), 68u);
  const std::string target = folder + "/new";
  CReplacingFile file(target.c_str(), 0644);
  int error = file.open();
  if (!error) error = file.commit();
  ASSERT_EQ(error, 0) << std::strerror(error);
  EXPECT_EQ(modeOf(target), modeOf(plain)) << std::oct << modeOf(target);
  EXPECT_EQ(aclOf(target), aclOf(plain));
}

// The owner of the files the writer may not give away, the writer, and a group the writer
// is a member of (its own group is another).
constexpr uid_t kOwner = 1000;
constexpr uid_t kWriter = 1234;
constexpr gid_t kGroup = 2000;

// Runs act in a child process acting as user kWriter in its own group and in kGroup; what
// act returns (below 255), or -1 when the child could not take those ids or did not end.
int asGroupMember(const std::function<int()>& act) {
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    test::restoreDefaultSignals();
    const gid_t groups[] = {kGroup};
    if (::setgroups(1, groups) != 0 || ::setgid(kWriter) != 0 || ::setuid(kWriter) != 0)
      ::_exit(255);
    ::_exit(std::min(act(), 254));
  }
  int status = 0;
  if (!test::waitForChild("the end of the writer's child", pid, status) || !WIFEXITED(status) ||
      WEXITSTATUS(status) == 255)
    return -1;
  return WEXITSTATUS(status);
}

// Opens the scratch folder to the writer; false (with the reason in why) when the folders
// above it keep it out, as a private TMPDIR does.
bool openToTheWriter(const std::string& folder, std::string& why) {
  if (::chmod(folder.c_str(), 0755) != 0) {
    why = std::strerror(errno);
    return false;
  }
  const int error = asGroupMember([&] { return ::access(folder.c_str(), X_OK) == 0 ? 0 : errno; });
  if (error) why = "user " + std::to_string(kWriter) + " cannot reach " + folder;
  return !error;
}

// Runs act as the writer: in this process for root (0), else in a child acting as kWriter
// and member of kGroup.
int asWriter(uid_t writer, const std::function<int()>& act) {
  return writer == 0 ? act() : asGroupMember(act);
}

// A file writable by its group (by its access list), replaced by a member of the group, by
// its owner or by root: where a new file cannot be the old one (another owner's file, in a
// group's shared folder or a sticky one; a file with a second name, whoever writes it; a
// file in a folder the writer may not write) the new content goes into the file itself,
// which keeps its owner, group, mode, list, attributes and every name; the writer's own
// file of one name is still replaced whole (a new file, its owner, group, list and
// attributes carried over). Nothing else is left in the folder.
TEST_F(ReplacingFileAccess, EveryNameOwnerGroupAndAccessAreKept) {
  if (::geteuid() != 0) GTEST_SKIP() << "acting as another user takes a privileged test";
  std::string why;
  if (!openToTheWriter(m_scratch.path(), why)) GTEST_SKIP() << why;
  struct Case {
    const char* name;
    mode_t folderMode;
    uid_t fileOwner;
    uid_t writer;
    bool secondName;
    size_t newBytes;
    bool inPlace;
  };
  const Case cases[] = {
      {"group's folder", 02775, kOwner, kWriter, true, 11, true},
      {"sticky folder", 01777, kOwner, kWriter, true, 70000, true},
      {"the writer's own file", 02775, kWriter, kWriter, false, 70000, false},
      {"the writer's own file, a second name", 02775, kWriter, kWriter, true, 70000, true},
      {"root, a second name", 02775, kOwner, 0, true, 70000, true},
      {"root, one name", 02775, kOwner, 0, false, 11, false},
      {"a folder the writer may not write", 0755, kOwner, kWriter, false, 70000, true},
      {"a folder the writer may not write, a second name", 0555, kWriter, kWriter, true, 11, true},
  };
  const std::string acl = aclOfLength(8);
  const std::string note = pattern(100, 7);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const std::string folder = path(k.name);
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(::chown(folder.c_str(), 0, kGroup), 0);
    const std::string target = folder + "/f.wav", link = folder + "/link.wav";
    const std::string old = pattern(100, 1);
    std::ofstream(target, std::ios::binary) << old;
    ASSERT_EQ(::chown(target.c_str(), k.fileOwner, kGroup), 0);
    ASSERT_EQ(::chmod(target.c_str(), 0664), 0);
    bool lists = ::setxattr(target.c_str(), kAccessList, acl.data(), acl.size(), 0) == 0;
    ASSERT_TRUE(lists || keepsNone(errno)) << std::strerror(errno);
    const bool attributes = ::setxattr(target.c_str(), "user.note", note.data(), note.size(), 0) == 0;
    ASSERT_TRUE(attributes || keepsNone(errno)) << std::strerror(errno);
    if (k.secondName) {
      ASSERT_EQ(::link(target.c_str(), link.c_str()), 0);
    }
    ASSERT_EQ(::chmod(folder.c_str(), k.folderMode), 0);
    struct stat before {};
    ASSERT_EQ(::stat(target.c_str(), &before), 0);

    const std::string content = pattern(k.newBytes, 9);
    const int error = asWriter(k.writer, [&] { return replaceWith(target, content); });
    ASSERT_EQ(error, 0) << (error > 0 ? std::strerror(error) : "the child failed");

    struct stat after {};
    ASSERT_EQ(::stat(target.c_str(), &after), 0);
    EXPECT_EQ(after.st_uid, k.fileOwner);
    EXPECT_EQ(after.st_gid, kGroup);
    EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777) << std::oct << after.st_mode;
    EXPECT_TRUE(contentsOf(target) == content) << "the new bytes not read back";
    EXPECT_EQ(after.st_ino == before.st_ino, k.inPlace);
    EXPECT_EQ(after.st_nlink, before.st_nlink);
    if (k.secondName) {
      EXPECT_TRUE(contentsOf(link) == content) << "the second name reads other bytes";
    }
    if (lists) {
      EXPECT_EQ(aclOf(target), acl);
    }
    if (attributes) {
      EXPECT_EQ(attributeOf(target, "user.note"), note);
    }
    const std::vector<std::string> names =
        k.secondName ? std::vector<std::string>{"f.wav", "link.wav"} : std::vector<std::string>{"f.wav"};
    EXPECT_EQ(namesIn(folder), names);
  }
}

// The set-user-id, set-group-id and sticky bits of a file come back as they were, replaced
// whole or in place (a second name), by its owner and by root: a write clears them, so
// they are set once the bytes are written.
TEST_F(ReplacingFileAccess, SetIdBitsAreKept) {
  if (::geteuid() != 0) GTEST_SKIP() << "acting as another user takes a privileged test";
  std::string why;
  if (!openToTheWriter(m_scratch.path(), why)) GTEST_SKIP() << why;
  const std::string folder = path("group");
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  ASSERT_EQ(::chown(folder.c_str(), 0, kGroup), 0);
  ASSERT_EQ(::chmod(folder.c_str(), 02775), 0);
  struct Case {
    mode_t mode;
    uid_t owner;  // and writer
    bool secondName;
  };
  const Case cases[] = {
      {02755, kWriter, false}, {04755, kWriter, false}, {06775, kWriter, false},
      {01755, kWriter, false}, {06775, kWriter, true},  {04755, 0, false},
      {06775, 0, true},
  };
  int n = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << std::oct << k.mode << (k.owner ? " by its owner" : " by root")
                                    << (k.secondName ? ", a second name" : ""));
    const std::string target = folder + "/f" + std::to_string(n++);
    std::ofstream(target, std::ios::binary) << pattern(5000, 1);
    ASSERT_EQ(::chown(target.c_str(), k.owner, kGroup), 0);
    ASSERT_EQ(::chmod(target.c_str(), k.mode), 0);
    ASSERT_EQ(modeOf(target), k.mode);
    if (k.secondName) {
      ASSERT_EQ(::link(target.c_str(), (target + ".link").c_str()), 0);
    }
    const std::string content = pattern(70000, 2);
    const int error = asWriter(k.owner, [&] { return replaceWith(target, content); });
    ASSERT_EQ(error, 0) << (error > 0 ? std::strerror(error) : "the child failed");
    EXPECT_TRUE(contentsOf(target) == content) << "the new bytes not read back";
    EXPECT_EQ(modeOf(target), k.mode) << std::oct << modeOf(target);
  }
}

// A capability set on root's program (with a trusted attribute beside it) comes back as it
// was, replaced whole or in place (a second name): a write removes it, so it is set once
// the bytes are written.
TEST_F(ReplacingFileAccess, CapabilitiesAreKept) {
  if (::geteuid() != 0) GTEST_SKIP() << "only a privileged writer may set capabilities";
  // Version 2, effective; permitted: bind to low ports (10) and raw sockets (13).
  std::string capability;
  for (uint32_t v : {0x02000001u, (1u << 10) | (1u << 13), 0u, 0u, 0u})
    for (int i = 0; i < 4; ++i) capability += char((v >> (8 * i)) & 0xFF);
  const std::string trusted = pattern(40, 3);
  for (const bool secondName : {false, true}) {
    SCOPED_TRACE(secondName ? "a second name" : "one name");
    const std::string target = path(secondName ? "linked" : "single");
    std::ofstream(target, std::ios::binary) << pattern(5000, 1);
    ASSERT_EQ(::chmod(target.c_str(), 0755), 0);
    if (::setxattr(target.c_str(), "security.capability", capability.data(), capability.size(), 0) != 0)
      GTEST_SKIP() << "the scratch folder's file system or this writer keeps no capabilities: "
                   << std::strerror(errno);
    if (::setxattr(target.c_str(), "trusted.note", trusted.data(), trusted.size(), 0) != 0)
      GTEST_SKIP() << "the scratch folder's file system keeps no trusted attributes: "
                   << std::strerror(errno);
    if (secondName) {
      ASSERT_EQ(::link(target.c_str(), (target + ".link").c_str()), 0);
    }
    const std::string content = pattern(70000, 2);
    const int error = replaceWith(target, content);
    ASSERT_EQ(error, 0) << std::strerror(error);
    EXPECT_TRUE(contentsOf(target) == content) << "the new bytes not read back";
    EXPECT_EQ(attributeOf(target, "security.capability"), capability);
    EXPECT_EQ(attributeOf(target, "trusted.note"), trusted);
    EXPECT_EQ(modeOf(target), 0755u) << std::oct << modeOf(target);
  }
}

// Another owner's file on a full disk (a small file system of its own, sticky as the
// system's temporary folder is): the new content fits as the temporary file but not again
// in the old file, so the write fails by its reason (no space left) before the old
// content is touched, which stays whole, with its owner; the temporary file goes. Commits
// again after such a failure write in place too.
TEST_F(ReplacingFileAccess, AFullDiskFailsBeforeTheOldContentIsTouched) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small file system takes a privileged test";
  std::string why;
  if (!openToTheWriter(m_scratch.path(), why)) GTEST_SKIP() << why;
  const std::string disk = path("disk");
  ASSERT_EQ(::mkdir(disk.c_str(), 0755), 0);
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    test::restoreDefaultSignals();
    ::close(report[0]);
    // The mount lives in a namespace of the child's own and goes with it.
    auto say = [&](const std::string& text) {
      const ssize_t ignored = ::write(report[1], text.data(), text.size());
      (void)ignored;
      ::_exit(0);
    };
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("zuntest", disk.c_str(), "tmpfs", 0, "size=1m,mode=1777") != 0)
      say(std::string("skip: no small file system could be mounted: ") + std::strerror(errno));
    const std::string target = disk + "/f.wav";
    const std::string old = pattern(64 << 10, 1);
    std::ofstream(target, std::ios::binary) << old;
    if (contentsOf(target) != old || ::chown(target.c_str(), kOwner, kGroup) != 0 ||
        ::chmod(target.c_str(), 0664) != 0)
      say("the old file could not be made");
    const int error = asGroupMember([&] { return replaceWith(target, pattern(600 << 10, 2)); });
    std::string failures;
    if (error != ENOSPC)
      failures += std::string("the write ended with ") +
                  (error > 0 ? std::strerror(error) : error == 0 ? "success" : "a failed child") +
                  ", not \"" + std::strerror(ENOSPC) + "\"; ";
    if (contentsOf(target) != old) failures += "the old content changed; ";
    struct stat st {};
    if (::stat(target.c_str(), &st) != 0 || st.st_uid != kOwner || st.st_gid != kGroup)
      failures += "the owner changed; ";
    if (namesIn(disk) != std::vector<std::string>{"f.wav"}) failures += "a temporary file was left; ";
    // Committed again after the failure, the write stays in place, never a rename over
    // the other owner's file: it fails while the space is short, and writes the file whole
    // once a file of the writer's beside it is gone.
    const std::string filler = disk + "/filler", content = pattern(300 << 10, 3);
    std::ofstream(filler, std::ios::binary) << pattern(560 << 10, 4);
    if (::chown(filler.c_str(), kWriter, kWriter) != 0) say("the writer's file could not be made");
    const int retried = asGroupMember([&] {
      CReplacingFile file(target.c_str(), 0666);
      int e = file.open();
      if (!e) e = file.writeAll(content.data(), content.size());
      if (e) return 100;
      for (int attempt = 0; attempt < 2; ++attempt) {
        if (file.commit() != ENOSPC) return 101 + attempt;
        if (contentsOf(target) != old) return 103;
      }
      if (::unlink(filler.c_str()) != 0) return 104;
      return file.commit();
    });
    const char* const retries[] = {"the write failed", "the first commit did not fail",
                                   "the second commit did not fail",
                                   "the old content changed on a commit", "the file beside it stayed"};
    if (retried != 0)
      failures += retried >= 100 && retried <= 104 ? std::string(retries[retried - 100]) + "; "
                  : "the last commit ended with " + std::string(retried > 0 ? std::strerror(retried) : "a failed child") + "; ";
    if (contentsOf(target) != content) failures += "the new content was not written; ";
    if (::stat(target.c_str(), &st) != 0 || st.st_uid != kOwner || st.st_gid != kGroup)
      failures += "the owner changed on a later commit; ";
    if (namesIn(disk) != std::vector<std::string>{"f.wav"}) failures += "a file was left beside it; ";
    say(failures);
  }
  ::close(report[1]);
  std::string message;
  EXPECT_TRUE(test::readPipe("the end of the full disk child's report", report[0], message));
  ::close(report[0]);
  int status = 0;
  ASSERT_TRUE(test::waitForChild("the end of the full disk child", pid, status));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  if (message.rfind("skip: ", 0) == 0) GTEST_SKIP() << message.substr(6);
  EXPECT_EQ(message, "");
}

// Armed by the test below: the file size limit a write in place meets once its space is
// reserved (step 1), so its first commit fails part written.
bool g_limitNextCommit = false;

// A file with a second name, its set-user-id bit and (for root) a capability on it, whose
// first commit in place fails after the space is reserved and part of the bytes is written
// (a file size limit), which clears both; committed again, it is whole and both are back
// as they were when the file was opened. By its owner and by root.
TEST_F(ReplacingFileAccess, ACommitTriedAgainKeepsSetIdBitsAndCapabilities) {
  if (::geteuid() != 0) GTEST_SKIP() << "acting as another user takes a privileged test";
  std::string why;
  if (!openToTheWriter(m_scratch.path(), why)) GTEST_SKIP() << why;
  const std::string folder = path("retried");
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  ASSERT_EQ(::chown(folder.c_str(), 0, kGroup), 0);
  ASSERT_EQ(::chmod(folder.c_str(), 02775), 0);
  // Version 2, effective; permitted: bind to low ports (10).
  std::string capability;
  for (uint32_t v : {0x02000001u, 1u << 10, 0u, 0u, 0u})
    for (int i = 0; i < 4; ++i) capability += char((v >> (8 * i)) & 0xFF);
  CReplacingFile::s_inPlaceStep = [](int step) {
    if (step != 1 || !g_limitNextCommit) return;
    g_limitNextCommit = false;
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = 4096;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  };
  for (const uid_t writer : {kWriter, uid_t(0)}) {
    SCOPED_TRACE(writer ? "by its owner" : "by root");
    const std::string target = folder + (writer ? "/owner" : "/root");
    std::ofstream(target, std::ios::binary) << pattern(5000, 1);
    ASSERT_EQ(::chown(target.c_str(), writer, kGroup), 0);
    ASSERT_EQ(::chmod(target.c_str(), 04755), 0);
    ASSERT_EQ(::link(target.c_str(), (target + ".link").c_str()), 0);
    const bool capable =
        writer == 0 &&
        ::setxattr(target.c_str(), "security.capability", capability.data(), capability.size(), 0) == 0;
    const std::string content = pattern(150000, 2);
    // 1: the first commit did not fail; 2: the file was whole after it; else the second
    // commit's error.
    const int error = asWriter(writer, [&] {
      struct sigaction ignore {}, saved {};
      ignore.sa_handler = SIG_IGN;
      ::sigaction(SIGXFSZ, &ignore, &saved);
      rlimit before{};
      ::getrlimit(RLIMIT_FSIZE, &before);
      CReplacingFile file(target.c_str(), 0666);
      int e = file.open();
      if (!e) e = file.writeAll(content.data(), content.size());
      g_limitNextCommit = true;
      const int first = e ? e : file.commit();
      ::setrlimit(RLIMIT_FSIZE, &before);
      g_limitNextCommit = false;
      if (first != EFBIG) e = first ? first : 1;
      else if (contentsOf(target) == content) e = 2;
      if (!e) e = file.commit();
      ::sigaction(SIGXFSZ, &saved, nullptr);
      return e;
    });
    ASSERT_NE(error, 1) << "the first commit did not fail";
    ASSERT_NE(error, 2) << "the first commit wrote the file whole";
    ASSERT_EQ(error, 0) << (error > 0 ? std::strerror(error) : "the child failed");
    EXPECT_TRUE(contentsOf(target) == content) << "the new bytes not read back";
    EXPECT_TRUE(contentsOf(target + ".link") == content) << "the second name reads other bytes";
    EXPECT_EQ(modeOf(target), 04755u) << std::oct << modeOf(target);
    if (capable) {
      EXPECT_EQ(attributeOf(target, "security.capability"), capability);
    }
  }
  CReplacingFile::s_inPlaceStep = nullptr;
}

}  // namespace
}  // namespace zun
