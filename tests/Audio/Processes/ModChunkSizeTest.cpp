// Every module gives the same output, and the meter the same records, whatever the chunk
// sizes the host renders in.

#include <cmath>

#include "support/ProcessTestSupport.h"

namespace zun::test {
namespace {

using ChunkSize = ProcessTest;

TEST_F(ChunkSize, OutputDoesNotDependOnTheChunks) {
  struct Case {
    const char* def;
    int channels;
  };
  const Case cases[] = {
      {"env", 2},
      {"envCeiling", 2},
      {"ratio", 2},
      {"damper", 1},
      {"comp", 1},
      {"gliss", 2},
      {"glissRls", 1},
      {"glissSus", 1},
      {"gain", 2},
      {"rms", 2},
      {"abs", 1},
      {"max", 1},
      {"sub", 1},
      {"mix", 1},
      {"bypass", 2},
      {"leveler", 3},
      {"node", 2},
      {"inRouter", 2},
      {"msCoder", 2},
      {"msRoundTrip", 2},
      {"meter", 1},
      {"meterDiff", 1},
      {"meterCompression", 1},
  };
  const std::vector<std::vector<int>> chunkings = {{1}, {7, 300}, {512, 5, 64}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.def);
    std::vector<Signal> in;
    for (int ch = 0; ch < c.channels; ++ch) {
      Signal x = bursts(9000, 17u + uint32_t(ch), 1000);
      // Levels for the detectors that expect them.
      for (double& v : x) v = std::fabs(v) + 0.001 * ch;
      in.push_back(x);
    }
    auto setUp = [&](Rig& rig) {
      if (std::string(c.def) == "inRouter") {
        rig.setElements("routing", {2, 1});
      } else if (std::string(c.def) == "msCoder") {
        rig.setElements("pairs", {1, 1});
      } else if (std::string(c.def) == "leveler") {
        rig.set("linking", 0.5);
        rig.set("avg-mode", 1);
      }
    };
    Rig reference(c.def, c.channels);
    setUp(reference);
    const std::vector<Signal> expected = reference.run(in, {512});
    for (const std::vector<int>& chunks : chunkings) {
      SCOPED_TRACE(chunks.size());
      Rig rig(c.def, c.channels);
      setUp(rig);
      EXPECT_EQ(rig.run(in, chunks), expected);
      ASSERT_EQ(rig.viz.meters.size(), reference.viz.meters.size());
      for (size_t k = 0; k < rig.viz.meters.size(); ++k) {
        EXPECT_EQ(rig.viz.meters[k].level, reference.viz.meters[k].level) << k;
        EXPECT_EQ(rig.viz.meters[k].peak, reference.viz.meters[k].peak) << k;
        EXPECT_NEAR(rig.viz.meters[k].time, reference.viz.meters[k].time, 1e-12) << k;
      }
    }
  }
}

}  // namespace
}  // namespace zun::test
