// Loading compiled descriptions: the tree, attribute rules, names, run-time templates,
// errors that stop a load, and damaged bytes.

#include <gtest/gtest.h>

#include <cstring>
#include <cstdlib>
#include <regex>

#include "CMemoryReader.h"
#include "CResourceReader.h"
#include "CXMLData.h"
#include "support/ObjectTestSupport.h"

extern const zun::CEmbeddedResource g_zunEmbeddedResources[];
extern const zun::CEmbeddedResource g_zunObjectsTestResources[];

using namespace zun;
using namespace zun::test;

namespace {

std::vector<uint8_t> resourceBytes(const char* name) {
  const uint8_t* bytes = nullptr;
  uint32_t size = 0;
  if (!CEmbeddedResources::find(CString(name), bytes, size)) return {};
  return std::vector<uint8_t>(bytes, bytes + size);
}

std::string attr(CObject* o, const char* name) {
  return o ? str(o->getAttrString(CString(name))) : "<no object>";
}

bool hasAttr(CObject* o, const char* name) {
  return o->attributes().find(name) != nullptr;
}

std::vector<std::string> childNames(CObject* o) {
  std::vector<std::string> names;
  for (CObject* c : o->getChildren()) names.push_back(str(c->getName()));
  return names;
}

class Loader : public ::testing::Test {
protected:
  void SetUp() override {
    static const bool indexed = [] {
      CEmbeddedResources::index(g_zunEmbeddedResources);
      CEmbeddedResources::index(g_zunObjectsTestResources);
      return true;
    }();
    (void)indexed;
    journal().clear();
    // With a shared object in place, loaded trees stay writable (as in an editor).
    shared = makeRoot(false);
    CObject::setSharedObject(shared);
    root = makeRoot();
  }
  void TearDown() override {
    if (root) root->destroy();
    if (shared) shared->destroy();
    CObject::setSharedObject(nullptr);
  }

  CaptureConsole console;
  CObject* shared = nullptr;
  CObject* root = nullptr;
};

}  // namespace

TEST_F(Loader, ExampleBecomesOneChild) {
  ASSERT_EQ(root->loadXMLData(CString("Example.xml"), true), nullptr);
  ASSERT_EQ(childNames(root), std::vector<std::string>{"p"});
  CObject* p = root->findChild(CString("p"));
  EXPECT_EQ(str(p->getTypeTag()), "core:object");
  EXPECT_EQ(attr(p, "version"), "2");
  EXPECT_EQ(p->attributes().find("version")->value.getInt(), 2);
  EXPECT_EQ(p->getPhase(), 4u);
  EXPECT_EQ(root->getPhase(), 4u);
  ASSERT_EQ(console.lines.size(), 1u);
  EXPECT_TRUE(std::regex_match(
      console.lines[0],
      std::regex(R"(loadXMLData "Example\.xml" init time: \d+\.\d{4} s @ \d+\.\d{4} s)")))
      << console.lines[0];
}

TEST_F(Loader, WithoutInitTheTargetKeepsItsPhase) {
  CObject* target = add(root, "core:object", "target");
  ASSERT_EQ(target->loadXMLData(CString("Example.xml"), false), nullptr);
  EXPECT_EQ(target->getPhase(), 0u);
  EXPECT_EQ(target->findChild(CString("p"))->getPhase(), 4u);
  // A named target adds its full name to the timing line.
  ASSERT_EQ(console.lines.size(), 1u);
  EXPECT_NE(console.lines[0].find(" // target"), std::string::npos) << console.lines[0];
}

TEST_F(Loader, AttributeRulesNamesAndPlainObjects) {
  root->setAttr(CString("flag"), CString("kept"), true);
  ASSERT_EQ(root->loadXMLData(CString("Loader.xml"), true), nullptr);
  const char title[] = "Ünïcode €";
  CString expectedTitle;
  expectedTitle.setUTF8(reinterpret_cast<const uint8_t*>(title), sizeof title - 1);
  EXPECT_TRUE(root->getAttrString(CString("title")) == expectedTitle);
  // "false" and the empty text set nothing: an earlier value stays; "False" is text.
  EXPECT_EQ(attr(root, "flag"), "kept");
  EXPECT_FALSE(hasAttr(root, "empty"));
  EXPECT_EQ(attr(root, "upper"), "False");
  // Repeat numbers in reading order; the template holder is an ordinary child.
  EXPECT_EQ(childNames(root),
            (std::vector<std::string>{"p", "p#1", "ui:win-settings", "direct", "plain"}));
  EXPECT_EQ(attr(root->findChild(CString("p")), "a"), "1");
  EXPECT_EQ(attr(root->findChild(CString("p#1")), "a"), "2");
  // A child's tag that names a template is still a type id for the reader.
  CObject* direct = root->findChild(CString("direct"));
  EXPECT_EQ(str(direct->getTypeTag()), "ui:win-settings");
  EXPECT_EQ(direct->getRunTimeTemplate(), nullptr);
  EXPECT_TRUE(direct->getChildren().isEmpty());
  // Unknown tags make plain objects with a log line; "template" and "content" do not.
  std::vector<std::string> created;
  for (const std::string& line : console.lines)
    if (line.rfind("Creating CObject", 0) == 0) created.push_back(line);
  EXPECT_EQ(created, (std::vector<std::string>{"Creating CObject 'direct' (tag 'ui:win-settings')",
                                               "Creating CObject 'plain' (tag 'unknown:tag')"}));
  for (CObject* c : root->getChildren()) EXPECT_EQ(c->getPhase(), 4u) << str(c->getName());
}

TEST_F(Loader, TemplatesBecomeRunTimeTemplates) {
  ASSERT_EQ(root->loadXMLData(CString("Loader.xml"), true), nullptr);
  CObject* holder = root->findChild(CString("ui:win-settings"));
  ASSERT_TRUE(root->hasRunTimeTemplate(CString("ui:win-settings")));
  EXPECT_EQ(root->findRunTimeTemplate(CString("ui:win-settings")), holder);
  const CXMLNodeData* data = holder->getNodeData();
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(str(data->tag), "test:recorder");
  EXPECT_EQ(data->borrowed, 1);
  // Read in place: the payload lies inside the embedded bytes.
  const uint8_t* bytes = nullptr;
  uint32_t size = 0;
  ASSERT_TRUE(CEmbeddedResources::find(CString("Loader.xml"), bytes, size));
  EXPECT_TRUE(data->payload > bytes && data->payload + data->payloadLength <= bytes + size);
  // The template's own contents are not made until it is instantiated.
  EXPECT_TRUE(holder->getChildren().isEmpty());
  EXPECT_FALSE(root->hasRunTimeTemplate(CString("row")));
  EXPECT_EQ(data->description->refCount(), 1u);

  CObject* holderParent = add(root, "core:object", "windows");
  CObject* win = nullptr;
  journal().clear();
  ASSERT_EQ(holderParent->createChild(&win, CString("ui:win-settings"), CString("w"), true, nullptr,
                                      nullptr),
            nullptr);
  EXPECT_EQ(str(win->getTypeTag()), "test:recorder");
  EXPECT_EQ(attr(win, "a"), "from-template");
  EXPECT_EQ(attr(win->findChild(CString("knob")), "value"), "0.5");
  EXPECT_EQ(str(win->findChild(CString("knob"))->getFullName()), "windows.w.knob");
  // The nested template belongs to the new object and shares the description.
  CObject* row = win->findChild(CString("row"));
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(win->findRunTimeTemplate(CString("row")), row);
  EXPECT_EQ(row->getNodeData()->borrowed, 1);
  EXPECT_EQ(data->description->refCount(), 2u);
  CObject* made = nullptr;
  ASSERT_EQ(win->createChild(&made, CString("row"), CString("r"), true, nullptr, nullptr), nullptr);
  EXPECT_EQ(str(made->getTypeTag()), "content");
  EXPECT_NE(made->findChild(CString("cell")), nullptr);
  win->destroy();
  EXPECT_EQ(data->description->refCount(), 1u);
}

TEST_F(Loader, CopiedDescriptionGivesCopiedTemplates) {
  // A stream without addressable bytes: the description is read into a copy.
  const std::vector<uint8_t> bytes = resourceBytes("Loader.xml");
  ASSERT_FALSE(bytes.empty());
  CMemoryReader reader(bytes.data(), static_cast<int32_t>(bytes.size()));
  CXMLData* description = poolNew<CXMLData>();
  ASSERT_EQ(description->readFrom(reader), nullptr);
  ASSERT_EQ(root->readElement(*description->xml().root(), description, true, false, false),
            nullptr);
  description->release();
  CObject* holder = root->findChild(CString("ui:win-settings"));
  ASSERT_NE(holder->getNodeData(), nullptr);
  EXPECT_EQ(holder->getNodeData()->borrowed, 0);
  EXPECT_EQ(holder->getNodeData()->description->refCount(), 1u);
  CObject* win = nullptr;
  ASSERT_EQ(
      root->createChild(&win, CString("ui:win-settings"), CString("w"), true, nullptr, nullptr),
      nullptr);
  EXPECT_EQ(win->findChild(CString("row"))->getNodeData()->borrowed, 0);
  EXPECT_EQ(attr(win->findChild(CString("knob")), "value"), "0.5");
}

TEST_F(Loader, FailingChildIsDestroyedWithItsAncestors) {
  CError* e = root->loadXMLData(CString("Failing.xml"), true);
  ASSERT_NE(e, nullptr);
  const std::vector<std::string> lines = errorLines(e);
  EXPECT_EQ(lines.front(), "setter failed");
  // One location line per level on the way up, the outer one naming the loader.
  EXPECT_GE(lines.size(), 4u);
  CError::free(e);
  EXPECT_EQ(childNames(root), std::vector<std::string>{"first"});
  EXPECT_EQ(root->findObject(CString("outer.kept-inner")), nullptr);
  // No timing line for a failed load.
  for (const std::string& line : console.lines)
    EXPECT_EQ(line.rfind("loadXMLData", 0), std::string::npos);
}

TEST_F(Loader, ErrorsBeforeAnythingIsRead) {
  struct Case {
    const char* what;
    std::function<CError*()> run;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"missing resource", [&] { return root->loadXMLData(CString("Nothing.xml"), true); },
       "Resource 'Nothing.xml' is not embedded."},
      // A description name never reaches the file system.
      {"file path", [&] { return root->loadXMLData(CString("/etc/hostname"), true); },
       "Resource '/etc/hostname' is not embedded."},
      {"read-only target",
       [&] {
         root->setReadOnly(true);
         CError* e = root->loadXMLData(CString("Example.xml"), true);
         root->setReadOnly(false);
         return e;
       },
       "Error adding child to read-only object."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(takeMessage(c.run()), c.message) << c.what;
    EXPECT_TRUE(root->getChildren().isEmpty()) << c.what;
  }
}

TEST_F(Loader, DamagedBytesGiveErrorsAndKeepTheTarget) {
  const std::vector<uint8_t> good = resourceBytes("Loader.xml");
  ASSERT_FALSE(good.empty());
  std::vector<std::vector<uint8_t>> damaged;
  for (size_t n = 0; n < good.size(); ++n) damaged.emplace_back(good.begin(), good.begin() + n);
  // One extra byte, and each u16/u32 field position overwritten with large values.
  damaged.push_back(good);
  damaged.back().push_back(0);
  for (size_t i = 0; i + 1 < good.size(); i += 3) {
    damaged.push_back(good);
    damaged.back()[i] = 0xFF;
    damaged.back()[i + 1] = 0xFF;
  }
  root->setAttr(CString("kept"), CString("yes"), true);
  int errors = 0;
  for (size_t i = 0; i < damaged.size(); ++i) {
    std::vector<uint8_t> row(4 + damaged[i].size());
    const uint32_t size = static_cast<uint32_t>(damaged[i].size());
    std::memcpy(row.data(), &size, 4);
    if (size) std::memcpy(row.data() + 4, damaged[i].data(), size);
    const CEmbeddedResource table[] = {{row.data(), "Damaged.xml"}, {nullptr, nullptr}};
    CEmbeddedResources::index(table);
    CObject* target = add(root, "core:object", "target");
    CError* e = target->loadXMLData(CString("Damaged.xml"), true);
    if (i < good.size() + 1) {
      // A cut or lengthened description is refused before anything is made.
      ASSERT_NE(e, nullptr) << "case " << i;
      EXPECT_TRUE(target->getChildren().isEmpty()) << "case " << i;
    }
    if (e) ++errors;
    CError::free(e);
    target->destroy();
  }
  EXPECT_GT(errors, static_cast<int>(good.size()));
  EXPECT_EQ(attr(root, "kept"), "yes");
}

