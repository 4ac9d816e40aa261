// Memory readers, the embedded-resource index and the resource reader.

#include <gtest/gtest.h>

#include <fstream>

#include "CMemoryReader.h"
#include "CResourceReader.h"
#include "CString.h"
#include "support/StreamFixtures.h"

namespace zun {
namespace {

using test::takeLines;
using test::takeMessage;

TEST(MemoryReader, ExactAndUpToReads) {
  const uint8_t data[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  CMemoryReader reader(data, 10);
  uint8_t out[16] = {};
  EXPECT_EQ(takeMessage(reader.read(out, int32_t{11})),
            "Premature end of memory resource while reading (pos 0, count 11, size 10).");
  int64_t position = -1;
  reader.getPosition(position);
  EXPECT_EQ(position, 0);  // a failed read consumes nothing
  uint32_t count = 100;
  ASSERT_EQ(reader.read(out, count), nullptr);
  EXPECT_EQ(count, 10u);
  EXPECT_EQ(out[9], 9);
  count = 5;
  ASSERT_EQ(reader.read(out, count), nullptr);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(reader.getMemoryPointer(), nullptr);
}

TEST(MemoryReader, SkipAndSeekStayInside) {
  const uint8_t data[10] = {};
  CMemoryReader reader(data, 10);
  ASSERT_EQ(reader.skip(4), nullptr);
  EXPECT_EQ(takeMessage(reader.skip(7)),
            "Premature end of memory resource while skipping (pos 4, count 7, size 10).");
  EXPECT_NE(takeMessage(reader.skip(-5)), "");
  EXPECT_NE(takeMessage(reader.read(const_cast<uint8_t*>(data), int32_t{-1})), "");
  ASSERT_EQ(reader.setPosition(10), nullptr);
  EXPECT_EQ(takeMessage(reader.setPosition(11)),
            "Positioning beyond memory resource end (newpos 11, size 10).");
  EXPECT_NE(takeMessage(reader.setPosition(-1)), "");
  int64_t position = 0;
  reader.getPosition(position);
  EXPECT_EQ(position, 10);
}

TEST(MemoryReaderStatic, PointerFollowsThePosition) {
  const uint8_t data[3] = {1, 2, 3};
  CMemoryReaderStatic reader(data, 3);
  EXPECT_EQ(reader.getMemoryPointer(), data);
  ASSERT_EQ(reader.skip(2), nullptr);
  EXPECT_EQ(reader.getMemoryPointer(), data + 2);
  ASSERT_EQ(reader.skip(1), nullptr);
  EXPECT_EQ(reader.getMemoryPointer(), nullptr);
}

TEST(ResourceReader, OpensEmbeddedDescriptionsInPlace) {
  test::indexTestResources();
  CResourceReader reader;
  ASSERT_EQ(reader.open(CString("SharedData.xml")), nullptr);
  const uint8_t* bytes = nullptr;
  uint32_t size = 0;
  ASSERT_TRUE(CEmbeddedResources::find(CString("SharedData.xml"), bytes, size));
  EXPECT_EQ(reader.getMemoryPointer(), bytes);
  int64_t streamSize = 0;
  ASSERT_EQ(reader.getSize(streamSize), nullptr);
  EXPECT_EQ(streamSize, int64_t(size));
  // The size field in front of the bytes is the one the table carries.
  EXPECT_EQ(uint32_t(bytes[-4] | bytes[-3] << 8 | bytes[-2] << 16 | bytes[-1] << 24), size);
}

TEST(ResourceReader, LaterRowOfTheSameNameWins) {
  test::indexTestResources();
  CResourceReader reader;
  ASSERT_EQ(reader.open(CString("Twice")), nullptr);
  char text[7] = {};
  ASSERT_EQ(reader.read(text, int32_t{6}), nullptr);
  EXPECT_STREQ(text, "second");
  EXPECT_EQ(
      takeLines(reader.read(text, int32_t{1})).back().rfind("Sources/Core/CResourceReader", 0), 0u);
}

TEST(ResourceReader, FilesOnlyWhereTheCallerMeansAFile) {
  test::indexTestResources();
  const test::CScratchFolder scratch("zunstreams-");
  const std::string folder = scratch.path();
  const std::string path = folder + "/plain.bin";
  std::ofstream(path) << "file!";

  CResourceReader reader;
  ASSERT_EQ(reader.open(CString(path.c_str())), nullptr);
  EXPECT_EQ(reader.getMemoryPointer(), nullptr);
  char text[6] = {};
  ASSERT_EQ(reader.read(text, int32_t{5}), nullptr);
  EXPECT_STREQ(text, "file!");

  EXPECT_EQ(takeMessage(reader.open(CString(path.c_str()), CResourceReader::EOpen::kResourceOnly)),
            "Resource '" + path + "' is not embedded.");
  const auto lines = takeLines(reader.open(CString((folder + "/missing").c_str())));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "Unable to open file '" + folder + "/missing' for reading (error 2).");
  EXPECT_EQ(lines[2].rfind("Sources/Core/CResourceReader", 0), 0u);
}

TEST(ResourceReader, UnopenedReaderReportsInsteadOfCrashing) {
  CResourceReader reader;
  uint8_t byte = 0;
  EXPECT_NE(takeMessage(reader.read(&byte, int32_t{1})), "");
  EXPECT_EQ(reader.getMemoryPointer(), nullptr);
}

}  // namespace
}  // namespace zun
