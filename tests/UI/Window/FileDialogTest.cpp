// The file dialog: a request answered one run-loop turn later through a scripted panel,
// the result event the asking object hears, the remembered directory, and the close.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "CAppData.h"
#include "CClassInfo.h"
#include "CClassRegistration.h"
#include "CFileDialog.h"
#include "CMemoryReader.h"
#include "CNotifyServer.h"
#include "CRunLoop.h"
#include "CWriteSeqBuffer.h"
#include "CZunMemAllocator.h"
#include "support/InterfaceTestSupport.h"
#include "support/LoopInstance.h"
#include "NSPanel.h"

namespace zun {
namespace {

using test::str;

// Keeps every result event the owner sends, as texts.
class Catcher : public CObject {
public:
  static CObject* create() { return poolNew<Catcher>(); }
  static void registerHandlers(CClassInfo* info) {
    CObject::registerHandlers(info);
    CClassRegistration<Catcher, kUnlocatedPath, CRegErrors::kPassed> r(info);
    r.dataHandler<&Catcher::onResult>("on-result");
  }
  void onResult(CAttrMap& data) {
    std::map<std::string, std::string> copy;
    for (auto it = data.begin(); it != data.end(); ++it) {
      const std::string key = str((*it).key);
      // What the delivery adds is not the dialog's.
      if (key == "event-name" || key == "sender" || key.rfind("listener", 0) == 0) continue;
      copy[key] = str((*it).value.getString());
    }
    results.push_back(copy);
  }
  std::vector<std::map<std::string, std::string>> results;
};

const CCreatorEntry kTypes[] = {
    {"fdtest:catcher", &Catcher::create, &Catcher::registerHandlers},
    {nullptr, nullptr, nullptr},
};

NSPanelStandInAnswer g_answer;
NSPanelStandInAnswer scripted(const NSPanelStandInRequest&) {
  return g_answer;
}

struct Fixture {
  CObject* root = nullptr;
  CObject* ui = nullptr;
  CObject* owner = nullptr;
  Catcher* catcher = nullptr;
  CFileDialog dialog;
  Fixture() {
    static const bool done = [] {
      test::ensureLoopEnvironment();
      CError::free(CTypeRegistry::registerCreators(kTypes));
      return true;
    }();
    (void)done;
    SetMainEventLoop(CRunLoop::current());
    root = poolNew<CObject>(poolNew<CNotifyServer>());
    CError::free(root->addChild(&ui, CString("ui:ui-event-bridge"), CString("ui"), false));
    CError::free(ui->addChild(&owner, CString("core:object"), CString("owner"), false));
    CObject* o = nullptr;
    CError::free(ui->addChild(&o, CString("fdtest:catcher"), CString("catcher"), false));
    catcher = static_cast<Catcher*>(o);
    catcher->listenObject(owner->getFullName(), CString("on-result"), CString("on-result"));
    NSSavePanel::s_backend = &scripted;
    NSSavePanel::standInRequests().clear();
    g_answer = NSPanelStandInAnswer{false, {}};
  }
  ~Fixture() {
    NSSavePanel::s_backend = nullptr;
    root->destroy();
    SetMainEventLoop(nullptr);
  }
  // Runs the main loop until nothing is queued (a bounded number of turns).
  static int turns() {
    int n = 0;
    for (; n < 20 && CRunLoop::current()->pendingCount() > 0; ++n)
      CRunLoop::current()->runPending();
    return n;
  }
  CFileDialogRequest request(uint32_t mode, const char* name, const char* event = "on-result") {
    CFileDialogRequest r;
    r.mode = mode;
    r.fileName.setUTF8(name);
    r.resultEvent = CString(event);
    r.extensions.findOrInsert(CString("cpf"))->value = CString("Presets");
    return r;
  }
};

CString utf8Text(const char* text) {
  CString s;
  s.setUTF8(text);
  return s;
}

TEST(FileDialog, SaveNameIsCleanedAndTheExtensionCompleted) {
  Fixture f;
  g_answer = NSPanelStandInAnswer{true, {"/presets/mine/preset"}};
  ASSERT_EQ(f.dialog.open(f.owner, f.request(CFileDialogRequest::kSave, "a/b:c?.cpf")), nullptr);
  // Nothing runs before the loop turns.
  EXPECT_TRUE(NSSavePanel::standInRequests().empty());
  EXPECT_EQ(f.dialog.requestCount(), 1);
  f.turns();
  ASSERT_EQ(NSSavePanel::standInRequests().size(), 1u);
  const NSPanelStandInRequest& asked = NSSavePanel::standInRequests()[0];
  EXPECT_EQ(asked.mode, 1);
  EXPECT_EQ(asked.name, "a b:c .cpf");
  EXPECT_EQ(asked.types, (std::vector<std::string>{"cpf"}));
  EXPECT_FALSE(asked.allowsOtherTypes);
  EXPECT_FALSE(asked.extensionHidden);
  ASSERT_EQ(f.catcher->results.size(), 1u);
  EXPECT_EQ(f.catcher->results[0]["filename"], "preset.cpf");
  EXPECT_EQ(f.catcher->results[0]["path"], "/presets/mine/");
  // The close followed and the request is gone.
  EXPECT_EQ(f.dialog.requestCount(), 0);
}

TEST(FileDialog, EveryForbiddenCharacterOfASavedNameBecomesABlank) {
  EXPECT_EQ(str(CFileDialog::cleanSaveName(CString("|\\/*\"><?x"))), "        x");
  const struct {
    const char* name;
    const char* ext;
    const char* out;
  } cases[] = {{"preset", "cpf", "preset.cpf"},
               {"preset.fxp", "cpf", "preset.fxp"},
               {"preset.", "cpf", "preset..cpf"},
               {"preset", "", "preset"},
               {"", "cpf", ""}};
  for (const auto& c : cases)
    EXPECT_EQ(str(CFileDialog::completeName(CString(c.name), CString(c.ext))), c.out) << c.name;
}

TEST(FileDialog, OpenResultsSingleAndMultiple) {
  const struct {
    bool multiple;
    std::vector<std::string> paths;
    std::map<std::string, std::string> expected;
  } cases[] = {
      {true,
       {"/a/b/one.cpf", "/a/b/two", "/a/b/three.cpf"},
       {{"count", "3"}, {"0", "one.cpf"}, {"1", "two.cpf"}, {"2", "three.cpf"}, {"path", "/a/b/"}}},
      {true, {"/a/b/one"}, {{"count", "1"}, {"0", "one.cpf"}, {"path", "/a/b/"}}},
      {false, {"/x/y.cpf"}, {{"filename", "y.cpf"}, {"path", "/x/"}}},
  };
  for (const auto& c : cases) {
    Fixture f;
    g_answer = NSPanelStandInAnswer{true, c.paths};
    CFileDialogRequest r = f.request(CFileDialogRequest::kOpen, "");
    r.allowMultiple = c.multiple;
    r.eventData.findOrInsert(CString("tag"))->value.setFromString(CString("kept"));
    ASSERT_EQ(f.dialog.open(f.owner, r), nullptr);
    f.turns();
    ASSERT_EQ(f.catcher->results.size(), 1u);
    auto expected = c.expected;
    expected["tag"] = "kept";
    EXPECT_EQ(f.catcher->results[0], expected);
    EXPECT_EQ(NSSavePanel::standInRequests()[0].multiple, c.multiple);
  }
}

TEST(FileDialog, DirectoryModeGivesThePathUnchanged) {
  Fixture f;
  g_answer = NSPanelStandInAnswer{true, {"/music/banks"}};
  ASSERT_EQ(f.dialog.open(f.owner, f.request(CFileDialogRequest::kDirectory, "")), nullptr);
  f.turns();
  EXPECT_EQ(NSSavePanel::standInRequests()[0].mode, 2);
  ASSERT_EQ(f.catcher->results.size(), 1u);
  EXPECT_EQ(f.catcher->results[0]["path"], "/music/banks");
  EXPECT_EQ(f.catcher->results[0]["filename"], "");
}

TEST(FileDialog, CancelledOrMissingPanelSendsNothingAndForgetsTheRequest) {
  for (bool made : {true, false}) {
    Fixture f;
    NSSavePanel::s_made = made;
    g_answer = NSPanelStandInAnswer{false, {"/ignored"}};
    ASSERT_EQ(f.dialog.open(f.owner, f.request(CFileDialogRequest::kSave, "x")), nullptr);
    f.turns();
    NSSavePanel::s_made = true;
    EXPECT_TRUE(f.catcher->results.empty());
    EXPECT_EQ(f.dialog.requestCount(), 0);
  }
  // An accepted panel whose first entry is empty counts as a cancel too.
  Fixture f;
  CFileDialogRequest r = f.request(CFileDialogRequest::kOpen, "");
  ASSERT_EQ(f.dialog.open(f.owner, r), nullptr);
  CStringList empty;
  empty.add(CString());
  f.dialog.sendResult(1, empty);
  f.turns();
  EXPECT_TRUE(f.catcher->results.empty());
}

TEST(FileDialog, InvalidModeIsRefusedBeforeAnythingIsStored) {
  Fixture f;
  for (uint32_t mode : {3u, 0xFFFFFFFFu}) {
    CString message;
    CError::takeText(f.dialog.open(f.owner, f.request(mode, "x")), message, false);
    EXPECT_EQ(str(message), "Invalid file dialog mode.\n");
  }
  EXPECT_EQ(f.dialog.requestCount(), 0);
  EXPECT_EQ(f.turns(), 0);
}

// The remembered directory: "/key" in the global store, "key" in the local one.
TEST(FileDialog, RemembersTheDirectoryInTheStoreTheKeyNames) {
  const struct {
    const char* key;
    const char* item;
  } cases[] = {{"/defpath", "defpath"}, {"defpath-local", "defpath-local"}};
  for (const auto& c : cases) {
    Fixture f;
    CAppData* store = c.key[0] == '/' ? CAppData::global() : CAppData::local();
    ASSERT_NE(store, nullptr);
    g_answer = NSPanelStandInAnswer{true, {"/chosen/dir/file.cpf"}};
    CFileDialogRequest r = f.request(CFileDialogRequest::kSave, "file");
    r.directoryKey = CString(c.key);
    ASSERT_EQ(f.dialog.open(f.owner, r), nullptr);
    f.turns();
    CByteBuffer data;
    store->read(CString(c.item), data, kAppDataRaw, true);
    ASSERT_GT(data.size(), 0u) << c.key;
    CMemoryReader reader(data.data(), int32_t(data.size()));
    CString stored;
    ASSERT_EQ(reader.readString(stored), nullptr);
    EXPECT_EQ(str(stored), "/chosen/dir/");
    // The other store holds nothing under that name.
    CAppData* other = store == CAppData::global() ? CAppData::local() : CAppData::global();
    other->read(CString(c.item), data, kAppDataRaw, true);
    EXPECT_EQ(data.size(), 0u) << c.key;
    // The next request starts there.
    ASSERT_EQ(f.dialog.open(f.owner, r), nullptr);
    EXPECT_EQ(str(f.dialog.findRequest(2).request.directory), "/chosen/dir/");
    f.turns();
  }
}

TEST(FileDialog, DamagedRememberedDirectoryFailsTheOpen) {
  Fixture f;
  // A text length beyond the stored bytes.
  const uint8_t damaged[] = {0xFF, 0x00, 0x00, 0x00, 'a'};
  CByteBuffer bytes;
  bytes.setCapacity(sizeof damaged);
  for (size_t i = 0; i < sizeof damaged; ++i) bytes.data()[i] = damaged[i];
  ASSERT_TRUE(CAppData::local()->write(CString("defpath-damaged"), bytes, nullptr, kAppDataRaw));
  CFileDialogRequest r = f.request(CFileDialogRequest::kOpen, "");
  r.directoryKey = CString("defpath-damaged");
  CError* e = f.dialog.open(f.owner, r);
  EXPECT_NE(e, nullptr);
  CError::free(e);
  EXPECT_EQ(f.dialog.requestCount(), 0);
  EXPECT_EQ(f.turns(), 0);
}

// Names outside the basic plane travel whole both ways: the proposed name to the panel
// and the chosen path back.
TEST(FileDialog, TextOutsideTheBasicPlaneKeepsItsSurrogatePairsJoined) {
  Fixture f;
  const char* name = "pr\xC3\xA9set \xF0\x9F\x8E\xB8";  // "préset 🎸"
  const std::string chosen = std::string("/d\xF0\x9D\x84\x9E/") + name;
  g_answer = NSPanelStandInAnswer{true, {chosen}};
  ASSERT_EQ(f.dialog.open(f.owner, f.request(CFileDialogRequest::kSave, name)), nullptr);
  f.turns();
  EXPECT_EQ(NSSavePanel::standInRequests()[0].name, name);
  ASSERT_EQ(f.catcher->results.size(), 1u);
  EXPECT_EQ(f.catcher->results[0]["filename"], std::string(name) + ".cpf");
  EXPECT_EQ(f.catcher->results[0]["path"], "/d\xF0\x9D\x84\x9E/");
  // One code point each, not two halves.
  EXPECT_EQ(utf8Text(name).length(), 8);
}

}  // namespace
}  // namespace zun
