// Replacing writes: the temporary file is the owner's alone until it gets its final mode,
// a backslash is part of a name, a folder moved during the write keeps no temporary file,
// a path as long as a plain write takes is replaced too, and in a folder with a default
// access control list a replaced file keeps exactly its own access and a new one gets
// what a plain create gives.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "CFileStream.h"
#include "CReplacingFile.h"
#include "CString.h"
#include "support/FileAccess.h"
#include "support/StreamFixtures.h"

namespace zun {
namespace {

using test::aclBytes;
using test::aclOf;
using test::contentsOf;
using test::kAccessList;
using test::modeOf;
using test::namesIn;
using test::takeMessage;

// The umask of the test, put back when it ends.
struct SUmask {
  explicit SUmask(mode_t mask) : old(::umask(mask)) {}
  ~SUmask() { ::umask(old); }
  mode_t old;
};

class ReplacingFiles : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(m_scratch.made()); }
  void TearDown() override {
    CReplacingFile::s_madeTemp = nullptr;
    s_before = nullptr;
  }
  std::string path(const std::string& leaf) const { return m_scratch.file(leaf); }

  // The stream writer's hook runs s_before (when set) before the rename.
  static bool (*s_before)(const CString& temp, const CString& path);
  static bool beforeReplace(const CString& temp, const CString& path) {
    return !s_before || s_before(temp, path);
  }
  static CError* replace(const std::string& path, const char* payload) {
    CByteBuffer bytes;
    bytes.resize(uint32_t(std::strlen(payload)));
    std::memcpy(bytes.data(), payload, bytes.size());
    return CFileWriter::replaceCompressedFile(CString(path.c_str()), bytes, 0x73727061,
                                              beforeReplace);
  }

  test::CScratchFolder m_scratch{"zunreplacing-"};
};

bool (*ReplacingFiles::s_before)(const CString&, const CString&) = nullptr;

// Whatever the umask and the mode of the file replaced, the temporary file has no bits
// for group or others when it is made; its final mode is set afterwards (the replaced
// file's, or the asked mode less the umask for a new file).
TEST_F(ReplacingFiles, TheTemporaryFileIsTheOwnersAloneWhenMade) {
  struct Case {
    mode_t umask;
    mode_t oldMode;  // 0: no old file
    uint32_t createMode;
    mode_t finalMode;
  };
  const Case cases[] = {
      {0, 0600, 0666, 0600},   {022, 0600, 0666, 0600}, {0, 0640, 0666, 0640},
      {0, 0, 0666, 0666},      {022, 0, 0666, 0644},    {027, 0, 0644, 0640},
      {0, 0444, 0666, 0444},
  };
  static std::vector<mode_t> s_made;
  CReplacingFile::s_madeTemp = [](int fd) {
    struct stat st {};
    ASSERT_EQ(::fstat(fd, &st), 0);
    s_made.push_back(st.st_mode & 07777);
  };
  int n = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << std::oct << "umask " << k.umask << ", old " << k.oldMode);
    // A read-only file is replaced only by a privileged writer, as a plain write opens it.
    if ((k.oldMode & 0200) == 0 && k.oldMode && ::geteuid() != 0) continue;
    const SUmask mask(k.umask);
    const std::string target = path("f" + std::to_string(n++));
    if (k.oldMode) {
      std::ofstream(target) << "old";
      ASSERT_EQ(::chmod(target.c_str(), k.oldMode), 0);
    }
    s_made.clear();
    CReplacingFile file(target.c_str(), k.createMode);
    ASSERT_EQ(file.open(), 0);
    ASSERT_EQ(s_made.size(), 1u);
    EXPECT_EQ(s_made[0] & 077, 0u);
    ASSERT_EQ(file.writeAll("new", 3), 0);
    ASSERT_EQ(file.commit(), 0);
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, k.finalMode);
    EXPECT_EQ(contentsOf(target), "new");
  }
}

// A backslash is a character of a name, as the system reads it: "my\preset.aprs" is one
// file beside a folder "my", which stays empty.
TEST_F(ReplacingFiles, ABackslashStaysInTheName) {
  ASSERT_EQ(::mkdir(path("my").c_str(), 0700), 0);
  ASSERT_EQ(takeMessage(replace(path("my\\preset.aprs"), "preset")), "");
  EXPECT_EQ(namesIn(m_scratch.path()), (std::vector<std::string>{"my", "my\\preset.aprs"}));
  EXPECT_TRUE(namesIn(path("my")).empty());
}

// The folder is moved (renamed) while the write is under way: a write given up leaves no
// temporary file in it, wherever it now is; a write completed replaces the file there.
TEST_F(ReplacingFiles, AFolderMovedDuringTheWriteKeepsNoTemporaryFile) {
  static std::string s_from, s_to, s_temp;
  static bool s_complete;
  s_from = path("a");
  s_to = path("b");
  s_before = [](const CString& temp, const CString&) {
    s_temp = test::str(temp);
    return std::rename(s_from.c_str(), s_to.c_str()) == 0 && s_complete;
  };
  for (bool complete : {false, true}) {
    SCOPED_TRACE(complete ? "completed" : "given up");
    s_complete = complete;
    ASSERT_EQ(::mkdir(s_from.c_str(), 0700), 0);
    std::ofstream(s_from + "/x.aprs") << "old";
    const std::string message = takeMessage(replace(s_from + "/x.aprs", "new"));
    EXPECT_EQ(message.empty(), complete) << message;
    EXPECT_NE(s_temp.find("/a/x.aprs.part"), std::string::npos) << s_temp;
    EXPECT_FALSE(std::filesystem::exists(s_from));
    EXPECT_EQ(namesIn(s_to), std::vector<std::string>{"x.aprs"});
    if (complete) {
      EXPECT_NE(contentsOf(s_to + "/x.aprs"), "old");
    } else {
      EXPECT_EQ(contentsOf(s_to + "/x.aprs"), "old");
    }
    std::filesystem::remove_all(s_to);
  }
}

constexpr uint32_t kNobody = 65534;

// In a folder whose default access control list grants user nobody read and write: a file
// replaced keeps exactly the mode and list it had (none when its own was removed, whatever
// the folder would give a new file; its own named user's entry when it has one), and a
// new file gets what a plain create gives beside it, the umask playing no part.
TEST_F(ReplacingFiles, AFolderDefaultAccessListReachesOnlyNewFiles) {
  const std::string folder = path("shared");
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  const std::string folderDefault = aclBytes(
      {{0x01, 7, ~0u}, {0x02, 6, kNobody}, {0x04, 5, ~0u}, {0x10, 7, ~0u}, {0x20, 5, ~0u}});
  if (::setxattr(folder.c_str(), "system.posix_acl_default", folderDefault.data(),
                 folderDefault.size(), 0) != 0) {
    ASSERT_TRUE(errno == ENOTSUP || errno == EOPNOTSUPP) << std::strerror(errno);
    GTEST_SKIP() << "the scratch folder's file system keeps no access control lists";
  }
  const SUmask mask(022);
  // What a plain create gives a file in the folder.
  const std::string plain = folder + "/plain";
  const int fd = ::open(plain.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
  ASSERT_GE(fd, 0);
  ::close(fd);
  ASSERT_NE(aclOf(plain), "");
  const std::string ownAcl =
      aclBytes({{0x01, 6, ~0u}, {0x02, 4, 12345}, {0x04, 4, ~0u}, {0x10, 4, ~0u}, {0x20, 0, ~0u}});
  struct Case {
    const char* name;
    mode_t oldMode;  // 0: no old file
    std::string oldAcl;  // set on the old file; empty: its list removed
    mode_t mode;
    std::string acl;
  };
  const Case cases[] = {
      {"list removed", 0640, "", 0640, ""},
      {"own named user", 0640, ownAcl, 0640, ownAcl},
      {"private", 0600, "", 0600, ""},
      {"new", 0, "", modeOf(plain), aclOf(plain)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const std::string target = folder + "/" + k.name;
    if (k.oldMode) {
      std::ofstream(target) << "old";
      // The list the folder gave it goes, as "setfacl -b" takes it away.
      ASSERT_EQ(::removexattr(target.c_str(), kAccessList), 0);
      ASSERT_EQ(::chmod(target.c_str(), k.oldMode), 0);
      if (!k.oldAcl.empty()) {
        ASSERT_EQ(::setxattr(target.c_str(), kAccessList, k.oldAcl.data(), k.oldAcl.size(), 0), 0);
      }
    }
    CReplacingFile file(target.c_str(), 0666);
    ASSERT_EQ(file.open(), 0);
    ASSERT_EQ(file.writeAll("new", 3), 0);
    ASSERT_EQ(file.commit(), 0);
    EXPECT_EQ(contentsOf(target), "new");
    EXPECT_EQ(modeOf(target), k.mode) << std::oct << modeOf(target);
    EXPECT_EQ(aclOf(target), k.acl);
  }
}

// A path a plain write takes (4,091 bytes here, of PATH_MAX 4,096 with its end) is
// replaced too: the temporary name is cut so its whole path still fits, for writers that
// take it by name.
TEST_F(ReplacingFiles, APathAsLongAsAPlainWriteTakesIsReplaced) {
  constexpr size_t kLength = 4091;
  static_assert(kLength < PATH_MAX);
  std::string folder = m_scratch.path();
  const std::string level(200, 'd');
  while (folder.size() + 1 + level.size() + 1 + 40 < kLength) {
    folder += "/" + level;
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0) << folder.size();
  }
  const std::string target = folder + "/" + std::string(kLength - folder.size() - 6, 'n') + ".aprs";
  ASSERT_EQ(target.size(), kLength);
  {
    CFileWriter plain;
    ASSERT_EQ(takeMessage(plain.open(CString(target.c_str()), false)), "");
    ASSERT_EQ(takeMessage(plain.close()), "");
  }
  static std::string s_temp;
  s_before = [](const CString& temp, const CString&) {
    s_temp = test::str(temp);
    return ::access(s_temp.c_str(), F_OK) == 0;
  };
  ASSERT_EQ(takeMessage(replace(target, "long")), "");
  EXPECT_LT(s_temp.size(), size_t(PATH_MAX));
  EXPECT_EQ(s_temp.compare(0, folder.size() + 1, folder + "/"), 0) << s_temp;
  const std::vector<std::string> names = namesIn(folder);
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(folder + "/" + names[0], target);
  EXPECT_GT(contentsOf(target).size(), 0u);
}

}  // namespace
}  // namespace zun
