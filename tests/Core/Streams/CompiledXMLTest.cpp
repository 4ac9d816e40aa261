// Compiled descriptions: the compiler's exact bytes, the reader's element tree, and
// damaged data.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "CCompiledXML.h"
#include "CResourceReader.h"
#include "CString.h"
#include "support/StreamFixtures.h"

namespace zun {
namespace {

using test::takeMessage;

std::vector<uint8_t> resourceBytes(const char* name) {
  test::indexTestResources();
  const uint8_t* bytes = nullptr;
  uint32_t size = 0;
  EXPECT_TRUE(CEmbeddedResources::find(CString(name), bytes, size)) << name;
  return std::vector<uint8_t>(bytes, bytes + size);
}

std::string str(const CCompiledXML& xml, uint16_t index) {
  const CByteBuffer b = xml.string(index).toUTF8();
  return reinterpret_cast<const char*>(b.data());
}

const std::vector<uint8_t> kExample = {
    5,   0,   0,   0,   45,  0,   0,   0,  // N, P
    20,  0,   0,   0,   23,  0,   0,   0,   35,  0,   0,   0,   37,
    0,   0,   0,   21,  0,   0,   0,  // offsets
    0,   '2', 0,   'c', 'o', 'r', 'e', ':', 'o', 'b', 'j', 'e', 'c',
    't', 0,   'p', 0,   'v', 'e', 'r', 's', 'i', 'o', 'n', 0,  // strings in ascending order
    0,   0,   0,   0,                                          // root tag word
    0,   0,   0,   1,   0,                                     // root: no attributes, one child
    1,   0,   2,   0,                                          // child: tag 1, name 2
    0,   1,   0,   3,   0,   4,   0,   0,   0};  // its element: {version, 2}, no children

TEST(CompiledXML, CompilerWritesTheSeventyFiveByteExample) {
  EXPECT_EQ(resourceBytes("Example.xml"), kExample);
}

TEST(CompiledXML, ExampleReadsAsOneObjectWithItsAttribute) {
  test::indexTestResources();
  CCompiledXML xml;
  ASSERT_EQ(xml.loadResource(CString("Example.xml")), nullptr);
  ASSERT_EQ(xml.strings().count(), 5);
  EXPECT_EQ(str(xml, 0), "");
  const CCompiledXMLElement* root = xml.root();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->attributes.count(), 0);
  ASSERT_EQ(root->children.count(), 1);
  const CCompiledXMLElement& child = *root->children[0];
  EXPECT_EQ(str(xml, child.tag), "core:object");
  EXPECT_EQ(str(xml, child.name), "p");
  ASSERT_EQ(child.attributes.count(), 1);
  EXPECT_EQ(str(xml, child.attributes[0].name), "version");
  EXPECT_EQ(str(xml, child.attributes[0].value), "2");
  EXPECT_EQ(child.children.count(), 0);
}

TEST(CompiledXML, TemplatesBecomeDataElements) {
  test::indexTestResources();
  CCompiledXML xml;
  ASSERT_EQ(xml.loadResource(CString("Templates.xml")), nullptr);
  const CCompiledXMLElement& root = *xml.root();
  // Root attributes in document order, "false" kept for the loader to skip.
  ASSERT_EQ(root.attributes.count(), 2);
  EXPECT_EQ(str(xml, root.attributes[0].name), "title");
  EXPECT_EQ(xml.string(root.attributes[0].value).at(0), 0xDCu);
  EXPECT_TRUE(xml.string(root.attributes[0].value).isWide());  // holds U+20AC
  EXPECT_EQ(str(xml, root.attributes[1].value), "false");

  ASSERT_EQ(root.children.count(), 3);
  const CCompiledXMLElement& holder = *root.children[0];
  EXPECT_EQ(str(xml, holder.tag), "template");
  EXPECT_EQ(str(xml, holder.name), "ui:win-settings");
  ASSERT_TRUE(holder.isData());
  EXPECT_EQ(str(xml, holder.dataTag), "ui:window");
  ASSERT_NE(holder.payloadRoot, nullptr);
  const CCompiledXMLElement& window = *holder.payloadRoot;
  ASSERT_EQ(window.attributes.count(), 1);
  EXPECT_EQ(str(xml, window.attributes[0].name), "width");
  ASSERT_EQ(window.children.count(), 2);
  EXPECT_EQ(str(xml, window.children[0]->name), "gain");
  const CCompiledXMLElement& nested = *window.children[1];
  ASSERT_TRUE(nested.isData());
  EXPECT_EQ(str(xml, nested.dataTag), "content");
  EXPECT_EQ(str(xml, nested.payloadRoot->tag), "");
  // The payload starts with its tag word and lies inside the description's bytes.
  EXPECT_EQ(holder.payload[0] | holder.payload[1] << 8, holder.dataTag);

  EXPECT_EQ(str(xml, root.children[1]->name), "p");
  EXPECT_EQ(str(xml, root.children[2]->name), "p");
  EXPECT_EQ(root.children[2]->attributes.count(), 1);
}

TEST(CompiledXML, StringPoolIsOrderedAsTheCompilerPromises) {
  test::indexTestResources();
  CCompiledXML xml;
  ASSERT_EQ(xml.loadResource(CString("Templates.xml")), nullptr);
  const auto bytes = resourceBytes("Templates.xml");
  const uint32_t count = bytes[0] | bytes[1] << 8;
  std::vector<uint32_t> offsets(count);
  for (uint32_t i = 0; i < count; ++i)
    offsets[i] = bytes[8 + 4 * i] | bytes[9 + 4 * i] << 8 | bytes[10 + 4 * i] << 16;
  // Every string once, index 0 empty, bytes laid out in ascending order.
  std::vector<std::string> byOffset;
  std::vector<uint32_t> sorted = offsets;
  std::sort(sorted.begin(), sorted.end());
  for (uint32_t o : sorted) byOffset.emplace_back(reinterpret_cast<const char*>(&bytes[8 + o]));
  EXPECT_TRUE(std::is_sorted(byOffset.begin(), byOffset.end()));
  EXPECT_EQ(std::adjacent_find(byOffset.begin(), byOffset.end()), byOffset.end());
  EXPECT_EQ(byOffset.front(), "");
  EXPECT_EQ(offsets[0], sorted[0]);
  // Numbered in order of first use: the root's first attribute name comes first.
  EXPECT_EQ(str(xml, 1), "title");
}

TEST(CompiledXML, DescriptionNamesNeverReachTheFileSystem) {
  CCompiledXML xml;
  EXPECT_EQ(takeMessage(xml.loadResource(CString("/etc/hostname"))),
            "Resource '/etc/hostname' is not embedded.");
  EXPECT_EQ(xml.root(), nullptr);
}

TEST(CompiledXML, EveryTruncationIsRefused) {
  for (const char* name : {"Example.xml", "Templates.xml"}) {
    const auto full = resourceBytes(name);
    for (size_t n = 0; n < full.size(); ++n) {
      // An exact-size copy, so that a read past the end is caught.
      std::vector<uint8_t> cut(full.begin(), full.begin() + long(n));
      CCompiledXML xml;
      CError* e = xml.parse(cut.empty() ? nullptr : cut.data(), uint32_t(n), true);
      ASSERT_NE(e, nullptr) << name << " cut at " << n;
      CError::free(e);
    }
  }
}

TEST(CompiledXML, DamagedFieldsAreRefused) {
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
    const char* message;
  };
  const Case cases[] = {
      {"string index", [](auto& b) { b[62] = 9; },
       "Corrupt compiled description at byte 62: string index out of range."},
      {"attribute value index", [](auto& b) { b[71] = 5; },
       "Corrupt compiled description at byte 71: string index out of range."},
      {"string count", [](auto& b) { b[0] = 200; },
       "Corrupt compiled description at byte 0: bad string count."},
      {"pool size", [](auto& b) { b[7] = 0x7F; },
       "Corrupt compiled description at byte 4: string pool past the data end."},
      {"string offset", [](auto& b) { b[12] = 200; },
       "Corrupt compiled description at byte 12: string offset or string past the pool end."},
      {"unterminated last string", [](auto& b) { b[52] = 'x'; },
       "Corrupt compiled description at byte 20: string offset or string past the pool end."},
      {"child count", [](auto& b) { b[61] = 0xFF; },
       "Corrupt compiled description at byte 62: child count past the data end."},
      {"attribute count", [](auto& b) { b[67] = 0x40; },
       "Corrupt compiled description at byte 69: attribute count past the data end."},
      {"trailing bytes", [](auto& b) { b.push_back(0); },
       "Corrupt compiled description at byte 75: bytes after the root element."},
      {"data element length",
       [](auto& b) {
         b[66] = 1;
         b[69] = 0x7F;
       },
       "Corrupt compiled description at byte 73: payload past the data end."},
  };
  for (const Case& c : cases) {
    auto bytes = kExample;
    c.damage(bytes);
    CCompiledXML xml;
    EXPECT_EQ(takeMessage(xml.parse(bytes.data(), uint32_t(bytes.size()), false)), c.message)
        << c.what;
  }
}

TEST(CompiledXML, DeepNestingIsRefusedNotOverflowed) {
  // Each level: root with one child {tag 0, name 0} whose element nests again.
  std::vector<uint8_t> bytes = {1, 0, 0, 0, 5, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0};
  for (int level = 0; level < 100000; ++level)
    bytes.insert(bytes.end(), {0, 0, 0, 1, 0, 0, 0, 0, 0});
  bytes.insert(bytes.end(), {0, 0, 0, 0, 0});
  CCompiledXML xml;
  EXPECT_NE(takeMessage(xml.parse(bytes.data(), uint32_t(bytes.size()), true))
                .find("elements nested too deeply"),
            std::string::npos);
}

}  // namespace
}  // namespace zun

namespace zun {
namespace {

TEST(CompiledXML, SharedDataNamesItsInstanceTemplate) {
  test::indexTestResources();
  CCompiledXML xml;
  ASSERT_EQ(xml.loadResource(CString("SharedData.xml")), nullptr);
  const CCompiledXMLElement& root = *xml.root();
  std::string pluginTag;
  for (const CCompiledXMLAttr& a : root.attributes)
    if (str(xml, a.name) == "plugin-tag") pluginTag = str(xml, a.value);
  ASSERT_FALSE(pluginTag.empty());
  bool found = false;
  for (const CCompiledXMLElement* child : root.children)
    found |=
        child->isData() && str(xml, child->tag) == "template" && str(xml, child->name) == pluginTag;
  EXPECT_TRUE(found);
}

}  // namespace
}  // namespace zun
