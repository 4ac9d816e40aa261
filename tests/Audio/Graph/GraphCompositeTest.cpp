// Composite processes built from the description: automatic chains, bypass states,
// nodes, explicit links, rings and children that cannot be made.

#include <gtest/gtest.h>

#include <vector>

#include "CAudioBuilder.h"
#include "CAudioParam.h"
#include "CAudioProcess.h"
#include "CAudioProcessMB.h"
#include "driver/TestModules.h"
#include "support/GraphFixture.h"

namespace zun::test {
namespace {

using GraphComposite = GraphDescription;

std::vector<std::string> sequenceNames(CAudioProcessBase* p) {
  std::vector<std::string> names;
  for (CAudioProcessBase* child : static_cast<CAudioProcess*>(p)->sequence())
    names.push_back(str(child->fullName()));
  return names;
}

// Renders n frames of a ramp through one channel; returns the output.
std::vector<double> renderRamp(GraphDriver& d, int n, int start = 0) {
  std::vector<double> in(static_cast<size_t>(n)), out(static_cast<size_t>(n), -9.0);
  for (int i = 0; i < n; ++i) in[size_t(i)] = 1.0 + start + i;
  const double* pin[1] = {in.data()};
  double* pout[1] = {out.data()};
  d.render(pin, pout, n);
  return out;
}

TEST_F(GraphComposite, AutoChainSkipsAndRecreatesABypassedChild) {
  ASSERT_EQ(s_loadError, nullptr) << str(CError::getText(s_loadError));
  GraphDriver d;
  ASSERT_EQ(d.build(def("chainXYZ").c_str()), nullptr);
  ASSERT_EQ(d.setInputFormat(1), nullptr);
  std::vector<double> out = renderRamp(d, 64);
  EXPECT_EQ(sequenceNames(d.main()),
            (std::vector<std::string>{"plugin.modMain.X", "plugin.modMain.Y", "plugin.modMain.Z"}));
  EXPECT_EQ(d.outputLatency(), 3);
  EXPECT_EQ(out[3], 1.0);

  CAudioParam* byp = d.collector()->acquireParam(CString("plugin.modMain.bypY"));
  byp->setValue(0, nullptr, nullptr, 1.0);
  out = renderRamp(d, 64, 64);
  EXPECT_EQ(sequenceNames(d.main()),
            (std::vector<std::string>{"plugin.modMain.X", "plugin.modMain.Z"}));
  auto* composite = static_cast<CAudioProcess*>(d.main());
  EXPECT_EQ(composite->findChildRecord(CString("Y"))->process, nullptr);
  EXPECT_EQ(d.outputLatency(), 0);
  EXPECT_EQ(out[10], 65.0 + 10);

  const int made = g_testProcessesMade;
  byp->setValue(0, nullptr, nullptr, 0.0);
  out = renderRamp(d, 64, 128);
  EXPECT_EQ(g_testProcessesMade, made + 1);  // a fresh process for Y
  EXPECT_EQ(sequenceNames(d.main()).size(), 3u);
  EXPECT_EQ(d.outputLatency(), 3);
  // The new Y starts from silence; the output aligns to its latency at once.
  EXPECT_EQ(out[3], 129.0);
}

// With a builder, a state that brings a child back has it made there: the running wiring
// plays on until the child is taken at the start of a block, and nothing is made on the
// rendering thread. A multiband child made that way comes with its bands and crossovers.
// A child a state takes out goes back to the builder, which destroys it.
TEST_F(GraphComposite, WithABuilderChildrenAreMadeAndDestroyedThere) {
  ASSERT_EQ(s_loadError, nullptr) << str(CError::getText(s_loadError));
  GraphDriver d;
  ASSERT_EQ(d.build(def("mbBypassed").c_str()), nullptr);
  ASSERT_EQ(d.setInputFormat(1), nullptr);
  std::vector<double> out = renderRamp(d, 64);
  auto* composite = static_cast<CAudioProcess*>(d.main());
  EXPECT_EQ(sequenceNames(d.main()), std::vector<std::string>{"plugin.modMain.X"});

  CAudioBuilder builder;  // driven by hand: nothing is built until runPending
  CAudioBuilder::setCurrent(&builder);
  CAudioParam* byp = d.collector()->acquireParam(CString("plugin.modMain.bypMB"));
  byp->setValue(0, nullptr, nullptr, 0.0);
  const int made = g_testProcessesMade;
  int start = 64;
  for (int block = 0; block < 2; ++block, start += 64) {
    out = renderRamp(d, 64, start);
    EXPECT_TRUE(composite->buildPending());
    EXPECT_EQ(sequenceNames(d.main()).size(), 1u);
    for (int i = 0; i < 64; ++i) ASSERT_EQ(out[size_t(i)], 1.0 + start + i) << i;
  }
  EXPECT_EQ(g_testProcessesMade, made);
  EXPECT_EQ(builder.runPending(), 1);
  // Three bands, two crossover pairs.
  EXPECT_EQ(g_testProcessesMade, made + 7);
  out = renderRamp(d, 64, start);
  EXPECT_EQ(g_testProcessesMade, made + 7);
  EXPECT_FALSE(composite->buildPending());
  EXPECT_EQ(sequenceNames(d.main()),
            (std::vector<std::string>{"plugin.modMain.X", "plugin.modMain.mb"}));
  auto* mb = dynamic_cast<CAudioProcessMB*>(composite->findChildRecord(CString("mb"))->process);
  ASSERT_NE(mb, nullptr);
  EXPECT_EQ(mb->bandCount(), 3);
  EXPECT_EQ(mb->processCount(), 7);
  // Every band passes its input on.
  for (int i = 0; i < 64; ++i) ASSERT_EQ(out[size_t(i)], 3.0 * (1.0 + start + i)) << i;
  start += 64;

  byp->setValue(0, nullptr, nullptr, 1.0);
  out = renderRamp(d, 64, start);
  EXPECT_EQ(sequenceNames(d.main()), std::vector<std::string>{"plugin.modMain.X"});
  EXPECT_EQ(composite->findChildRecord(CString("mb"))->process, nullptr);
  EXPECT_TRUE(composite->buildPending());  // the multiband child waits to be destroyed
  for (int i = 0; i < 64; ++i) ASSERT_EQ(out[size_t(i)], 1.0 + start + i) << i;
  EXPECT_EQ(builder.runPending(), 1);
  renderRamp(d, 64, start + 64);
  EXPECT_FALSE(composite->buildPending());
  CAudioBuilder::setCurrent(nullptr);
}

TEST_F(GraphComposite, EverythingBypassedPassesTheInputThrough) {
  ASSERT_EQ(s_loadError, nullptr);
  GraphDriver d;
  ASSERT_EQ(d.build(def("allBypassed").c_str()), nullptr);
  ASSERT_EQ(d.setInputFormat(2), nullptr);
  std::vector<double> in(100), out0(100), out1(100);
  for (int i = 0; i < 100; ++i) in[size_t(i)] = i * 0.5;
  const double* pin[2] = {in.data(), in.data()};
  double* pout[2] = {out0.data(), out1.data()};
  d.render(pin, pout, 100, 17);
  EXPECT_TRUE(sequenceNames(d.main()).empty());
  EXPECT_EQ(out0, in);
  EXPECT_EQ(out1, in);
  EXPECT_EQ(static_cast<CAudioProcess*>(d.main())->instanceCount(), 0);
}

TEST_F(GraphComposite, NodesHandTheirSourcesOn) {
  ASSERT_EQ(s_loadError, nullptr);
  GraphDriver d;
  ASSERT_EQ(d.build(def("nodes").c_str()), nullptr);
  ASSERT_EQ(d.setInputFormat(1), nullptr);
  std::vector<double> out = renderRamp(d, 40);
  const std::vector<std::string> seq = sequenceNames(d.main());
  ASSERT_EQ(seq.size(), 3u);
  EXPECT_EQ(seq[0], "plugin.modMain.X");  // Y and M come after the X that feeds both
  EXPECT_EQ(d.outputLatency(), 5);
  EXPECT_EQ(out[5], 1.0);
  auto* composite = static_cast<CAudioProcess*>(d.main());
  CAudioProcessChild* m = composite->findChildRecord(CString("M"));
  ASSERT_NE(m->process, nullptr);
  EXPECT_EQ(composite->findChildRecord(CString("N"))->process, nullptr);
}

TEST_F(GraphComposite, RingsAreReportedAndLeftOut) {
  ASSERT_EQ(s_loadError, nullptr);
  struct Case {
    const char* name;
    size_t running;
  };
  // "ring": A and B feed each other through port 1, C hangs off B. "ring0": A and B feed
  // each other through port 0 and never reach the input; D runs.
  for (const Case c : {Case{"ring", 0}, Case{"ring0", 1}}) {
    SCOPED_TRACE(c.name);
    CapturingConsole console;
    GraphDriver d;
    ASSERT_EQ(d.build(def(c.name).c_str()), nullptr);
    ASSERT_EQ(d.setInputFormat(1), nullptr);
    renderRamp(d, 64);
    renderRamp(d, 64);
    EXPECT_EQ(sequenceNames(d.main()).size(), c.running);
    EXPECT_TRUE(console.contains("process seq err // plugin.modMain"));
    // What the input hands to the children left out comes back to the pool every block.
    auto freeBlocks = [&] {
      int32_t n = 0;
      for (uint32_t k = 0; k <= CAudioBufferPool::kLargeClass; ++k) n += d.pool()->freeCount(k);
      return n;
    };
    const int32_t before = freeBlocks();
    for (int i = 0; i < 20; ++i) renderRamp(d, 64);
    EXPECT_EQ(freeBlocks(), before);
  }
}

TEST_F(GraphComposite, AChildThatCannotBeMadeIsNotWired) {
  ASSERT_EQ(s_loadError, nullptr);
  CapturingConsole console;
  GraphDriver d;
  ASSERT_EQ(d.build(def("failing").c_str()), nullptr);
  ASSERT_EQ(d.setInputFormat(1), nullptr);
  renderRamp(d, 64);
  EXPECT_TRUE(console.contains("No 'multiband-freq-param' attribute defined."));
  EXPECT_EQ(sequenceNames(d.main()),
            (std::vector<std::string>{"plugin.modMain.P1", "plugin.modMain.P2"}));
  EXPECT_EQ(static_cast<CAudioProcess*>(d.main())->findChildRecord(CString("BAD"))->process,
            nullptr);
}

TEST_F(GraphComposite, DuplicateChildNamesAreRefused) {
  ASSERT_EQ(s_loadError, nullptr);
  GraphDriver d;
  ASSERT_EQ(d.build(def("chainXYZ").c_str()), nullptr);
  auto* composite = static_cast<CAudioProcess*>(d.main());
  auto* x = composite->findChildRecord(CString("X"));
  EXPECT_EQ(takeMessage(composite->addProcess(x->definition, CString("X"))),
            "Duplicate audio process name 'X'.");
}

}  // namespace
}  // namespace zun::test
