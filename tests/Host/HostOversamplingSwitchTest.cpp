// Oversampling switched while a tone plays in real time, in both directions and between
// factors, between blocks and within one (a change a host gives a frame offset), with the
// half-band and the linear-phase filters: the output never falls silent for a period of the
// tone, no sample step is larger than a small multiple of the tone's own largest step, and
// the render calls from the change on take nothing from the system allocator, block, wait
// or write (RenderCounters; not counted in sanitized builds).

#include <gtest/gtest.h>

#include <cmath>

#include "support/EditorChurn.h"
#include "support/HostSuite.h"
#include "support/RenderCounters.h"
#include "support/StructuralChanges.h"

namespace hosttest {
namespace oversamplingswitch {
namespace {

constexpr double kRate = 48000;
constexpr double kTone = 1000;
constexpr double kLevel = 0.5;
// A steady tone's largest step, once the output has settled, times this is the largest
// step allowed anywhere (the fades add a little to the tone's own steps).
constexpr double kStepMultiple = 1.25;
// A gap: a whole period of the tone (48 frames) whose largest sample stays below a tenth of
// the tone's peak. (Near a zero crossing single samples are that small.)
constexpr double kQuiet = 0.1;
constexpr size_t kPeriod = size_t(kRate / kTone);
// How far the end of a switched render may lie from one set so from the start.
constexpr double kSettledApart = 1e-3;

struct SwitchCase {
  const char* label;
  const char* algorithm;
  bool linearPhase;
  const char* from;  // oversampling values
  const char* to;
  UInt32 block;
  bool withinBlock;
};

void PrintTo(const SwitchCase& c, std::ostream* os) {
  *os << c.label;
}

const SwitchCase kCases[] = {
    {"Precise 1X to 4X between 512-frame blocks", "Precise", false, "1X", "4X", 512, false},
    {"Precise 4X to 1X within a 512-frame block", "Precise", false, "4X", "1X", 512, true},
    {"Precise 1X to 8X within a 77-frame block", "Precise", false, "1X", "8X", 77, true},
    {"Precise 8X to 2X between 77-frame blocks", "Precise", false, "8X", "2X", 77, false},
    {"Legacy 1X to 2X between 512-frame blocks", "Legacy", false, "1X", "2X", 512, false},
    {"Legacy 8X to 1X within a 77-frame block", "Legacy", false, "8X", "1X", 77, true},
    {"Legacy 2X to 8X within a 512-frame block", "Legacy", false, "2X", "8X", 512, true},
    {"Legacy 4X to 1X between 77-frame blocks", "Legacy", false, "4X", "1X", 77, false},
    {"Precise linear phase 1X to 4X between 512-frame blocks", "Precise", true, "1X", "4X", 512, false},
    {"Legacy linear phase 2X to 1X within a 77-frame block", "Legacy", true, "2X", "1X", 77, true},
};

class OversamplingSwitchCases : public testing::TestWithParam<SwitchCase> {};
// Renders the tone through a fresh real-time instance in c's blocks, oversampling c.from
// from the start; at block changeAt (when given) it switches to c.to, and the render calls
// from there on are counted.
void renderTone(const SwitchCase& c, const char* from, size_t changeAt, const Planes& in,
                Planes& out) {
  std::string why;
  AudioComponent component =
      loadComponent(ComponentCase{"product", productComponentPath(), true, "1Mode"},
                    zun::EHostEntry::factory, why);
  ASSERT_NE(component, nullptr) << why;
  zun::CHostUnit unit;
  ASSERT_EQ(unit.open(component), nullptr);
  CError* e = unit.configure(kRate, 2, c.block);
  ASSERT_EQ(e, nullptr) << errorText(e);
  zun::SHostParam algo, over, gain;
  ASSERT_TRUE(unit.findParameter("Algorit", algo));
  ASSERT_TRUE(unit.findParameter("Oversmp", over));
  ASSERT_TRUE(unit.findParameter("1SgWind", gain));
  // Host values are normalised: each is set by its text.
  const auto set = [&](const zun::SHostParam& p, const char* text, UInt32 offset = 0) {
    float v = 0;
    CError* e = unit.textToValue(p.id, text, v);
    if (!e) e = unit.setParameter(p.id, v, offset);
    return e;
  };
  ASSERT_EQ(set(gain, "0"), nullptr);
  ASSERT_EQ(set(algo, c.algorithm), nullptr);
  ASSERT_EQ(set(over, from), nullptr);
  ASSERT_EQ(editorSetValue(unit, "plugin.modMain.lp-oversampling-enable", c.linearPhase ? 1 : 0),
            noErr);
  const size_t blocks = in[0].size() / c.block;
  out.assign(2, std::vector<float>(in[0].size()));
  resetRenderCounts();
  for (size_t b = 0; b < blocks; ++b) {
    if (b == changeAt) {
      e = set(over, c.to, c.withinBlock ? c.block / 2 : 0);
      ASSERT_EQ(e, nullptr) << errorText(e);
    }
    // What the builder makes goes in as soon as the next block can take it.
    waitForBuilds(productComponentPath());
    const size_t at = b * c.block;
    const float* ip[2] = {in[0].data() + at, in[1].data() + at};
    float* op[2] = {out[0].data() + at, out[1].data() + at};
    if (b >= changeAt) {
      CountingScope counted;
      e = unit.render(ip, op, c.block);
    } else {
      e = unit.render(ip, op, c.block);
    }
    ASSERT_EQ(e, nullptr) << errorText(e);
  }
}

TEST_P(OversamplingSwitchCases, NoGapAndNoStepWhileATonePlays) {
  const SwitchCase& c = GetParam();
  // 0.75 s before the change (the linear-phase filters and Legacy's bands settle), 0.75 s after.
  const size_t blocks = size_t(1.5 * kRate) / c.block;
  const size_t changeBlock = blocks / 2;
  const size_t frames = blocks * c.block;
  Planes in(2, std::vector<float>(frames)), out, steady;
  for (size_t i = 0; i < frames; ++i)
    in[0][i] = in[1][i] = float(kLevel * std::sin(2 * M_PI * kTone * double(i) / kRate));
  renderTone(c, c.from, changeBlock, in, out);
  if (HasFatalFailure()) return;
  const RenderCounts n = renderCounts();
  EXPECT_EQ(n.total(), 0) << "first: " << (firstCountedKind() ? firstCountedKind() : "-");
  if (n.total() > 0) printFirstCountedStack();
  // The same tone with the new setting from the start: where the switched render ends up.
  renderTone(c, c.to, blocks, in, steady);
  if (HasFatalFailure()) return;

  const size_t change = changeBlock * c.block;
  const size_t settled = size_t(0.25 * kRate);
  for (size_t ch = 0; ch < 2; ++ch) {
    SCOPED_TRACE(testing::Message() << "channel " << ch);
    const std::vector<float>& y = out[ch];
    const double own = std::fmax(largestStep(y, settled, change),
                                 largestStep(y, frames - settled, frames));
    ASSERT_GT(own, 0.5 * kLevel * 2 * M_PI * kTone / kRate) << "no tone before or after";
    double worst = 0;
    size_t worstAt = 0;
    for (size_t i = settled; i < frames; ++i) {
      const double step = std::fabs(double(y[i]) - y[i - 1]);
      if (step > worst) worst = step, worstAt = i;
    }
    EXPECT_LE(worst, kStepMultiple * own)
        << "largest step " << worst << " at frame " << worstAt << " (change at " << change
        << "), the tone's own " << own;
    double quietest = kLevel;
    size_t quietestAt = 0;
    for (size_t i = settled; i + kPeriod <= frames; ++i) {
      double peak = 0;
      for (size_t j = i; j < i + kPeriod; ++j) peak = std::fmax(peak, std::fabs(double(y[j])));
      if (peak < quietest) quietest = peak, quietestAt = i;
    }
    EXPECT_GE(quietest, kQuiet * kLevel)
        << "a period of the tone from frame " << quietestAt << " peaks at " << quietest
        << " (change at " << change << ")";
    // Back on the processed signal of the new setting, not left on the dry one.
    double apart = 0;
    for (size_t i = frames - 2048; i < frames; ++i)
      apart = std::fmax(apart, std::fabs(double(y[i]) - steady[ch][i]));
    EXPECT_LE(apart, kSettledApart) << "the end differs from a render set so from the start";
  }
}

INSTANTIATE_TEST_SUITE_P(Changes, OversamplingSwitchCases, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<SwitchCase>& info) {
                           std::string name;
                           for (const char* p = info.param.label; *p; ++p)
                             if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                           return name;
                         });

}  // namespace
}  // namespace oversamplingswitch
}  // namespace hosttest
