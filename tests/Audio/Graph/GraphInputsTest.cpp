// Ports, links and the per-block input work: connection edits, the input plan (buses,
// slots, combination of several sources), latency alignment and timers.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "CAudioProcessBase.h"
#include "CNotifyServer.h"
#include "support/GraphFixture.h"

namespace zun::test {
namespace {

class GraphInputs : public ::testing::Test {
protected:
  void SetUp() override {
    ensureGraphTypes();
    root = poolNew<CObject>(poolNew<CNotifyServer>());
    context.poolSet = &set;
    context.pool = set.getPool(0);
  }
  void TearDown() override {
    for (CAudioProcessBase* p : processes) poolDelete(p);
    set.reset();
    root->destroy();
  }
  // A plain leaf made from a "test:output" definition with the given attributes.
  CAudioProcessBase* sink(Attrs attrs = {}) {
    auto* def = dynamic_cast<CAudioProcessDefBase*>(makeObject(root, "test:output", "sink", attrs));
    CAudioProcessBase* p = nullptr;
    CError::free(
        def->createProcess(&p, CString("plugin.sink"), &context, 0, 0, context.pool, false, false));
    processes.push_back(p);
    return p;
  }
  // A link into port of p with one channel per id, all at latency lat[i].
  CAudioProcessLink* link(CAudioProcessBase* p, uint32_t port, std::vector<uint32_t> ids,
                          std::vector<uint32_t> lat = {}, uint32_t bus = 0, double rate = 44100) {
    CAudioProcessLink* l = p->newInputLink(port, bus);
    std::vector<CAudioChannelDesc> d;
    for (size_t i = 0; i < ids.size(); ++i) d.push_back({ids[i], 0, i < lat.size() ? lat[i] : 0});
    EXPECT_TRUE(l->setFormat(d.data(), int32_t(d.size()), rate));
    return l;
  }
  // Fills every channel of l with a block of n samples f(channel index, i).
  template <typename F>
  void fill(CAudioProcessLink* l, uint32_t n, F f) {
    for (uint32_t c = 0; c < l->channelCount; ++c) {
      double* b = context.pool->alloc(n * sizeof(double));
      for (uint32_t i = 0; i < n; ++i) b[i] = f(c, i);
      l->channels[c].ch.buffer = b;
    }
    l->frames = n;
  }

  CObject* root = nullptr;
  CAudioBufferPoolSet set;
  CAudioProcessContext context;
  std::vector<CAudioProcessBase*> processes;
};

TEST_F(GraphInputs, SeveralLinksIntoOneSlotCombine) {
  struct Case {
    const char* mode;
    int sources;
    double (*expected)(const std::vector<double>&);
  };
  auto sum = [](const std::vector<double>& v) {
    double s = 0;
    for (double x : v) s += x;
    return s;
  };
  const Case cases[] = {
      {"", 2, sum},
      {"", 3, sum},
      {"", 7, sum},
      {"avg", 2, [](const std::vector<double>& v) { return (v[0] + v[1]) * 0.5; }},
      {"avg", 5,
       [](const std::vector<double>& v) {
         double s = 0;
         for (double x : v) s += x;
         return s * (1.0 / 5.0);
       }},
      {"max", 2, [](const std::vector<double>& v) { return std::max(v[0], v[1]); }},
      {"max", 6,
       [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.sources));
    CAudioProcessBase* p = sink({{"input-combo-mode", c.mode}});
    std::vector<CAudioProcessLink*> links;
    for (int s = 0; s < c.sources; ++s) links.push_back(link(p, 0, {0}));
    auto value = [](int s, uint32_t i) { return double((int(i) * (s + 3)) % 11) - 5.0 + s; };
    for (int s = 0; s < c.sources; ++s)
      fill(links[size_t(s)], 64, [&](uint32_t, uint32_t i) { return value(s, i); });
    p->prepareInputs();
    CAudioProcessPort* port = p->port0();
    ASSERT_EQ(port->channelCount, 1u);
    const double* out = port->sources[0]->buffer;
    for (uint32_t i = 0; i < 64; ++i) {
      std::vector<double> v;
      for (int s = 0; s < c.sources; ++s) v.push_back(value(s, i));
      ASSERT_EQ(out[i], c.expected(v)) << i;
    }
    // A made block, not one of the sources.
    for (CAudioProcessLink* l : links) EXPECT_NE(out, l->channels[0].ch.buffer);
    EXPECT_EQ(audioBufferHeader(out)->useCount, 1u);
    p->releaseInputs();
  }
}

TEST_F(GraphInputs, SingleSourcesPassByReferenceAndBusesFilter) {
  CAudioProcessBase* p = sink();
  CAudioProcessLink* a = link(p, 0, {1, 3});
  CAudioProcessLink* b = link(p, 0, {16 + 5, 7}, {}, 1);  // takes bus 1 only: slot 5
  fill(a, 8, [](uint32_t c, uint32_t i) { return c * 100.0 + i; });
  fill(b, 8, [](uint32_t c, uint32_t i) { return c * 1000.0 + i; });
  p->prepareInputs();
  CAudioProcessPort* port = p->port0();
  ASSERT_EQ(port->channelCount, 3u);
  EXPECT_EQ(port->channels[0].ch.slot, 1u);
  EXPECT_EQ(port->channels[1].ch.slot, 3u);
  EXPECT_EQ(port->channels[2].ch.slot, 5u);
  EXPECT_EQ(port->sources[0]->buffer, a->channels[0].ch.buffer);
  EXPECT_EQ(port->sources[1]->buffer, a->channels[1].ch.buffer);
  EXPECT_EQ(port->sources[2]->buffer, b->channels[0].ch.buffer);
  p->releaseInputs();
}

TEST_F(GraphInputs, InputsAreAlignedToTheLargestLatency) {
  CAudioProcessBase* p = sink();
  CAudioProcessLink* a = link(p, 0, {0}, {0});
  CAudioProcessLink* b = link(p, 0, {1}, {64});
  std::vector<double> outA, outB;
  for (int block = 0; block < 4; ++block) {
    fill(a, 50, [&](uint32_t, uint32_t i) { return 1.0 + block * 50 + i; });
    fill(b, 50, [&](uint32_t, uint32_t i) { return -1.0 - block * 50 - i; });
    p->prepareInputs();
    for (uint32_t i = 0; i < 50; ++i) {
      outA.push_back(p->port0()->sources[0]->buffer[i]);
      outB.push_back(p->port0()->sources[1]->buffer[i]);
    }
    p->releaseInputs();
  }
  ASSERT_EQ(p->delayList().count(), 1);
  EXPECT_EQ(p->delayList()[0]->delay.crossfadeLength(), 662);  // round(0.015 * 44100)
  EXPECT_EQ(p->delayList()[0]->delay.readTap().delay, 64);
  EXPECT_EQ(p->inputLatency(), 64);
  EXPECT_EQ(p->port0()->channels[0].ch.latency, 64u);
  EXPECT_EQ(p->port0()->channels[1].ch.latency, 64u);
  for (size_t i = 0; i < outA.size(); ++i) {
    EXPECT_EQ(outA[i], i < 64 ? 0.0 : 1.0 + double(i - 64)) << i;
    EXPECT_EQ(outB[i], -1.0 - double(i)) << i;
  }
}

TEST_F(GraphInputs, ControlInputsPrimeWithTheirFirstValue) {
  CAudioProcessBase* p = sink({{"is-comp-input", "true"}});
  CAudioProcessLink* a = link(p, 0, {0}, {0});
  CAudioProcessLink* b = link(p, 0, {1}, {10});
  fill(a, 20, [](uint32_t, uint32_t i) { return 0.5 + i; });
  fill(b, 20, [](uint32_t, uint32_t) { return 0.0; });
  p->prepareInputs();
  for (uint32_t i = 0; i < 10; ++i) EXPECT_EQ(p->port0()->sources[0]->buffer[i], 0.5);
  EXPECT_EQ(p->port0()->sources[0]->buffer[10], 0.5);
  EXPECT_EQ(p->port0()->sources[0]->buffer[11], 1.5);
  p->releaseInputs();
}

TEST_F(GraphInputs, ConnectionEdits) {
  CAudioProcessBase* src = sink();
  CAudioProcessBase* dst = sink();
  EXPECT_EQ(dst->findPort(2), nullptr);
  src->addOutput(dst, 2, 0);  // makes the port
  src->addOutput(dst, 2, 0);  // a second link to the same port and bus
  ASSERT_NE(dst->findPort(2), nullptr);
  EXPECT_EQ(dst->findPort(2)->links.count(), 2);
  CAudioProcessLink* second = dst->findPort(2)->links[1];
  src->removeOutput(dst, 2, 0);  // the first match only
  ASSERT_EQ(dst->findPort(2)->links.count(), 1);
  EXPECT_EQ(dst->findPort(2)->links[0], second);
  EXPECT_EQ(src->outputLink(0), second);

  // An identical format leaves the counter alone; a group change raises it.
  const uint32_t before = dst->changeCounter();
  CAudioChannelDesc d[2] = {{0, 0, 0}, {1, 0, 0}};
  second->setFormat(d, 2, 48000);
  const uint32_t after = dst->changeCounter();
  EXPECT_GT(after, before);
  second->setFormat(d, 2, 48000);
  EXPECT_EQ(dst->changeCounter(), after);
  d[1].group = 1;
  second->setFormat(d, 2, 48000);
  EXPECT_GT(dst->changeCounter(), after);
  // Beyond the limits a format is refused and nothing changes.
  CAudioChannelDesc many[33] = {};
  for (uint32_t i = 0; i < 33; ++i) many[i].id = i % 32;
  EXPECT_FALSE(second->setFormat(many, 33, 48000));
  CAudioChannelDesc wide = {32, 0, 0};
  EXPECT_FALSE(second->setFormat(&wide, 1, 48000));
  EXPECT_EQ(second->channelCount, 2u);

  // Removing the last link of port 2 drops the port at the next block.
  src->removeOutput(dst, 2, 0);
  CAudioProcessLink* main = link(dst, 0, {0});
  fill(main, 4, [](uint32_t, uint32_t) { return 0.0; });
  dst->prepareInputs();
  dst->releaseInputs();
  EXPECT_EQ(dst->findPort(2), nullptr);
}

TEST_F(GraphInputs, ALeafKeepsAtMostSeventeenOutputs) {
  CapturingConsole console;
  CAudioProcessBase* src = sink();
  CAudioProcessBase* dst = sink();
  for (int i = 0; i < 18; ++i) src->addOutput(dst, uint32_t(i % 4), 0);
  EXPECT_EQ(src->outputLinkCount(), 17);
  int links = 0;
  for (CAudioProcessPort* port : dst->ports()) links += port->links.count();
  EXPECT_EQ(links, 17);
  EXPECT_TRUE(console.contains("Too many output connections // plugin.sink"));
}

TEST_F(GraphInputs, ForwardsAndEmptiedPortsRaiseTheChangeCounter) {
  CAudioProcessBase* a = sink();
  CAudioProcessBase* b = sink();
  a->connectPort(3, b, 0);
  CAudioProcessLink* in = link(a, 3, {2});
  fill(in, 16, [](uint32_t, uint32_t i) { return double(i); });
  CAudioProcessLink* l0 = link(a, 0, {0});
  fill(l0, 16, [](uint32_t, uint32_t) { return 0.0; });
  a->prepareInputs();
  CAudioProcessLink* forward = b->port0()->links[0];
  EXPECT_EQ(forward->channelCount, 1u);
  EXPECT_EQ(forward->channels[0].ch.slot, 2u);
  EXPECT_EQ(forward->channels[0].ch.buffer, in->channels[0].ch.buffer);
  EXPECT_EQ(audioBufferHeader(in->channels[0].ch.buffer)->useCount, 2u);
  EXPECT_EQ(forward->frames, 16u);
  a->releaseInputs();
  b->prepareInputs();
  b->releaseInputs();
  // Port 3 keeps its link: no change. Port 0 never raises it.
  uint32_t c = a->changeCounter();
  a->disconnectPort(3, b, 0);
  EXPECT_EQ(a->changeCounter(), c);
  a->connectPort(4, b, 0);
  c = a->changeCounter();
  a->disconnectPort(4, b, 0);
  EXPECT_EQ(a->changeCounter(), c + 1);
}

TEST_F(GraphInputs, TimersFireOnThePassThatFindsThemDue) {
  CAudioProcessBase* p = sink();
  CAudioProcessLink* l = link(p, 0, {0}, {}, 0, 48000);
  uint8_t flag = 0;
  fill(l, 512, [](uint32_t, uint32_t) { return 0.0; });
  p->prepareInputs();  // the first block plans
  p->releaseInputs();
  p->addTimer(0.01, &flag);
  p->setUpdatePending();
  int blocks = 0;
  while (!flag && blocks < 10) {
    fill(l, 512, [](uint32_t, uint32_t) { return 0.0; });
    p->prepareInputs();
    p->releaseInputs();
    ++blocks;
  }
  EXPECT_EQ(blocks, 2);  // one decrement of 512/48000 s, then due
  EXPECT_FALSE(p->hasTimers());
}

}  // namespace
}  // namespace zun::test
