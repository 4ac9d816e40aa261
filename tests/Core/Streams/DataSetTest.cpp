// Data sets: loading by resource name or path, saving to files and buffers.

#include <gtest/gtest.h>

#include "CDataSet.h"
#include "CMemoryReader.h"
#include "CString.h"
#include "CWriteSeqBuffer.h"
#include "support/StreamFixtures.h"

namespace zun {
namespace {

using test::takeLines;

constexpr uint32_t kDstr = 0x72747364;

// A data set holding one text in a string item block.
class CTextItem : public CDataSet {
public:
  uint32_t getTypeId() const override { return 0x74786574; }
  CError* read(CInputStream& stream) override {
    CByteBuffer data;
    if (CError* e = stream.readCompressedData(data, kDstr)) return e;
    CMemoryReader reader(data.data(), int32_t(data.size()));
    return reader.readString(text);
  }
  CError* write(COutputStream& stream) override {
    CWriteSeqBuffer buffer;
    if (CError* e = buffer.writeString(text)) return e;
    CByteBuffer data;
    buffer.copyTo(data);
    return stream.writeCompressedData(data, kDstr);
  }

  CString text;
};

TEST(DataSet, LoadsAnEmbeddedItemByName) {
  test::indexTestResources();
  CTextItem item;
  ASSERT_EQ(item.load(CString("AppDataLocal_uicolor-name")), nullptr);
  EXPECT_EQ(item.text, CString("Gray"));
}

TEST(DataSet, BufferRoundTripWritesIdenticalBytes) {
  CTextItem item;
  const uint32_t wide[] = {'G', 0x20AC, 'y', 0};
  item.text = CString(wide);
  CByteBuffer first;
  ASSERT_EQ(item.saveToBuffer(first), nullptr);
  CTextItem copy;
  ASSERT_EQ(copy.loadFromBuffer(first), nullptr);
  EXPECT_EQ(copy.text, item.text);
  CByteBuffer second;
  ASSERT_EQ(copy.saveToBuffer(second), nullptr);
  EXPECT_EQ(test::toVector(second), test::toVector(first));
}

TEST(DataSet, FileRoundTripAndFailures) {
  const test::CScratchFolder scratch("zunstreams-");
  const std::string folder = scratch.path();
  CTextItem item;
  item.text = CString("Scheme");
  const std::string path = folder + "/item.bin";
  ASSERT_EQ(item.save(CString(path.c_str())), nullptr);
  CTextItem loaded;
  ASSERT_EQ(loaded.load(CString(path.c_str())), nullptr);
  EXPECT_EQ(loaded.text, CString("Scheme"));

  auto lines = takeLines(item.save(CString((folder + "/none/item.bin").c_str())));
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0],
            "Unable to open file '" + folder + "/none/item.bin' for rewriting (error 2).");
  EXPECT_EQ(lines.back().rfind("Sources/Core/CDataSet", 0), 0u);

  lines = takeLines(loaded.load(CString((folder + "/missing").c_str())));
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "Unable to open file '" + folder + "/missing' for reading (error 2).");
  EXPECT_EQ(lines.back().rfind("Sources/Core/CDataSet", 0), 0u);

  CByteBuffer garbage;
  test::fill(garbage, {1, 2, 3});
  EXPECT_FALSE(takeLines(loaded.loadFromBuffer(garbage)).empty());
}

}  // namespace
}  // namespace zun
