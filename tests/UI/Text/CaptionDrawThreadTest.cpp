// Captions are drawn by the renderer's workers, one sector per call, while sharing the
// laid-out items: four threads draw the four quarters of a caption at once and each
// quarter matches the same quarter drawn alone.

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "CLinearBitmap.h"
#include "CTextCaption.h"
#include "support/TextFixtures.h"

namespace zun {
namespace {

using textfixtures::CRecordingCaptionOwner;
using textfixtures::CTextWorld;
using textfixtures::text;

std::vector<uint8_t> drawQuarter(const CTextCaption& caption, int32_t quarter) {
  CLinearBitmap canvas;
  EXPECT_EQ(canvas.resize(40, 40, true), nullptr);
  const int32_t x = (quarter % 2) * 40, y = (quarter / 2) * 40;
  caption.draw(canvas, x, y, CRect32{0, 0, 40, 40});
  std::vector<uint8_t> bytes(40 * 40 * 4);
  for (int32_t row = 0; row < 40; ++row) std::memcpy(&bytes[size_t(row) * 160], canvas.row(row), 160);
  return bytes;
}

TEST(CaptionDrawThread, QuartersDrawnTogetherMatchQuartersDrawnAlone) {
  CTextWorld world;
  CRecordingCaptionOwner owner;
  owner.scale = 2;
  CTextCaption caption;
  caption.owner = &owner;
  caption.fontObject = world.font;
  caption.scale = 2;
  caption.outlineColourIndex = 1;
  caption.hAlign = 0;
  caption.vAlign = 0;
  caption.boxWidth = 80;
  caption.boxHeight = 80;
  caption.text = text("Gain [IMG=is.button#Color:Action]");
  caption.measure(caption.width, caption.height, false);
  ASSERT_TRUE(caption.layout());

  std::vector<std::vector<uint8_t>> alone(4), together(4);
  for (int32_t q = 0; q < 4; ++q) alone[size_t(q)] = drawQuarter(caption, q);
  std::vector<std::thread> workers;
  for (int32_t q = 0; q < 4; ++q)
    workers.emplace_back([&, q] { together[size_t(q)] = drawQuarter(caption, q); });
  for (std::thread& t : workers) t.join();
  int32_t painted = 0;
  for (int32_t q = 0; q < 4; ++q) {
    EXPECT_EQ(together[size_t(q)], alone[size_t(q)]) << q;
    for (uint8_t b : alone[size_t(q)]) painted += b != 0;
  }
  EXPECT_GT(painted, 0);
}

}  // namespace
}  // namespace zun
