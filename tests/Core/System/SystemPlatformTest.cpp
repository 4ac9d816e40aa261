// CSystem's platform side: the Preferences folders and the bundle paths (both steered
// by environment variables here), platform strings, and the fatal-error report.

#include <gtest/gtest.h>

#include <vector>

#include <string>

#include "CFString.h"
#include "CSystem.h"
#include "support/SystemTestSupport.h"

using namespace zun;
using zuntest::CaptureConsole;
using zuntest::ScopedEnv;
using zuntest::utf8;

TEST(SystemPrefs, UserPrefsFolderFollowsOverrideThenXdgThenHome) {
  {
    ScopedEnv lib("ZUN_USER_LIBRARY_DIR", "/tmp/zun-lib/");
    ScopedEnv xdg("XDG_CONFIG_HOME", "/tmp/xdg");
    EXPECT_EQ(utf8(CSystem::getUserPrefsFolder()), "/tmp/zun-lib/Preferences/");
  }
  {
    // A relative value is not a usable folder and is passed over.
    ScopedEnv lib("ZUN_USER_LIBRARY_DIR", "relative/lib");
    ScopedEnv xdg("XDG_CONFIG_HOME", "/tmp/xdg");
    EXPECT_EQ(utf8(CSystem::getUserPrefsFolder()), "/tmp/xdg/Preferences/");
  }
  {
    ScopedEnv lib("ZUN_USER_LIBRARY_DIR", nullptr);
    ScopedEnv xdg("XDG_CONFIG_HOME", "");
    ScopedEnv home("HOME", "/home/someone");
    EXPECT_EQ(utf8(CSystem::getUserPrefsFolder()), "/home/someone/.config/Preferences/");
  }
  {
    ScopedEnv lib("ZUN_USER_LIBRARY_DIR", nullptr);
    ScopedEnv xdg("XDG_CONFIG_HOME", nullptr);
    ScopedEnv home("HOME", nullptr);
    EXPECT_EQ(utf8(CSystem::getUserPrefsFolder()), "");
  }
}

TEST(SystemPrefs, LocalPrefsFolderFollowsOverrideThenXdgDirs) {
  {
    ScopedEnv lib("ZUN_LOCAL_LIBRARY_DIR", "/opt/zun");
    EXPECT_EQ(utf8(CSystem::getLocalPrefsFolder()), "/opt/zun/Preferences/");
  }
  {
    ScopedEnv lib("ZUN_LOCAL_LIBRARY_DIR", nullptr);
    ScopedEnv dirs("XDG_CONFIG_DIRS", "rel:/etc/first:/etc/second");
    EXPECT_EQ(utf8(CSystem::getLocalPrefsFolder()), "/etc/first/Preferences/");
  }
  {
    ScopedEnv lib("ZUN_LOCAL_LIBRARY_DIR", nullptr);
    ScopedEnv dirs("XDG_CONFIG_DIRS", nullptr);
    EXPECT_EQ(utf8(CSystem::getLocalPrefsFolder()), "/etc/xdg/Preferences/");
  }
}

TEST(SystemBundle, InitFillsBundlePathAndFolderOnlyWithIdentifier) {
  CSystem::releasePaths();
  ScopedEnv bundle("ZUN_BUNDLE_PATH", "/tmp/zun-bundles/Surgewinder.so");
  CSystem::init(CString());
  EXPECT_TRUE(CSystem::bundlePath.isEmpty());
  EXPECT_TRUE(CSystem::bundleFolder.isEmpty());

  CSystem::init(CString("com.tembrik.audiounit.Surgewinder"));
  EXPECT_EQ(utf8(CSystem::bundlePath), "/tmp/zun-bundles/Surgewinder.so");
  EXPECT_EQ(utf8(CSystem::bundleFolder), "/tmp/zun-bundles/");

  // The folder is set only while it is empty.
  {
    ScopedEnv other("ZUN_BUNDLE_PATH", "/elsewhere/Other.so");
    CSystem::init(CString("com.tembrik.audiounit.Surgewinder"));
  }
  EXPECT_EQ(utf8(CSystem::bundlePath), "/elsewhere/Other.so");
  EXPECT_EQ(utf8(CSystem::bundleFolder), "/tmp/zun-bundles/");
  CSystem::releasePaths();
  EXPECT_TRUE(CSystem::bundlePath.isEmpty());
  EXPECT_TRUE(CSystem::bundleFolder.isEmpty());
}

TEST(SystemBundle, WithoutOverrideBundleIsTheLoadedModule) {
  CSystem::releasePaths();
  ScopedEnv bundle("ZUN_BUNDLE_PATH", "not/absolute");
  CSystem::init(CString("com.tembrik.audiounit.Surgewinder"));
#ifdef ZUN_FRAMEWORK_MODULE
  // The framework is linked as a shared library, which is then the module.
  const char* self = ZUN_FRAMEWORK_MODULE;
#else
  // The framework is linked statically, so the module is the test program itself.
  char self[4096];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(n, 0);
  self[n] = 0;
#endif
  EXPECT_EQ(utf8(CSystem::bundlePath), std::string(self));
  const std::string folder = utf8(CSystem::bundleFolder);
  EXPECT_EQ(folder, std::string(self).substr(0, std::string(self).rfind('/') + 1));
  CSystem::releasePaths();
}

TEST(SystemStrings, FromCFStringKeepsAsciiNarrowAndGivesUtf16UnitsWide) {
  EXPECT_TRUE(CSystem::fromCFString(nullptr).isEmpty());

  CFStringRef ascii = CFStringCreateWithCString(nullptr, "Plain text", kCFStringEncodingASCII);
  const CString a = CSystem::fromCFString(ascii);
  CFRelease(ascii);
  EXPECT_FALSE(a.isWide());
  EXPECT_EQ(utf8(a), "Plain text");

  // A long ASCII text goes through the pool buffer path as well.
  const std::string longText(200, 'q');
  CFStringRef longAscii =
      CFStringCreateWithCString(nullptr, longText.c_str(), kCFStringEncodingASCII);
  const CString l = CSystem::fromCFString(longAscii);
  CFRelease(longAscii);
  EXPECT_FALSE(l.isWide());
  EXPECT_EQ(utf8(l), longText);

  const UniChar accent[] = {'c', 'a', 'f', 0xE9};
  CFStringRef e = CFStringCreateWithCharacters(nullptr, accent, 4);
  const CString ew = CSystem::fromCFString(e);
  CFRelease(e);
  EXPECT_TRUE(ew.isWide());
  ASSERT_EQ(ew.length(), 4);
  EXPECT_EQ(ew.at(3), 0xE9u);

  // U+1F600 is two UTF-16 units and comes back as its two surrogates.
  const UniChar astral[] = {'x', 0xD83D, 0xDE00};
  CFStringRef s = CFStringCreateWithCharacters(nullptr, astral, 3);
  const CString sw = CSystem::fromCFString(s);
  CFRelease(s);
  ASSERT_EQ(sw.length(), 3);
  EXPECT_EQ(sw.at(0), 'x');
  EXPECT_EQ(sw.at(1), 0xD83Du);
  EXPECT_EQ(sw.at(2), 0xDE00u);
}

TEST(SystemStrings, FromCFStringJoinedDecodesSurrogatePairs) {
  const struct {
    std::vector<UniChar> units;
    std::vector<uint32_t> points;
  } cases[] = {
      {{'x', 0xD83D, 0xDE00, 'y'}, {'x', 0x1F600, 'y'}},
      {{0xE9, 0xD834, 0xDD1E}, {0xE9, 0x1D11E}},
      // Lone halves cannot be a name's characters.
      {{'a', 0xD83D, 'b', 0xDE00}, {'a', '?', 'b', '?'}},
      {{}, {}},
  };
  for (const auto& c : cases) {
    CFStringRef s = CFStringCreateWithCharacters(nullptr, c.units.data(), CFIndex(c.units.size()));
    const CString joined = CSystem::fromCFStringJoined(s);
    CFRelease(s);
    std::vector<uint32_t> points;
    for (int32_t i = 0; i < joined.length(); ++i) points.push_back(joined.at(i));
    EXPECT_EQ(points, c.points);
  }
  EXPECT_TRUE(CSystem::fromCFStringJoined(nullptr).isEmpty());
}

TEST(SystemErrors, ShowErrorBoxLogsEveryLineAndConsumesRecord) {
  CaptureConsole console;
  CError* none = nullptr;
  CSystem::showErrorBox(none);
  EXPECT_TRUE(console.lines().empty());

  CError* err = CError::make(nullptr, CString("Sources/Core/Here"), 12, CString::empty(),
                             CString("@zunstr_Test_id Something failed: %1"), CString("disk"));
  err = CError::make(err, CString("Sources/Core/Caller"), 34, CString("ctx"), CString());
  CSystem::showErrorBox(err);
  EXPECT_EQ(err, nullptr);
  EXPECT_EQ(console.lines(),
            (std::vector<std::string>{"Something failed: disk", "Sources/Core/Here( 12 )",
                                      "Sources/Core/Caller( 34 ) // ctx"}));
}

TEST(SystemErrors, ErrorTextTakesAllLinesAndFrees) {
  CError* none = nullptr;
  EXPECT_TRUE(CSystem::errorText(none).isEmpty());
  CError* err = CError::make(nullptr, CString("P"), 1, CString::empty(), CString("@zunstr_X m"));
  EXPECT_EQ(utf8(CSystem::errorText(err)), "m\nP( 1 )\n");
  EXPECT_EQ(err, nullptr);
  CError* printed = CError::make(nullptr, CString("P"), 2, CString::empty(), CString("shown"));
  testing::internal::CaptureStdout();
  CSystem::printError(printed);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\nshown\nP( 2 )\n");
  EXPECT_EQ(printed, nullptr);
}
