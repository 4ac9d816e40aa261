// App-data stores: folders and prefixes, embedded defaults, the cache, listeners,
// portable mode, and writes that never lose the value stored before.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "CAppData.h"
#include "CFileStream.h"
#include "CSystem.h"
#include "support/AppTestSupport.h"
#include "../../support/ReadOnlyFolder.h"
#include "../../support/TaggedBlocks.h"

using namespace zun;
using namespace zuntest;
namespace fs = std::filesystem;

namespace {

CByteBuffer bytes(const std::string& s) {
  CByteBuffer b;
  b.resize(uint32_t(s.size()));
  if (!s.empty()) std::memcpy(b.data(), s.data(), s.size());
  return b;
}

std::string text(const CByteBuffer& b) {
  return std::string(reinterpret_cast<const char*>(b.data()), b.size());
}

struct Recorder {
  explicit Recorder() : listener(this) {}
  void onAppDataUpdate(const CAppDataUpdate& u) { seen.push_back(u); }
  CAppDataListener<Recorder> listener;
  std::vector<CAppDataUpdate> seen;
};

CAppDataLocal makeLocal() {
  return CAppDataLocal(CString("Tembrik"), CString("Audio Plug-Ins"), CString("Surgewinder"));
}

}  // namespace

TEST(AppData, StoresNameTheirFoldersSideFolderAndPrefixes) {
  CAppDataGlobal global(CString("Tembrik"));
  CAppDataGroup group(CString("Tembrik"), CString("Audio Plug-Ins"));
  CAppDataLocal local = makeLocal();
  struct Row {
    CAppData* store;
    const char* folder;
    const char* side;
    const char* prefix;
  } rows[] = {
      {&global, "Tembrik/", "", "AppDataGlobal_"},
      {&group, "Tembrik/Audio Plug-Ins/", "", "AppDataGroup_"},
      {&local, "Tembrik/Audio Plug-Ins/Surgewinder/", "Surgewinder/", "AppDataLocal_"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(utf8(r.store->folderPart()), r.folder);
    EXPECT_EQ(utf8(r.store->sideFolder()), r.side);
    EXPECT_EQ(utf8(r.store->resourcePrefix()), r.prefix);
  }
}

TEST(AppData, MissingItemsAndEmbeddedDefaults) {
  indexProductResources();
  PrefsScope scope;
  CAppDataLocal local = makeLocal();
  CByteBuffer out;
  local.read(CString("no-such-item"), out, kAppDataRaw, false);
  EXPECT_EQ(out.size(), 0u);
  EXPECT_EQ(utf8(CAppData::readString(&local, CString("no-such-item"), CString("dflt"))), "dflt");
  // The default shipped with the product.
  EXPECT_EQ(utf8(CAppData::readString(&local, CString("uicolor-name"), CString("x"))), "Gray");
  // A cached item asked for with another tag gives nothing, even on disk nothing changed.
  local.read(CString("uicolor-name"), out, kAppDataRaw, false);
  EXPECT_EQ(out.size(), 0u);
  // The global store has no such default: its prefix differs.
  CAppDataGlobal global(CString("Tembrik"));
  EXPECT_EQ(utf8(CAppData::readString(&global, CString("uicolor-name"), CString("x"))), "x");
}

TEST(AppData, DefaultsNeverComeFromTheWorkingFolder) {
  PrefsScope scope;
  // A file named like a default resource in the working folder must not be read.
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  ASSERT_EQ(chdir(scope.root().path().c_str()), 0);
  {
    CAppDataLocal writer = makeLocal();
    // Make a valid item file under the default's name in the working folder.
    ASSERT_TRUE(CAppData::writeString(&writer, CString("planted"), CString("evil"), nullptr));
    fs::copy_file(scope.prefs() + "Tembrik/Audio Plug-Ins/Surgewinder/planted",
                  scope.root().path() + "/AppDataLocal_planted2");
  }
  CAppDataLocal local = makeLocal();
  EXPECT_EQ(utf8(CAppData::readString(&local, CString("planted2"), CString("none"))), "none");
  ASSERT_EQ(chdir(old), 0);
}

TEST(AppData, WritePersistsAcrossStoresAndNotifiesListeners) {
  PrefsScope scope;
  int senderTag = 0;
  {
    CAppDataGlobal store(CString("Tembrik"));
    Recorder mine, other, elsewhere;
    const CString name("frames-per-second");
    const CString otherName("ui-shadows");
    mine.listener.attach(&store, &name);
    other.listener.attach(&store, &name);
    elsewhere.listener.attach(&store, &otherName);
    EXPECT_TRUE(CAppData::writeString(&store, name, CString("60"), &senderTag));
    ASSERT_EQ(mine.seen.size(), 1u);
    EXPECT_EQ(other.seen.size(), 1u);
    EXPECT_TRUE(elsewhere.seen.empty());
    EXPECT_EQ(mine.seen[0].sender, &senderTag);
    EXPECT_EQ(mine.seen[0].key, store.getDataId(name));
    // The file lies in the store's folder under the data name.
    EXPECT_TRUE(fs::exists(scope.prefs() + "Tembrik/frames-per-second"));
  }
  // A fresh store (as after a re-load of the component) reads it back from disk.
  CAppDataGlobal again(CString("Tembrik"));
  EXPECT_EQ(utf8(CAppData::readString(&again, CString("frames-per-second"), CString("40"))), "60");
  // No temporary file is left behind.
  int files = 0;
  for (auto& e : fs::directory_iterator(scope.prefs() + "Tembrik")) files += e.is_regular_file();
  EXPECT_EQ(files, 1);
}

TEST(AppData, RawItemsRoundTripAndReloadSeesOtherWriters) {
  PrefsScope scope;
  CAppDataGroup a(CString("Tembrik"), CString("Audio Plug-Ins"));
  CAppDataGroup b(CString("Tembrik"), CString("Audio Plug-Ins"));
  const CString name("blob");
  std::string payload(5000, '\0');
  for (size_t i = 0; i < payload.size(); ++i) payload[i] = char(i * 7 + 3);
  ASSERT_TRUE(a.write(name, bytes(payload), nullptr, kAppDataRaw));
  CByteBuffer out;
  b.read(name, out, kAppDataRaw, false);
  EXPECT_EQ(text(out), payload);
  ASSERT_TRUE(a.write(name, bytes("second"), nullptr, kAppDataRaw));
  b.read(name, out, kAppDataRaw, false);  // cached
  EXPECT_EQ(text(out), payload);
  b.read(name, out, kAppDataRaw, true);  // from disk again
  EXPECT_EQ(text(out), "second");
  // Another tag on disk: reload falls back to the cached copy.
  ASSERT_TRUE(a.write(name, bytes("third"), nullptr, kAppDataList));
  b.read(name, out, kAppDataRaw, true);
  EXPECT_EQ(text(out), "second");
}

TEST(AppData, InterruptedWriteKeepsTheOldValue) {
  PrefsScope scope;
  const CString name("uicolor-name");
  {
    CAppDataLocal store = makeLocal();
    ASSERT_TRUE(CAppData::writeString(&store, name, CString("Blue"), nullptr));
    Recorder listener;
    listener.listener.attach(&store, &name);
    // The process "ends" between the synced temporary file and the rename.
    CAppData::s_beforeReplace = [](const CString&, const CString&) { return false; };
    EXPECT_FALSE(CAppData::writeString(&store, name, CString("Red"), nullptr));
    CAppData::s_beforeReplace = nullptr;
    EXPECT_TRUE(listener.seen.empty());
    // This process sees what the file holds, as the next one will.
    EXPECT_EQ(utf8(CAppData::readString(&store, name, CString())), "Blue");
  }
  CAppDataLocal reloaded = makeLocal();
  EXPECT_EQ(utf8(CAppData::readString(&reloaded, name, CString())), "Blue");
  // A later write replaces the value and clears the way for the left-over temporary file.
  EXPECT_TRUE(CAppData::writeString(&reloaded, name, CString("Green"), nullptr));
  CAppDataLocal third = makeLocal();
  EXPECT_EQ(utf8(CAppData::readString(&third, name, CString())), "Green");
}

// A write replaces the file the item's name leads to: an item kept as a symbolic link (to
// a file elsewhere) stays a link and its target gets the value; an item's permissions stay.
TEST(AppData, WritesGoThroughLinksAndKeepTheItemsMode) {
  PrefsScope scope;
  CAppDataLocal store = makeLocal();
  ASSERT_TRUE(CAppData::writeString(&store, CString("private"), CString("a"), nullptr));
  const std::string folder = utf8(store.storeFolder());
  ASSERT_EQ(::chmod((folder + "private").c_str(), 0600), 0);
  const std::string elsewhere = scope.prefs() + "kept-elsewhere";
  std::ofstream(elsewhere) << "old";
  ASSERT_EQ(::symlink(elsewhere.c_str(), (folder + "linked").c_str()), 0);
  ASSERT_TRUE(CAppData::writeString(&store, CString("private"), CString("b"), nullptr));
  ASSERT_TRUE(CAppData::writeString(&store, CString("linked"), CString("c"), nullptr));
  EXPECT_EQ(fs::status(folder + "private").permissions() & fs::perms::mask,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_TRUE(fs::is_symlink(folder + "linked"));
  CAppDataLocal reloaded = makeLocal();
  EXPECT_EQ(utf8(CAppData::readString(&reloaded, CString("private"), CString())), "b");
  EXPECT_EQ(utf8(CAppData::readString(&reloaded, CString("linked"), CString())), "c");
  EXPECT_GT(fs::file_size(elsewhere), 3u);
}

TEST(AppData, FolderThatCannotBeMadeDisablesWritesSilently) {
  zun::test::CScratchFolder dir;
  std::ofstream(dir.path() + "/file") << "x";
  ScopedEnv library("ZUN_USER_LIBRARY_DIR", (dir.path() + "/file/Library").c_str());
  CAppDataGlobal store(CString("Tembrik"));
  Recorder listener;
  const CString name("x");
  listener.listener.attach(&store, &name);
  EXPECT_FALSE(CAppData::writeString(&store, name, CString("v"), nullptr));
  EXPECT_TRUE(listener.seen.empty());
  // Nothing was cached either: the store is read-only for this process.
  EXPECT_EQ(utf8(CAppData::readString(&store, name, CString("d"))), "d");
}

// A write that fails because the item's file is gone (a folder in its place) notifies
// nobody, and reads answer what is there: no item, so the default.
TEST(AppData, FailedFileWriteNotifiesNobodyAndReadsAnswerWhatIsThere) {
  PrefsScope scope;
  CAppDataGlobal store(CString("Tembrik"));
  const CString name("item");
  ASSERT_TRUE(CAppData::writeString(&store, name, CString("one"), nullptr));
  // A folder in the item's place makes the rename fail.
  fs::remove(scope.prefs() + "Tembrik/item");
  fs::create_directories(scope.prefs() + "Tembrik/item/sub");
  Recorder listener;
  listener.listener.attach(&store, &name);
  CaptureConsole console;
  EXPECT_FALSE(CAppData::writeString(&store, name, CString("two"), nullptr));
  EXPECT_TRUE(listener.seen.empty());
  EXPECT_FALSE(console.lines().empty());
  EXPECT_EQ(utf8(CAppData::readString(&store, name, CString("default"))), "default");
}

// A write that fails leaves each store answering what its file holds, never the bytes it
// could not keep: read from the cache or the disk, by this store or a fresh one, whether
// the store had cached the item before or not (a process whose first act on the item is
// the failed write) or another writer changed the file since. Failures: a write stopped
// before the rename, a folder made read-only.
TEST(AppData, AFailedWriteIsReadBackAsWhatTheFileHolds) {
  enum class EStore { kGlobal, kGroup, kLocal };
  const struct {
    const char* name;
    EStore store;
  } stores[] = {{"global", EStore::kGlobal}, {"group", EStore::kGroup}, {"local", EStore::kLocal}};
  auto make = [](EStore kind) -> std::unique_ptr<CAppData> {
    switch (kind) {
      case EStore::kGlobal: return std::make_unique<CAppDataGlobal>(CString("Tembrik"));
      case EStore::kGroup:
        return std::make_unique<CAppDataGroup>(CString("Tembrik"), CString("Audio Plug-Ins"));
      case EStore::kLocal: break;
    }
    return std::make_unique<CAppDataLocal>(CString("Tembrik"), CString("Audio Plug-Ins"),
                                           CString("Surgewinder"));
  };
  const char* const causes[] = {"stopped before the rename", "read-only folder"};
  const CString name("failed-item");
  for (const auto& kind : stores) {
    for (const char* cause : causes) {
      for (const char* before : {"not cached", "cached", "changed elsewhere"}) {
        SCOPED_TRACE(std::string(kind.name) + ", " + cause + ", " + before);
        const std::string there = std::string(before) == "changed elsewhere" ? "elsewhere" : "on disk";
        PrefsScope scope;
        std::string folder;
        {
          auto first = make(kind.store);
          ASSERT_TRUE(first->write(name, bytes("on disk"), nullptr, kAppDataRaw));
          folder = utf8(first->storeFolder());
        }
        auto store = make(kind.store);
        // The store has made its folder (another item's write): the failure is the item's.
        ASSERT_TRUE(store->write(CString("other-item"), bytes("x"), nullptr, kAppDataRaw));
        CByteBuffer out;
        if (std::string(before) != "not cached") store->read(name, out, kAppDataRaw, false);
        if (there == "elsewhere") {
          ASSERT_TRUE(make(kind.store)->write(name, bytes("elsewhere"), nullptr, kAppDataRaw));
        }
        Recorder listener;
        listener.listener.attach(store.get(), &name);
        CaptureConsole console;
        {
          std::unique_ptr<zun::test::CReadOnlyFolder> readOnly;
          if (std::string(cause) == "read-only folder")
            readOnly = std::make_unique<zun::test::CReadOnlyFolder>(folder.substr(0, folder.size() - 1));
          else
            CAppData::s_beforeReplace = [](const CString&, const CString&) { return false; };
          EXPECT_FALSE(store->write(name, bytes("never stored"), nullptr, kAppDataRaw));
          CAppData::s_beforeReplace = nullptr;
        }
        EXPECT_TRUE(listener.seen.empty());
        store->read(name, out, kAppDataRaw, false);
        EXPECT_EQ(text(out), there);
        store->read(name, out, kAppDataRaw, true);
        EXPECT_EQ(text(out), there);
        auto fresh = make(kind.store);
        fresh->read(name, out, kAppDataRaw, false);
        EXPECT_EQ(text(out), there);
        // The next write that succeeds is what every read answers.
        ASSERT_TRUE(store->write(name, bytes("stored"), nullptr, kAppDataRaw));
        store->read(name, out, kAppDataRaw, false);
        EXPECT_EQ(text(out), "stored");
        EXPECT_EQ(listener.seen.size(), 1u);
      }
    }
  }
}

// A write the store refuses before it reaches the file (more than a block of the tag holds,
// or a settings folder that cannot be made) drops the store's copy as a failed one does:
// what it answers next is the file, another writer's change since the store read it
// included. (A name that is not a file name is never read or cached at all.)
TEST(AppData, ARefusedWriteIsReadBackAsWhatTheFileHolds) {
  const CString name("refused-item");
  for (const bool noFolder : {false, true}) {
    for (const bool changed : {false, true}) {
      SCOPED_TRACE(std::string(noFolder ? "no folder" : "too large") +
                   (changed ? ", changed elsewhere" : ", as read"));
      PrefsScope scope;
      std::string item = scope.prefs() + "Tembrik/Audio Plug-Ins/Surgewinder/" + utf8(name);
      std::unique_ptr<ScopedEnv> library;
      if (noFolder) {
        // The user's library lies below a file, so the store's folder cannot be made; the
        // item is read from the product's folder beside the bundle.
        const std::string root = scope.root().path();
        fs::create_directories(root + "/Plug-Ins/Surgewinder");
        CSystem::bundleFolder = CString((root + "/Plug-Ins/").c_str());
        item = root + "/Plug-Ins/Surgewinder/" + utf8(name);
        std::ofstream(root + "/file") << "x";
        library = std::make_unique<ScopedEnv>("ZUN_USER_LIBRARY_DIR",
                                              (root + "/file/Library").c_str());
      }
      auto put = [&](const char* value) {
        fs::create_directories(fs::path(item).parent_path());
        CString path;
        path.setUTF8(item.c_str());
        ASSERT_EQ(CFileWriter::writeCompressedFile(path, bytes(value), kAppDataString), nullptr);
      };
      put("on disk");
      CAppDataLocal store = makeLocal();
      CByteBuffer out;
      store.read(name, out, kAppDataString, false);
      ASSERT_EQ(text(out), "on disk");
      if (changed) put("elsewhere");
      const CByteBuffer refused =
          noFolder ? bytes("never stored") : bytes(std::string((1u << 20) + 1, 'x'));
      Recorder listener;
      listener.listener.attach(&store, &name);
      {
        CaptureConsole console;
        EXPECT_FALSE(store.write(name, refused, nullptr, kAppDataString));
      }
      EXPECT_TRUE(listener.seen.empty());
      const std::string there = changed ? "elsewhere" : "on disk";
      for (const bool reload : {false, true}) {
        store.read(name, out, kAppDataString, reload);
        EXPECT_EQ(text(out), there) << (reload ? "reloaded" : "read");
      }
      CAppDataLocal fresh = makeLocal();
      fresh.read(name, out, kAppDataString, false);
      EXPECT_EQ(text(out), there);
    }
  }
}

TEST(AppData, DataIdsAreNumberedPerStoreInOrderOfFirstUse) {
  PrefsScope scope;
  CAppDataGlobal a(CString("Tembrik"));
  CAppDataLocal b = makeLocal();
  EXPECT_EQ(a.getDataId(CString("first")), 1);
  CByteBuffer out;
  a.read(CString("second"), out, kAppDataRaw, false);
  EXPECT_EQ(a.getDataId(CString("second")), 2);
  EXPECT_EQ(a.getDataId(CString("first")), 1);
  EXPECT_EQ(b.getDataId(CString("second")), 1);
}

TEST(AppData, NamesThatAreNotPlainFileNamesNeverReachTheFileSystem) {
  PrefsScope scope;
  CAppDataGlobal store(CString("Tembrik"));
  for (const char* bad : {"../escape", "a/b", "..", ".hidden", "", "x\\y"}) {
    EXPECT_FALSE(CAppData::writeString(&store, CString(bad), CString("v"), nullptr)) << bad;
  }
  EXPECT_FALSE(fs::exists(scope.prefs() + "escape"));
  EXPECT_FALSE(fs::exists(scope.prefs() + "Tembrik/a"));
}

TEST(AppData, PortableSettingsFolderBesideTheBundle) {
  PrefsScope scope;
  const std::string plugins = scope.root().path() + "/Plug-Ins/";
  fs::create_directories(plugins + "Tembrik Settings");
  fs::create_directories(plugins + "Surgewinder");
  CSystem::bundleFolder = CString(plugins.c_str());
  // Items of the Preferences folder are read as a fallback...
  {
    CAppDataLocal prefs = makeLocal();
    CSystem::bundleFolder = CString();
    ASSERT_TRUE(CAppData::writeString(&prefs, CString("from-prefs"), CString("p"), nullptr));
    CSystem::bundleFolder = CString(plugins.c_str());
  }
  // ...and the product's folder beside the bundle after that.
  {
    CAppDataLocal side(CString("Tembrik"), CString("Audio Plug-Ins"), CString("Surgewinder"));
    CSystem::bundleFolder = CString();
    CAppDataGlobal maker(CString("Tembrik"));
    ASSERT_TRUE(CAppData::writeString(&maker, CString("from-side"), CString("s"), nullptr));
    CSystem::bundleFolder = CString(plugins.c_str());
    fs::rename(scope.prefs() + "Tembrik/from-side", plugins + "Surgewinder/from-side");
  }
  CAppDataLocal local = makeLocal();
  ASSERT_TRUE(CAppData::writeString(&local, CString("written"), CString("w"), nullptr));
  EXPECT_TRUE(fs::exists(plugins + "Tembrik Settings/Audio Plug-Ins/Surgewinder/written"));
  EXPECT_EQ(utf8(local.storeFolder()), plugins + "Tembrik Settings/Audio Plug-Ins/Surgewinder/");
  EXPECT_EQ(utf8(CAppData::readString(&local, CString("from-prefs"), CString())), "p");
  EXPECT_EQ(utf8(CAppData::readString(&local, CString("from-side"), CString())), "s");
  // Without the settings folder the stores stay in the Preferences folder.
  fs::remove_all(plugins + "Tembrik Settings");
  CAppDataGlobal normal(CString("Tembrik"));
  ASSERT_TRUE(CAppData::writeString(&normal, CString("n"), CString("n"), nullptr));
  EXPECT_EQ(utf8(normal.storeFolder()), scope.prefs() + "Tembrik/");
}

TEST(AppData, CheckedReadsTellAbsentFromDamagedAndDamagedFilesMoveAside) {
  indexProductResources();
  PrefsScope scope;
  CAppDataLocal store = makeLocal();
  const CString name("checked-item");
  CByteBuffer out;
  EXPECT_EQ(store.readChecked(name, out, kAppDataRaw), CAppData::EReadResult::kAbsent);
  // An embedded default counts as there.
  EXPECT_EQ(store.readChecked(CString("uicolor-name"), out, kAppDataString), CAppData::EReadResult::kRead);
  ASSERT_TRUE(store.write(name, bytes("good"), nullptr, kAppDataRaw));
  EXPECT_EQ(store.readChecked(name, out, kAppDataRaw), CAppData::EReadResult::kRead);
  EXPECT_EQ(text(out), "good");
  // Another tag and bytes that are no block at all are damaged, never served from the cache.
  EXPECT_EQ(store.readChecked(name, out, kAppDataList), CAppData::EReadResult::kDamaged);
  EXPECT_EQ(out.size(), 0u);
  const std::string path = utf8(store.storeFolder()) + "checked-item";
  const std::vector<std::string> junk = {"junk one", "junk two"};
  for (const std::string& j : junk) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << j;
    EXPECT_EQ(store.readChecked(name, out, kAppDataRaw), CAppData::EReadResult::kDamaged);
    EXPECT_TRUE(store.moveAside(name));
    EXPECT_FALSE(fs::exists(path));
  }
  // Each damaged copy kept under its own name, the first never replaced.
  for (const auto& [suffix, content] : {std::pair{"-damaged", junk[0]}, {"-damaged-2", junk[1]}}) {
    std::ifstream in(path + suffix, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), content) << suffix;
  }
  // Nothing to move: the way is clear.
  EXPECT_TRUE(store.moveAside(name));
  EXPECT_FALSE(store.moveAside(CString("../escape")));
}

// An item file holding a decompression bomb (1 GiB of zeros in 6.5 MiB) is refused from its
// head: reads keep what they had, a checked read calls it damaged, and the file stays.
TEST(AppData, BombItemsAreRefusedAndTheCachedValueStays) {
  PrefsScope scope;
  const struct {
    const char* name;
    uint32_t tag;
    const char* tagText;
  } items[] = {{"uicolor-presets-user", kAppDataList, "alst"},
               {"ui-palette-cache", kAppDataRaw, "adat"},
               {"uicolor-name", kAppDataString, "dstr"}};
  const std::vector<uint8_t> bomb = tagged_blocks::zeroBomb("adat", 1u << 30);
  for (const auto& item : items) {
    CAppDataLocal store = makeLocal();
    const CString name(item.name);
    ASSERT_TRUE(store.write(name, bytes("kept"), nullptr, item.tag)) << item.name;
    std::vector<uint8_t> file = bomb;
    std::memcpy(file.data(), item.tagText, 4);
    const std::string path = utf8(store.storeFolder()) + item.name;
    {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    }
    const long before = tagged_blocks::peakResidentBytes();
    CByteBuffer out;
    store.read(name, out, item.tag, true);
    EXPECT_EQ(text(out), "kept") << item.name;
    EXPECT_EQ(store.readChecked(name, out, item.tag), CAppData::EReadResult::kDamaged) << item.name;
    CAppDataLocal fresh = makeLocal();
    fresh.read(name, out, item.tag, false);
    EXPECT_EQ(out.size(), 0u) << item.name;
    EXPECT_LT(tagged_blocks::peakResidentBytes() - before, 64L << 20) << item.name;
    EXPECT_EQ(fs::file_size(path), file.size()) << item.name;
  }
}
