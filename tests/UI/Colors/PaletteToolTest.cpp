// The palette tool on the test description: a second run writes the same bytes, and its
// two items, embedded, start the palette with no ramp built (this program embeds the items
// the build wrote with it).

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "BoundedWait.h"
#include "ScratchFolder.h"
#include "support/ColorsTestSupport.h"

namespace zun {
namespace {

std::vector<char> fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(PaletteTool, RunsAreByteForByteTheSame) {
  const test::CScratchFolder scratch("zunpalettegen");
  ASSERT_TRUE(scratch.made());
  const std::string& pattern = scratch.path();
  std::vector<std::vector<char>> runs;
  for (int run = 0; run < 2; ++run) {
    const std::string cache = pattern + "/cache" + std::to_string(run);
    const std::string param = pattern + "/param" + std::to_string(run);
    const std::string command = std::string(ZUN_PALETTEGEN_PATH) + " " + ZUN_PALETTE_DESCRIPTION +
                                " " + cache + " " + param + " > /dev/null";
    test::CCommandRun ran;
    ASSERT_TRUE(test::runCommand(command, ran));
    ASSERT_EQ(ran.status, 0);
    runs.push_back(fileBytes(cache));
    runs.push_back(fileBytes(param));
  }
  EXPECT_GT(runs[0].size(), 100u);
  EXPECT_EQ(runs[0], runs[2]);
  EXPECT_EQ(runs[1], runs[3]);
}

TEST(PaletteTool, ItemsLoadBackWithNoRampBuilt) {
  test::freshStores();
  // Every computed record, and every editable colour's values.
  const std::vector<uint8_t> cache = test::readLocalItem("ui-palette-cache");
  ASSERT_GE(cache.size(), 8u);
  EXPECT_EQ(std::vector<uint8_t>(cache.begin(), cache.begin() + 8),
            (std::vector<uint8_t>{2, 0, 0, 0, 11, 0, 0, 0}));
  const std::vector<uint8_t> param = test::readLocalItem("uicolor-palette");
  ASSERT_GE(param.size(), 4u);
  EXPECT_EQ(std::vector<uint8_t>(param.begin(), param.begin() + 4),
            (std::vector<uint8_t>{1, 0, 0, 0}));
  test::ColorEditor e;
  ASSERT_EQ(e.loadError, "");
  for (auto& entry : e.palette()->colors()) EXPECT_TRUE(entry.value->isReady);
  for (int32_t v : test::rampVersions(e.palette())) EXPECT_EQ(v, 0);
  EXPECT_FALSE(e.palette()->changed());
}

}  // namespace
}  // namespace zun
