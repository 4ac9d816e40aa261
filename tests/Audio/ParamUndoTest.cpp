// Undo snapshots: before and after values of every change of an action, undo and redo
// through the collector, merging of entries and text values.

#include <gtest/gtest.h>

#include <vector>

#include "CAudioParamUndoData.h"
#include "support/ParamTestSupport.h"

namespace zun::test {
namespace param_undo_test {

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

std::vector<double> groupOf(const CAudioParamStorage& s, int g) {
  std::vector<double> v;
  for (int k = 0; k < s.elementCount(g); ++k) v.push_back(s.groupValues(g)[k]);
  return v;
}

struct Fixture {
  Instance in;
  CAudioParam* p;
  Fixture() {
    p = in.collector->acquireParam(CString("p"));
    p->setDef(&floatDef()->info(), nullptr, nullptr);
  }
  void change(CAudioParamUndoData& undo, uint32_t group, uint32_t first, int32_t count,
              bool truncate, const double* values, CAudioParam* param = nullptr) {
    CAudioParamChangeContext context;
    context.undo = &undo;
    (param ? param : p)
        ->setValues(floatRecord(group, first, count, truncate, values), nullptr, &context);
  }
};

TEST(ParamUndoTest, BeforeOfTheFirstAndAfterOfTheLastChange) {
  Fixture f;
  CAudioParamUndoData undo;
  const double a[] = {10, 11}, b[] = {20};
  f.change(undo, 1, 0, 2, true, a);
  f.change(undo, 1, 1, 1, true, b);
  const CAudioParamUndoGroupValue* snap = undo.params().find(CString("p"))->value->findGroup(1);
  ASSERT_NE(snap, nullptr);
  EXPECT_EQ(snap->beforeCount, 1u);
  EXPECT_EQ(snap->before[0], 3.0);
  EXPECT_EQ(snap->afterCount, 2u);
  EXPECT_EQ(snap->after[1], 20.0);
  undo.applyBefore(f.in.collector);
  EXPECT_EQ(groupOf(f.p->values(), 1), std::vector<double>{3});
  undo.applyAfter(f.in.collector);
  EXPECT_EQ(groupOf(f.p->values(), 1), (std::vector<double>{10, 20}));
  // Undo and redo reach the render side as one batch.
  f.in.renderChunk();
  EXPECT_EQ(groupOf(f.p->renderCopy(), 1), (std::vector<double>{10, 20}));
}

TEST(ParamUndoTest, WholeGroupIsRestored) {
  Fixture f;
  const double five[] = {1, 2, 3, 4, 5}, x = 99;
  f.p->setValues(floatRecord(0, 0, 5, true, five), nullptr, nullptr);
  CAudioParamUndoData undo;
  f.change(undo, 0, 3, 1, false, &x);
  EXPECT_EQ(groupOf(f.p->values(), 0), (std::vector<double>{1, 2, 3, 99, 5}));
  undo.applyBefore(f.in.collector);
  EXPECT_EQ(groupOf(f.p->values(), 0), (std::vector<double>{1, 2, 3, 4, 5}));
  // An action that added a group undoes to an empty group that reads as defaults.
  CAudioParamUndoData grow;
  f.change(grow, 2, 0, 1, true, &x);
  grow.applyBefore(f.in.collector);
  EXPECT_EQ(f.p->values().elementCount(2), 0);
  EXPECT_EQ(f.p->getValue(2, 0), 1.0);
}

TEST(ParamUndoTest, MergeNeedsTheSameParametersAndGroups) {
  Fixture f;
  CAudioParam* q = f.in.collector->acquireParam(CString("q"));
  q->setDef(&floatDef()->info(), nullptr, nullptr);
  const double v1 = 5, v2 = 6, v3 = 7;
  CAudioParamUndoData first, second, other, wider;
  f.change(first, 0, 0, 1, true, &v1);
  f.change(second, 0, 0, 1, true, &v2);
  f.change(other, 0, 0, 1, true, &v3, q);
  f.change(wider, 0, 0, 1, true, &v3);
  f.change(wider, 1, 0, 1, true, &v3);
  EXPECT_FALSE(CAudioParamUndoData::mergeFrom(first, other));
  EXPECT_FALSE(CAudioParamUndoData::mergeFrom(first, wider));
  EXPECT_EQ(first.params().find(CString("p"))->value->findGroup(0)->after[0], 5.0);
  ASSERT_TRUE(CAudioParamUndoData::mergeFrom(first, second));
  const auto* snap = first.params().find(CString("p"))->value->findGroup(0);
  EXPECT_EQ(snap->before[0], 1.0);
  EXPECT_EQ(snap->after[0], 6.0);
}

TEST(ParamUndoTest, TextSnapshotsKeepTheirOwnItems) {
  Instance in;
  CAudioParam* t = in.collector->acquireParam(CString("t"));
  t->setDef(&textDef()->info(), nullptr, nullptr);
  t->setString(0, 0, CString("before"), nullptr, nullptr, nullptr);
  CAudioParamUndoData undo;
  CAudioParamChangeContext context;
  context.undo = &undo;
  t->setString(0, 0, CString("after"), nullptr, nullptr, &context);
  t->setString(0, 0, CString("later"), nullptr, nullptr, nullptr);  // drops "after"'s item
  undo.applyBefore(in.collector);
  EXPECT_EQ(str(t->getString(0, 0)), "before");
  undo.applyAfter(in.collector);
  EXPECT_EQ(str(t->getString(0, 0)), "after");
}

TEST(ParamUndoTest, OnlyStorableOrPersistentParametersRecord) {
  Instance in;
  CError* e = nullptr;
  CAudioParamDef* plain = makeDef("volatile",
                                  {{"element-size", "1"},
                                   {"converter", "shared::audio.paramcvt.real"},
                                   {"min-values", "0"},
                                   {"max-values", "1"},
                                   {"def-values", "0"}},
                                  &e);
  ASSERT_EQ(e, nullptr);
  CAudioParam* p = in.collector->acquireParam(CString("v"));
  p->setDef(&plain->info(), nullptr, nullptr);
  CAudioParamUndoData undo;
  CAudioParamChangeContext context;
  context.undo = &undo;
  p->setValue(0, nullptr, nullptr, 0.5);
  const double v = 0.7;
  p->setValues(floatRecord(0, 0, 1, true, &v), nullptr, &context);
  EXPECT_EQ(undo.params().count(), 0);
}

TEST(ParamUndoTest, LoadingAllGroupsRecordsAddedAndRemovedGroups) {
  Fixture f;
  CAudioParam* source = f.in.collector->acquireParam(CString("source"));
  source->setDef(&floatDef()->info(), nullptr, nullptr);
  const double v[] = {40, 41};
  source->setValues(floatRecord(2, 0, 2, true, v), nullptr, nullptr);  // three groups
  CByteBuffer three;
  source->saveValues(three, nullptr, -1);
  source->setValues(floatRecord(0, 0, 1, true, v), nullptr, nullptr);
  CAudioParamUndoData undo;
  CAudioParamChangeContext context;
  context.undo = &undo;
  ASSERT_EQ(f.p->loadValues(three, nullptr, false, &context, -1, -1, true), nullptr);
  ASSERT_EQ(f.p->values().groupCount(), 3);
  const CAudioParamUndoValue* snaps = undo.params().find(CString("p"))->value;
  ASSERT_EQ(snaps->groups.count(), 3);
  EXPECT_EQ(snaps->findGroup(2)->beforeCount, 0u);
  EXPECT_EQ(snaps->findGroup(2)->afterCount, 2u);
  undo.applyBefore(f.in.collector);
  EXPECT_EQ(groupOf(f.p->values(), 0), (std::vector<double>{1, 2}));
  EXPECT_EQ(f.p->values().elementCount(2), 0);
  undo.applyAfter(f.in.collector);
  EXPECT_EQ(groupOf(f.p->values(), 2), (std::vector<double>{40, 41}));
}

TEST(ParamUndoTest, ListParamsInNameOrder) {
  CAudioParamUndoData undo;
  undo.findOrAddParam(CString("b"))->editedElements.findOrInsert(1);
  undo.findOrAddParam(CString("a"));
  CArray<const CMap<int32_t, CAudioParam*>*> maps;
  undo.listParams(maps);
  ASSERT_EQ(maps.count(), 2);
  EXPECT_EQ(maps[0]->count(), 0);
  EXPECT_EQ(maps[1]->count(), 1);
}

}  // namespace param_undo_test
}  // namespace zun::test
