// The collector: queueing and merging changes for the render thread, applying them to
// render copies and change slots, lock depths with held-back notifications, and remaps.

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "CAudioParamCollector.h"
#include "support/ParamTestSupport.h"

namespace zun::test {
namespace {

CAudioParamChange floatRecord(uint32_t group, uint32_t first, int32_t count, bool truncate,
                              const double* values) {
  CAudioParamChange r;
  r.group = group;
  r.first = first;
  r.count = count;
  r.truncate = truncate;
  r.values = values;
  return r;
}

int pendingCount(CAudioParamCollector* c) {
  CAudioParamChangeList* list = c->takePendingChanges();
  int n = 0;
  for (auto* q = list ? list->head : nullptr; q; q = q->next) ++n;
  // Give the list back so the test can go on with it.
  c->submitChangeList(list);
  return n;
}

struct Bound {
  Instance in;
  CAudioParam* p;
  Bound() {
    p = in.collector->acquireParam(CString("p"));
    p->setDef(&floatDef()->info(), nullptr, nullptr);
    in.renderChunk();
  }
};

TEST(ParamCollectorTest, QueuedChangesMergeOrStaySeparate) {
  Bound b;
  const double v[] = {10, 20, 30};
  b.p->setValues(floatRecord(1, 0, 1, false, v), nullptr, nullptr);
  b.p->setValues(floatRecord(1, 0, 1, false, v + 1), nullptr, nullptr);
  EXPECT_EQ(pendingCount(b.in.collector), 1);
  b.in.renderChunk();
  EXPECT_EQ(b.p->renderCopy().groupValues(1)[0], 20.0);

  b.p->setValues(floatRecord(0, 0, 2, false, v), nullptr, nullptr);
  b.p->setValues(floatRecord(0, 5, 1, false, v), nullptr, nullptr);  // widened to [2, 6)
  EXPECT_EQ(pendingCount(b.in.collector), 1);
  b.in.renderChunk();

  // A queued 9999 change keeps the next change of group 0 from merging into the first,
  // which it drops from the list.
  b.p->setValues(floatRecord(0, 0, 1, false, v), nullptr, nullptr);
  b.p->setDefaultValues(int32_t(kParamAllGroups), -1, true, nullptr, nullptr);
  b.p->setValues(floatRecord(0, 0, 1, false, v + 2), nullptr, nullptr);
  EXPECT_EQ(pendingCount(b.in.collector), 2);
  b.in.renderChunk();
  EXPECT_EQ(b.p->renderCopy().groupValues(0)[0], 30.0);

  // With the environment active every change is appended, never merged; one a later change
  // of the same run writes over is dropped, the others are applied in order.
  b.in.env->setActive(true);
  b.p->setValues(floatRecord(1, 0, 1, false, v), nullptr, nullptr);
  b.p->setValues(floatRecord(1, 0, 1, false, v + 1), nullptr, nullptr);
  EXPECT_EQ(pendingCount(b.in.collector), 1);
  b.p->setValues(floatRecord(0, 0, 2, false, v), nullptr, nullptr);
  b.p->setValues(floatRecord(0, 1, 1, false, v + 2), nullptr, nullptr);
  b.p->setValues(floatRecord(0, 0, 2, true, v + 1), nullptr, nullptr);  // truncates: not alike
  EXPECT_EQ(pendingCount(b.in.collector), 4);
  uint8_t changed = 0;
  uint32_t mask = 0;
  CAudioParamChangeSlot* slot = b.p->addChangeSlot(nullptr, &changed, &mask, 1, -1);
  EXPECT_TRUE(b.in.collector->tryApplyPendingChanges());
  EXPECT_EQ(b.p->renderCopy().groupValues(1)[0], 20.0);
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(mask, 2u);
  EXPECT_EQ(b.p->renderCopy().elementCount(0), 2);
  EXPECT_EQ(b.p->renderCopy().groupValues(0)[0], 20.0);
  EXPECT_EQ(b.p->renderCopy().groupValues(0)[1], 30.0);
  b.p->removeChangeSlot(slot);
}

TEST(ParamCollectorTest, GapKeepsChangesApart) {
  CAudioParamQueuedChange e;
  const double a[] = {1, 2}, r[] = {5};
  e.record = floatRecord(0, 0, 2, false, a);
  e.values.setCount(2);
  e.values[0] = 1;
  e.values[1] = 2;
  e.attach();
  EXPECT_FALSE(CAudioParamCollector::mergeChange(e, floatRecord(0, 5, 1, false, r)));
  EXPECT_FALSE(CAudioParamCollector::mergeChange(e, floatRecord(kParamAllGroups, 0, 1, true, r)));
  EXPECT_EQ(e.record.count, 2);
}

// A merged change must act like the queued change followed by the new one: both paths
// are applied to stores holding the same values and compared.
TEST(ParamCollectorTest, MergedChangeEqualsBothApplied) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> pos(0, 6), len(0, 4), coin(0, 1), start(0, 5);
  const double defaults[] = {0.5};
  int merged = 0;
  for (int round = 0; round < 2000; ++round) {
    const int c0 = start(rng);
    std::vector<double> initial(c0);
    for (int k = 0; k < c0; ++k) initial[k] = 100 + k;
    std::vector<double> ev(len(rng)), rv(len(rng));
    for (size_t k = 0; k < ev.size(); ++k) ev[k] = 200 + double(k);
    for (size_t k = 0; k < rv.size(); ++k) rv[k] = 300 + double(k);
    const CAudioParamChange E = floatRecord(0, pos(rng), int(ev.size()), coin(rng), ev.data());
    const CAudioParamChange R = floatRecord(0, pos(rng), int(rv.size()), coin(rng), rv.data());
    auto fresh = [&](CAudioParamStorage& s) {
      s.applyChange(floatRecord(kParamAllGroups, 0, 1, true, defaults));
      s.applyChange(floatRecord(0, 0, c0, true, initial.data()));
    };
    CAudioParamStorage both, once;
    fresh(both);
    fresh(once);
    both.applyChange(E);
    both.applyChange(R);
    CAudioParamQueuedChange q;
    q.record = E;
    q.values.setCount(E.count);
    for (int k = 0; k < E.count; ++k) q.values[k] = ev[k];
    q.attach();
    if (!CAudioParamCollector::mergeChange(q, R)) continue;
    ++merged;
    once.applyChange(q.record);
    ASSERT_EQ(once.elementCount(0), both.elementCount(0)) << "round " << round;
    for (int k = 0; k < both.elementCount(0); ++k)
      ASSERT_EQ(once.groupValues(0)[k], both.groupValues(0)[k]) << "round " << round;
  }
  EXPECT_GT(merged, 500);
}

// Render copy and values of a parameter hold the same groups and elements.
void expectRenderFollows(CAudioParam* p, const char* what) {
  const CAudioParamStorage& v = p->values();
  const CAudioParamStorage& r = p->renderCopy();
  ASSERT_EQ(r.groupCount(), v.groupCount()) << what << " " << str(p->name());
  for (int32_t g = 0; g < v.groupCount(); ++g) {
    ASSERT_EQ(r.elementCount(g), v.elementCount(g)) << what << " group " << g;
    for (int32_t k = 0; k < v.elementCount(g); ++k)
      ASSERT_EQ(r.groupValues(g)[k], v.groupValues(g)[k]) << what << " group " << g << " @" << k;
  }
}

// The merge target is found per parameter and group, also in a list that was given back
// whole, and not across a 9999 change that came in through a submitted list.
TEST(ParamCollectorTest, MergeTargetIsTheParametersLastChangeOfTheGroup) {
  Bound b;
  CAudioParam* q = b.in.collector->acquireParam(CString("q"));
  q->setDef(&floatDef()->info(), nullptr, nullptr);
  b.in.renderChunk();
  const double v[] = {10, 11, 12, 13, 14, 15, 16, 17};
  b.p->setValues(floatRecord(1, 0, 1, false, v + 0), nullptr, nullptr);
  q->setValues(floatRecord(1, 0, 1, false, v + 1), nullptr, nullptr);
  b.p->setValues(floatRecord(0, 0, 1, false, v + 2), nullptr, nullptr);
  b.p->setValues(floatRecord(1, 0, 1, false, v + 3), nullptr, nullptr);
  q->setValues(floatRecord(1, 0, 1, false, v + 4), nullptr, nullptr);
  EXPECT_EQ(pendingCount(b.in.collector), 3);
  // pendingCount gave the list back whole: its entries are found again.
  b.p->setValues(floatRecord(1, 0, 1, false, v + 5), nullptr, nullptr);
  EXPECT_EQ(pendingCount(b.in.collector), 3);

  CAudioParamChangeList* list = CAudioParamCollector::newChangeList();
  CAudioParamChangeContext context{nullptr, list, 0};
  b.p->setDefaultValues(int32_t(kParamAllGroups), -1, true, nullptr, &context);
  b.in.collector->submitChangeList(list);
  // The 9999 change drops p's two pending changes: q's and the 9999 are left.
  EXPECT_EQ(pendingCount(b.in.collector), 2);
  b.p->setValues(floatRecord(1, 0, 1, false, v + 6), nullptr, nullptr);  // after the 9999
  q->setValues(floatRecord(1, 0, 1, false, v + 7), nullptr, nullptr);    // merges into q's
  EXPECT_EQ(pendingCount(b.in.collector), 3);
  b.in.renderChunk();
  EXPECT_EQ(b.p->renderCopy().groupValues(1)[0], 16.0);
  EXPECT_EQ(q->renderCopy().groupValues(1)[0], 17.0);
  expectRenderFollows(b.p, "p");
  expectRenderFollows(q, "q");
}

// Render copy and values of a text parameter hold the same texts (each store numbers its
// items itself).
void expectRenderTextsFollow(CAudioParam* p, const char* what) {
  const CAudioParamStorage& v = p->values();
  const CAudioParamStorage& r = p->renderCopy();
  ASSERT_EQ(r.groupCount(), v.groupCount()) << what;
  for (int32_t g = 0; g < v.groupCount(); ++g) {
    ASSERT_EQ(r.elementCount(g), v.elementCount(g)) << what << " group " << g;
    for (int32_t k = 0; k < v.elementCount(g); ++k)
      ASSERT_EQ(str(r.items().getString(paramItemId(r.groupValues(g)[k]))),
                str(v.items().getString(paramItemId(v.groupValues(g)[k]))))
          << what << " group " << g << " @" << k;
  }
}

// Whether applying r after q leaves nothing of q: r changes every group, or r writes over
// q's whole run in q's group alike (same truncation and kind).
bool writesOver(const CAudioParamChange& r, const CAudioParamChange& q) {
  if (r.group == kParamAllGroups) return true;
  return q.group == r.group && q.first >= r.first &&
         int64_t(q.first) + q.count <= int64_t(r.first) + r.count && q.truncate == r.truncate &&
         q.dataType == r.dataType;
}

// While rendering, changes are appended and those a later change of the group writes over
// whole, and every one before a change of all groups, are dropped: no change left in the
// list is written over by a later one of it, and the render copy must end as if every
// change were applied in order (the parameter's own values took each one as it came), for
// plain values and for texts, whose items the dropped changes never copy.
TEST(ParamCollectorTest, DroppedChangesLeaveTheRenderCopyAsAppliedInOrder) {
  const struct {
    const char* name;
    bool text;
  } kinds[] = {{"plain values", false}, {"texts", true}};
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.name);
    Instance in;
    CAudioParam* p = in.collector->acquireParam(CString("p"));
    p->setDef(kind.text ? &textDef()->info() : &floatDef()->info(), nullptr, nullptr);
    in.renderChunk();
    in.env->setActive(true);
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> changes(1, 8), pos(0, 5), len(0, 4), coin(0, 1),
        odds(0, 9);
    int dropped = 0, allGroupsDropped = 0;
    for (int round = 0; round < 2000; ++round) {
      const int n = changes(rng);
      for (int i = 0; i < n; ++i) {
        const bool all = odds(rng) == 0;
        std::vector<double> v(size_t(len(rng)));
        CAudioParamData items;
        for (size_t k = 0; k < v.size(); ++k) {
          const double x = round * 100 + i * 10 + double(k);
          v[k] = kind.text ? items.addString(CString::fromInt(int32_t(x))) : x;
        }
        CAudioParamChange r = floatRecord(all ? kParamAllGroups : uint32_t(coin(rng)),
                                          all ? 0 : uint32_t(pos(rng)), int32_t(v.size()),
                                          all || coin(rng) != 0, v.data());
        if (kind.text) {
          r.dataType = kParamDataString;
          r.data = &items;
        }
        p->setValues(r, nullptr, nullptr);
      }
      CAudioParamChangeList* list = in.collector->takePendingChanges();
      for (auto* q = list ? list->dropped : nullptr; q; q = q->next) {
        ++dropped;
        // Only a later change of all groups drops one of all groups.
        allGroupsDropped += q->record.group == kParamAllGroups;
      }
      SCOPED_TRACE(round);
      for (auto* e = list ? list->head : nullptr; e; e = e->next)
        for (auto* later = e->next; later; later = later->next)
          ASSERT_FALSE(writesOver(later->record, e->record))
              << "a live change written over: group " << e->record.group << " ["
              << e->record.first << ", +" << e->record.count << ")";
      in.collector->submitChangeList(list);
      ASSERT_TRUE(in.collector->tryApplyPendingChanges());
      if (kind.text)
        expectRenderTextsFollow(p, "after the block");
      else
        expectRenderFollows(p, "after the block");
      if (HasFatalFailure()) return;
    }
    EXPECT_GT(dropped, 500);
    EXPECT_GT(allGroupsDropped, 50);
  }
}

// While rendering, what is left of a run of changes of one parameter, queued one by one or
// as one submitted list: a change is dropped when a later one writes over its whole run in
// the same group alike, or is a change of all groups; a dropped change no longer stands in
// the way of the ones before it.
TEST(ParamCollectorTest, LiveChangesAreThoseNoLaterChangeWritesOver) {
  constexpr int kAll = -1;
  struct Change {
    int group;  // kAll: every group
    uint32_t first;
    int32_t count;
    bool truncate;
  };
  const struct {
    const char* what;
    std::vector<Change> changes;
    int live;
  } cases[] = {
      {"Y[0,4) Z[0,1) W[0,1) V[0,4)", {{0, 0, 4, false}, {0, 0, 1, false}, {0, 0, 1, false}, {0, 0, 4, false}}, 1},
      {"same run twice", {{0, 0, 4, false}, {0, 0, 4, false}}, 1},
      {"a wider run drops the ones inside it", {{0, 1, 1, false}, {0, 2, 1, false}, {0, 0, 4, false}}, 1},
      {"alternating runs", {{0, 0, 1, false}, {0, 1, 1, false}, {0, 0, 1, false}, {0, 1, 1, false}}, 2},
      {"a narrower run keeps the wider one", {{0, 0, 4, false}, {0, 0, 1, false}}, 2},
      {"runs that overlap in part", {{0, 0, 2, false}, {0, 1, 2, false}}, 2},
      {"other groups stay", {{0, 0, 1, false}, {1, 0, 1, false}, {1, 0, 1, false}, {0, 0, 1, false}}, 2},
      {"truncating and not are not alike", {{0, 0, 1, true}, {0, 0, 1, false}}, 2},
      {"behind a run of another group", {{0, 0, 2, false}, {1, 0, 1, false}, {0, 0, 1, false}, {0, 0, 2, false}}, 2},
      {"all groups drops every change before", {{0, 0, 1, false}, {1, 0, 4, true}, {kAll, 0, 1, true}}, 1},
      {"all groups twice", {{kAll, 0, 1, true}, {0, 0, 1, false}, {kAll, 0, 1, true}}, 1},
      {"changes after all groups", {{kAll, 0, 1, true}, {0, 0, 1, false}, {0, 0, 1, false}, {0, 1, 1, false}}, 3},
  };
  const double values[] = {1, 2, 3, 4};
  for (const auto& c : cases) {
    for (const bool submitted : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (submitted ? ", submitted" : ", queued"));
      Bound b;
      b.in.env->setActive(true);
      CAudioParamChangeList* list = submitted ? CAudioParamCollector::newChangeList() : nullptr;
      CAudioParamChangeContext context{nullptr, list, 0};
      for (const Change& ch : c.changes)
        b.p->setValues(floatRecord(ch.group == kAll ? kParamAllGroups : uint32_t(ch.group),
                                   ch.first, ch.count, ch.truncate, values),
                       nullptr, list ? &context : nullptr);
      if (list) b.in.collector->submitChangeList(list);
      EXPECT_EQ(pendingCount(b.in.collector), c.live);
      ASSERT_TRUE(b.in.collector->tryApplyPendingChanges());
      expectRenderFollows(b.p, "after the block");
    }
  }
}

// Random changes of several parameters, queued one by one or as submitted lists, with the
// environment's active flag switching: after every chunk each render copy equals the
// values, whatever was merged.
TEST(ParamCollectorTest, RenderCopiesFollowRandomChangeStreams) {
  Instance in;
  std::vector<CAudioParam*> params;
  for (const char* name : {"a", "b", "c"}) {
    CAudioParam* p = in.collector->acquireParam(CString(name));
    p->setDef(&floatDef()->info(), nullptr, nullptr);
    params.push_back(p);
  }
  in.renderChunk();
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> pick(0, 2), group(0, 4), pos(0, 6), len(0, 3), coin(0, 1),
      odds(0, 9);
  double next = 1;
  int queued = 0;
  for (int round = 0; round < 3000; ++round) {
    CAudioParamChangeList* list = odds(rng) == 0 ? CAudioParamCollector::newChangeList() : nullptr;
    CAudioParamChangeContext context{nullptr, list, 0};
    for (int k = list ? 1 + pick(rng) : 1; k > 0; --k) {
      CAudioParam* p = params[pick(rng)];
      const int g = group(rng);
      double values[3];
      const int n = len(rng);
      for (int i = 0; i < n; ++i) values[i] = next++;
      CAudioParamChange r = floatRecord(g == 4 ? kParamAllGroups : uint32_t(g),
                                        g == 4 ? 0 : pos(rng), n, g == 4 || coin(rng), values);
      p->setValues(r, nullptr, list ? &context : nullptr);
      ++queued;
    }
    if (list) in.collector->submitChangeList(list);
    if (odds(rng) == 0) in.env->setActive(!in.env->active);
    if (odds(rng) < 3) {
      in.renderChunk();
      for (CAudioParam* p : params) expectRenderFollows(p, "chunk");
    }
  }
  in.renderChunk();
  for (CAudioParam* p : params) expectRenderFollows(p, "end");
  EXPECT_GT(queued, 3000);
}

TEST(ParamCollectorTest, SlotsAreHitByTheirGroupAndElement) {
  const struct {
    int32_t slotGroup, slotElement;
    uint32_t group, first;
    int32_t count;
    bool truncate, singleGroup, singleElement, hit;
    uint32_t mask;
  } cases[] = {
      {3, -1, 0, 0, 1, false, true, false, true, 1u},
      {3, -1, 0, 0, 1, false, false, false, false, 0},
      {-1, 7, 1, 2, 1, true, false, false, true, 2u},
      {-1, 7, 1, 2, 1, false, false, false, false, 0},
      {-1, 7, 1, 0, 1, false, false, true, true, 2u},
      {1, 1, 1, 0, 2, false, false, false, true, 2u},
      {2, 0, kParamAllGroups, 0, 1, true, false, false, true, 0xFFFFFFFFu},
      {-1, -1, 33, 0, 1, false, false, false, true, 2u},
  };
  for (const auto& c : cases) {
    Instance in;
    CAudioParam* p = in.collector->acquireParam(CString("p"));
    p->setDef(&floatDef()->info(), nullptr, nullptr);
    in.renderChunk();
    uint8_t changed = 0;
    uint32_t mask = 0;
    CAudioParamChangeSlot* slot =
        p->addChangeSlot(nullptr, &changed, &mask, c.slotGroup, c.slotElement);
    mask = 0;
    std::vector<double> v(c.count, 1.0);
    CAudioParamChange r = floatRecord(c.group, c.first, c.count, c.truncate, v.data());
    r.singleGroup = c.singleGroup;
    r.singleElement = c.singleElement;
    // The slot decision reads the record as queued; apply it at once on this thread.
    in.collector->queueChange(p, r, true);
    EXPECT_EQ(changed != 0, c.hit) << c.slotGroup << "/" << c.slotElement << " " << c.group;
    EXPECT_EQ(mask, c.mask) << c.slotGroup << "/" << c.slotElement << " " << c.group;
    p->removeChangeSlot(slot);
  }
}

TEST(ParamCollectorTest, RenderCopyFollowsOncePerChunkInOrder) {
  Bound b;
  uint8_t changed = 0;
  uint32_t mask = 0;
  const CAudioParamStorage* copy = nullptr;
  CAudioParamChangeSlot* slot = b.p->addChangeSlot(&copy, &changed, &mask, 1, -1);
  const double v[] = {7, 8, 9};
  b.p->setValues(floatRecord(1, 0, 1, true, v), nullptr, nullptr);
  b.p->setValues(floatRecord(1, 1, 2, false, v + 1), nullptr, nullptr);
  EXPECT_EQ(copy->elementCount(1), 1);  // nothing before the chunk
  EXPECT_EQ(changed, 0);
  b.in.renderChunk();
  ASSERT_EQ(copy->elementCount(1), 3);
  EXPECT_EQ(copy->groupValues(1)[2], 9.0);
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(mask, 2u);
  changed = 0;
  b.in.renderChunk();
  EXPECT_EQ(changed, 0);
  b.p->removeChangeSlot(slot);
}

// Snapshot of every size class's free-list generation: any pool allocation or free
// changes one of them.
std::vector<long> poolGenerations() {
  std::vector<long> g;
  for (auto& c : CZunMemAllocator::s_classes) g.push_back(c.freeList.opaque2);
  return g;
}

TEST(ParamCollectorTest, ApplyingQueuedChangesAllocatesNothing) {
  Bound b;
  uint8_t changed = 0;
  uint32_t mask = 0;
  CAudioParamChangeSlot* slot = b.p->addChangeSlot(nullptr, &changed, &mask, -1, -1);
  const double v[] = {7, 8};
  b.p->setValues(floatRecord(0, 0, 2, true, v), nullptr, nullptr);
  b.p->setValues(floatRecord(1, 0, 1, true, v), nullptr, nullptr);
  const auto before = poolGenerations();
  CAudioParamChangeList* list = b.in.collector->takePendingChanges();
  b.in.collector->applyQueuedChanges(list);
  const auto after = poolGenerations();
  EXPECT_EQ(before, after);
  EXPECT_EQ(changed, 1);
  CAudioParamCollector::freeChangeList(list);
  b.p->removeChangeSlot(slot);
}

class Target : public CAudioParamNotificationTarget {
public:
  void onParamNotification(uint32_t id, double value) override {
    got.push_back({id, value});
    // A notification queued while delivering goes out in the same release.
    if (id == 1 && collector) collector->queueNotification(this, 2, value + 1);
  }
  std::vector<std::pair<uint32_t, double>> got;
  CAudioParamCollector* collector = nullptr;
};

TEST(ParamCollectorTest, NotificationsWaitForTheLastLock) {
  Bound b;
  Target t;
  t.collector = b.in.collector;
  {
    CAudioParamLock outer(b.p, nullptr);
    {
      CAudioParamLock inner(b.p, nullptr);
      b.in.collector->queueNotification(&t, 1, 0.5);
      EXPECT_EQ(b.in.collector->lockDepth(), 2);
    }
    EXPECT_EQ(b.in.collector->lockDepth(), 1);
    EXPECT_TRUE(t.got.empty());
    // An inner lock with an outer lock locks nothing.
    CAudioParamLock nested(b.p, &outer);
    EXPECT_EQ(nested.outer(), &outer);
    EXPECT_EQ(b.in.collector->lockDepth(), 1);
  }
  ASSERT_EQ(t.got.size(), 2u);
  EXPECT_EQ(t.got[1].first, 2u);
  EXPECT_EQ(b.in.collector->lockDepth(), 0);
  // A batch holds notifications back too.
  b.in.collector->raiseBatchDepth();
  b.in.collector->queueNotification(&t, 3, 0);
  b.p->setValue(0, nullptr, nullptr, 1);
  EXPECT_EQ(t.got.size(), 2u);
  b.in.collector->releaseLock(true);
  EXPECT_EQ(t.got.size(), 3u);
}

TEST(ParamCollectorTest, RemapsEndAtTheFirstRepeatedName) {
  Instance in;
  in.collector->addRemap(CString("a"), CString("b"));
  in.collector->addRemap(CString("b"), CString("c"));
  in.collector->addRemap(CString("c"), CString("a"));
  in.collector->addRemap(CString("self"), CString("self"));
  in.collector->addRemap(CString("x"), CString("y"));
  EXPECT_EQ(in.collector->acquireParamRemapped(CString("x")),
            in.collector->acquireParam(CString("y")));
  EXPECT_EQ(in.collector->acquireParamRemapped(CString("a")),
            in.collector->acquireParam(CString("c")));
  EXPECT_EQ(in.collector->acquireParamRemapped(CString("self")),
            in.collector->acquireParam(CString("self")));
  EXPECT_TRUE(in.collector->isParamRemapped(CString("x")));
  EXPECT_FALSE(in.collector->isParamRemapped(CString("self")));
  EXPECT_FALSE(in.collector->isParamRemapped(CString("y")));
}

TEST(ParamCollectorTest, InitNeedsTheEnvironment) {
  sharedRoot();
  CObject* root = poolNew<CObject>(nullptr);
  CError* e = nullptr;
  makeObject(root, "audio:param-collector", "c1", {}, &e);
  EXPECT_EQ(takeMessage(e), "Object name attribute 'env' cannot be empty at c1.");
  makeObject(root, "core:object", "plain", {}, &e);
  makeObject(root, "audio:param-collector", "c2", {{"env", "plain"}}, &e);
  EXPECT_NE(takeMessage(e).find("incompatible type"), std::string::npos);
  root->destroy();
}

}  // namespace
}  // namespace zun::test
