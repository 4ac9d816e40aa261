// Paths, folders and files of CSystem: extensions, path normalising and cleaning, folder
// creation, file listing with masks, file times and the UUID reader.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <cstring>
#include <fstream>
#include <string>

#include "CSystem.h"
#include "support/SystemTestSupport.h"

using namespace zun;
using zun::test::CScratchFolder;
using zuntest::utf8;

namespace {

void touch(const std::string& path) {
  std::ofstream(path) << "x";
}

bool isDir(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Runs a block with the working folder set to dir.
class ScopedCwd {
public:
  explicit ScopedCwd(const std::string& dir) {
    char buffer[4096];
    if (::getcwd(buffer, sizeof buffer)) m_old = buffer;
    m_ok = ::chdir(dir.c_str()) == 0;
  }
  ~ScopedCwd() {
    if (!m_old.empty() && ::chdir(m_old.c_str()) != 0) std::abort();
  }
  bool ok() const { return m_ok; }

private:
  std::string m_old;
  bool m_ok = false;
};

}  // namespace

TEST(SystemPaths, FileExtensionIsLowerCasedTextAfterLastDotOfLastComponent) {
  const struct {
    const char* name;
    const char* ext;
  } cases[] = {
      {"Preset.CPF", "cpf"},     {"archive.tar.gz", "gz"}, {"noext", ""},
      {"dir.old/file", ""},      {"dir.old\\file", ""},    {"dir.old/file.Cbf", "cbf"},
      {"trailingdot.", ""},      {".hidden", "hidden"},    {"", ""},
      {"/a.b/c.d/e.TXT", "txt"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(utf8(CSystem::getFileExt(CString(c.name))), c.ext) << c.name;
}

TEST(SystemPaths, NormalizePathDropsDotAndDotDotComponents) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"", ""},
      {"/a/b/c", "/a/b/c"},
      {"/a/./b/./c", "/a/b/c"},
      {"/a/b/../c", "/a/c"},
      {"/a/b/c/../../d", "/a/d"},
      {"\\a\\b\\..\\c", "/a/c"},
      {"/a/././b", "/a/b"},
      // A "/../" at the very start has nothing before it to drop: the "/.." goes.
      {"/../x", "/x"},
      {"/../../x/y", "/x/y"},
      {"/a/../../x", "/x"},
  };
  for (const auto& c : cases) EXPECT_EQ(utf8(CSystem::normalizePath(CString(c.in))), c.out) << c.in;
}

TEST(SystemPaths, NormalizePathTakesRelativePathFromWorkingFolder) {
  CScratchFolder dir;
  ASSERT_FALSE(dir.path().empty());
  ScopedCwd cwd(dir.path());
  ASSERT_TRUE(cwd.ok());
  const std::string here = utf8(CSystem::getCurrentFolder());
  ASSERT_FALSE(here.empty());
  EXPECT_EQ(here.back(), '/');
  EXPECT_EQ(utf8(CSystem::normalizePath(CString("x/../y/./z"))), here + "y/z");
}

TEST(SystemPaths, CleanFolderPath) {
  const struct {
    const char* in;
    bool trailing;
    const char* out;
  } cases[] = {
      {"", false, "/"},
      {"a/b", false, "/a/b"},
      {"a/b", true, "/a/b/"},
      {"  /a//b\\\\c ", false, "/a/b/c "},
      {" a b/c d", false, "/ab/c d"},
      {"C:", false, "C:/"},
      {"C:x", true, "C:/x/"},
      {"C:\\x\\", false, "C:/x/"},
      {"/a/", true, "/a/"},
  };
  for (const auto& c : cases) {
    CString p(c.in);
    CSystem::cleanFolderPath(p, c.trailing);
    EXPECT_EQ(utf8(p), c.out) << '"' << c.in << '"';
  }
}

TEST(SystemPaths, SystemPathIsUtf8WithForwardSlashesAndTerminator) {
  const uint32_t wide[] = {'a', '\\', 0xE9, '/', 'b', 0};
  const CByteBuffer b = CSystem::toSystemPath(CString(wide));
  ASSERT_EQ(b.size(), 7u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data())), "a/\xC3\xA9/b");
  EXPECT_EQ(b.data()[6], 0);
}

TEST(SystemFolders, EmptyPathExistsButCannotBeCreated) {
  EXPECT_TRUE(CSystem::folderExists(CString()));
  EXPECT_TRUE(CSystem::fileExists(CString()));
  EXPECT_FALSE(CSystem::createFolders(CString()));
}

TEST(SystemFolders, CreateFoldersMakesEveryMissingLevelAndKeepsExisting) {
  CScratchFolder dir;
  ASSERT_FALSE(dir.path().empty());
  const std::string deep = dir.path() + "/a/b\\c";
  EXPECT_FALSE(CSystem::folderExists(CString(deep.c_str())));
  EXPECT_TRUE(CSystem::createFolders(CString(deep.c_str())));
  EXPECT_TRUE(isDir(dir.path() + "/a/b/c"));
  EXPECT_TRUE(CSystem::folderExists(CString(deep.c_str())));
  // A file inside stays where it is when the path is created again.
  touch(dir.path() + "/a/b/c/keep");
  EXPECT_TRUE(CSystem::createFolders(CString((dir.path() + "/a/b/c/").c_str())));
  EXPECT_TRUE(CSystem::fileExists(CString((dir.path() + "/a/b/c/keep").c_str())));
}

TEST(SystemFolders, CreateFoldersStopsAtFirstFolderThatCannotBeMade) {
  CScratchFolder dir;
  ASSERT_FALSE(dir.path().empty());
  // A regular file where a folder should be: nothing can be made inside it.
  touch(dir.path() + "/file");
  EXPECT_FALSE(CSystem::createFolders(CString((dir.path() + "/file/y/z").c_str())));
  EXPECT_FALSE(isDir(dir.path() + "/file/y"));
  // A name the file system refuses: the folders before it stay, nothing below it is made.
  const std::string tooLong(300, 'n');
  EXPECT_FALSE(
      CSystem::createFolders(CString((dir.path() + "/made/" + tooLong + "/below").c_str())));
  EXPECT_TRUE(isDir(dir.path() + "/made"));
  EXPECT_FALSE(isDir(dir.path() + "/made/" + tooLong));
}

TEST(SystemFolders, CreateFoldersTreatsDriveNameAsFolderWithSlash) {
  CScratchFolder dir;
  ASSERT_FALSE(dir.path().empty());
  ScopedCwd cwd(dir.path());
  ASSERT_TRUE(cwd.ok());
  EXPECT_TRUE(CSystem::createFolders(CString("X:\\a")));
  EXPECT_TRUE(isDir(dir.path() + "/X:"));
  EXPECT_TRUE(isDir(dir.path() + "/X:/a"));
}

TEST(SystemFiles, CollectFilesOfMissingFolderReturnsFolderError) {
  CScratchFolder dir;
  ASSERT_FALSE(dir.path().empty());
  CMap<CString, CFileEntry> out;
  const std::string missing = dir.path() + "/missing";
  CError* err = CSystem::collectFiles(CString(missing.c_str()), false, false, out, CStringList(),
                                      CStringList());
  ASSERT_NE(err, nullptr);
  ASSERT_EQ(err->lines().count(), 2);
  EXPECT_EQ(utf8(err->lines().at(0)), "Folder '" + missing + "/' cannot be opened");
  EXPECT_EQ(utf8(err->lines().at(1)), "Sources/Core/CSystem( 817 )");
  EXPECT_EQ(out.count(), 0);
  CError::free(err);
}

TEST(SystemFiles, CollectFilesListsByFullPathWithMasksAndSubfolders) {
  CScratchFolder dir;
  ASSERT_FALSE(dir.path().empty());
  const std::string d = dir.path();
  ASSERT_TRUE(CSystem::createFolders(CString((d + "/sub/deeper").c_str())));
  ASSERT_TRUE(CSystem::createFolders(CString((d + "/.hiddendir").c_str())));
  touch(d + "/A.CPF");
  touch(d + "/b.cpf");
  touch(d + "/skip.cpf");
  touch(d + "/note.txt");
  touch(d + "/.hidden.cpf");
  touch(d + "/.hiddendir/h.cpf");
  touch(d + "/sub/c.cpf");
  touch(d + "/sub/deeper/d.cpf");

  CStringList include;
  include.add(CString("*.cpf"));
  CStringList exclude;
  exclude.add(CString("skip*"));

  // Flat: only the files of the folder itself; the mask sees the lower-cased name.
  CMap<CString, CFileEntry> flat;
  ASSERT_EQ(CSystem::collectFiles(CString(d.c_str()), false, true, flat, include, exclude),
            nullptr);
  std::vector<std::string> names;
  for (auto& e : flat) names.push_back(utf8(e.key).substr(d.size()) + "|" + utf8(e.value.name));
  EXPECT_EQ(names, (std::vector<std::string>{"/A.CPF|A.CPF", "/b.cpf|b.cpf"}));

  // Recursive with folders: ordered by full path ('/' after '.', before letters).
  CMap<CString, CFileEntry> all;
  ASSERT_EQ(CSystem::collectFiles(CString((d + "/").c_str()), true, true, all, include, exclude),
            nullptr);
  names.clear();
  for (auto& e : all)
    names.push_back(utf8(e.key).substr(d.size()) + (e.value.isFolder ? " D" : " F"));
  EXPECT_EQ(names, (std::vector<std::string>{"/A.CPF F", "/b.cpf F", "/sub D", "/sub/c.cpf F",
                                             "/sub/deeper D", "/sub/deeper/d.cpf F"}));

  // Recursive without folders, no masks: every visible file.
  CMap<CString, CFileEntry> files;
  ASSERT_EQ(
      CSystem::collectFiles(CString(d.c_str()), true, false, files, CStringList(), CStringList()),
      nullptr);
  EXPECT_EQ(files.count(), 6);
  for (auto& e : files) EXPECT_EQ(e.value.isFolder, 0);
}

TEST(SystemFiles, MatchFileMasksExcludeWinsOverInclude) {
  CStringList include, exclude;
  EXPECT_TRUE(CSystem::matchFileMasks(CString("Any.Thing"), include, exclude));
  include.add(CString("*.cpf"));
  include.add(CString("*.cbf"));
  EXPECT_TRUE(CSystem::matchFileMasks(CString("Bank.CBF"), include, exclude));
  EXPECT_FALSE(CSystem::matchFileMasks(CString("Bank.txt"), include, exclude));
  exclude.add(CString("bank*"));
  EXPECT_FALSE(CSystem::matchFileMasks(CString("Bank.CBF"), include, exclude));
  EXPECT_TRUE(CSystem::matchFileMasks(CString("Other.cbf"), include, exclude));
}

TEST(SystemFiles, TimesRemoveAndRename) {
  CScratchFolder dir;
  ASSERT_FALSE(dir.path().empty());
  const std::string a = dir.path() + "/a", b = dir.path() + "/b";
  touch(a);
  touch(b);
  // Set the times by hand: a is older than b.
  struct timespec times[2] = {{1000, 0}, {1000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, a.c_str(), times, 0), 0);
  times[0].tv_sec = times[1].tv_sec = 2000;
  ASSERT_EQ(::utimensat(AT_FDCWD, b.c_str(), times, 0), 0);

  int64_t seconds = -1;
  EXPECT_TRUE(CSystem::getFileTime(CString(a.c_str()), seconds));
  EXPECT_EQ(seconds, 1000);
  seconds = -1;
  EXPECT_FALSE(CSystem::getFileTime(CString((dir.path() + "/none").c_str()), seconds));
  EXPECT_EQ(seconds, -1);
  EXPECT_TRUE(CSystem::isOlder(CString(a.c_str()), CString(b.c_str())));
  EXPECT_FALSE(CSystem::isOlder(CString(b.c_str()), CString(a.c_str())));
  EXPECT_TRUE(CSystem::isOlder(CString(a.c_str()), CString((dir.path() + "/none").c_str())));

  const std::string c = dir.path() + "/c";
  EXPECT_TRUE(CSystem::renameFile(CString(a.c_str()), CString(c.c_str())));
  EXPECT_FALSE(CSystem::fileExists(CString(a.c_str())));
  EXPECT_TRUE(CSystem::fileExists(CString(c.c_str())));
  EXPECT_TRUE(CSystem::removeFile(CString(c.c_str())));
  EXPECT_FALSE(CSystem::removeFile(CString(c.c_str())));

  // A folder with contents stays; an empty one goes.
  ASSERT_TRUE(CSystem::createFolders(CString((dir.path() + "/f").c_str())));
  touch(dir.path() + "/f/x");
  EXPECT_FALSE(CSystem::removeFolder(CString((dir.path() + "/f").c_str())));
  EXPECT_TRUE(CSystem::removeFile(CString((dir.path() + "/f/x").c_str())));
  EXPECT_TRUE(CSystem::removeFolder(CString((dir.path() + "/f").c_str())));
  EXPECT_FALSE(CSystem::folderExists(CString((dir.path() + "/f").c_str())));
}

TEST(SystemText, ParseUUID) {
  uint8_t out[16];
  ASSERT_TRUE(CSystem::parseUUID(CString("0123abcd-EF01-2345-6789-abcdefABCDEF"), out));
  const uint8_t expect[16] = {0x01, 0x23, 0xAB, 0xCD, 0xEF, 0x01, 0x23, 0x45,
                              0x67, 0x89, 0xAB, 0xCD, 0xEF, 0xAB, 0xCD, 0xEF};
  EXPECT_EQ(std::memcmp(out, expect, 16), 0);
  // The separator positions are not examined.
  EXPECT_TRUE(CSystem::parseUUID(CString("0123abcdXEF01X2345X6789Xabcdefabcdef"), out));
  // Too short: all bytes cleared.
  EXPECT_FALSE(CSystem::parseUUID(CString("0123abcd-EF01-2345-6789-abcdefabcde"), out));
  for (uint8_t b : out) EXPECT_EQ(b, 0);
  // A bad digit stops the parse; the bytes before it stay.
  EXPECT_FALSE(CSystem::parseUUID(CString("0123zbcd-EF01-2345-6789-abcdefabcdef"), out));
  EXPECT_EQ(out[0], 0x01);
  EXPECT_EQ(out[1], 0x23);
  EXPECT_EQ(out[2], 0x00);
}
