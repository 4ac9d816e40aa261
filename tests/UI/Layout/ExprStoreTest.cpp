// The layout expression store: the bytecode, the change test, propagation and its depth
// limit, constants, pages and free ids, and the pending lists.

#include <gtest/gtest.h>

#include <pthread.h>

#include <cmath>
#include <limits>

#include "CViewArea.h"
#include "CViewAreaExprStore.h"
#include "TestConsole.h"

using namespace zun;
using namespace zun::test;

namespace {

using S = CViewAreaExprStore;
constexpr uint32_t C = S::kPushConstant;
constexpr uint32_t V = S::kPushVariable;
constexpr double kSentinel = 77.0;

// Words with constants written as values: {C, k} pushes the constant k.
struct CWord {
  bool constant;
  double value;  // the constant, or the opcode
};

class ExprStore : public ::testing::Test {
protected:
  uint32_t var(double value = 0.0) {
    const uint32_t id = store.allocVariable(nullptr, nullptr);
    store.setValue(id, value);
    return id;
  }
  std::vector<uint32_t> words(std::initializer_list<CWord> ws) {
    std::vector<uint32_t> out;
    for (const CWord& w : ws) {
      if (w.constant) {
        out.push_back(C);
        out.push_back(store.addConstant(w.value));
      } else {
        out.push_back(uint32_t(w.value));
      }
    }
    return out;
  }
  // The value a formula leaves in a variable that held kSentinel.
  double result(const std::vector<uint32_t>& f) {
    const uint32_t id = var(kSentinel);
    store.setFormula(id, f.data(), int32_t(f.size()));
    return store.value(id);
  }

  S store;
};

CWord k(double v) {
  return {true, v};
}
CWord op(uint32_t code) {
  return {false, double(code)};
}

TEST_F(ExprStore, OperationsTable) {
  const double inf = std::numeric_limits<double>::infinity();
  // b as a formula piece: infinity and NaN come from plain divisions.
  struct Case {
    const char* what;
    std::vector<uint32_t> formula;
    double expected;
  } cases[] = {
      {"guarded divide by 0", words({k(6), k(0), k(5), op(S::kGuardedDivide)}), 5},
      {"guarded divide by inf",
       words({k(6), k(1), k(0), op(S::kDivide), k(5), op(S::kGuardedDivide)}), 5},
      {"guarded divide by NaN",
       words({k(6), k(0), k(0), op(S::kDivide), k(5), op(S::kGuardedDivide)}), 5},
      {"guarded divide by 1e-300", words({k(3), k(1e-300), k(5), op(S::kGuardedDivide)}), 3e300},
      {"divide", words({k(9), k(2), op(S::kDivide)}), 4.5},
      {"halve", words({k(9), op(S::kHalve)}), 4.5},
      {"floor", words({k(-2.5), op(S::kFloor)}), -3},
      {"max", words({k(-1), k(-2), op(S::kMax)}), -1},
      {"min", words({k(-1), k(-2), op(S::kMin)}), -2},
      {"max of 0", words({k(0), op(S::kMaxOfN)}), 0},
      {"max of 3", words({k(-5), k(-7), k(-9), k(3), op(S::kMaxOfN)}), -5},
      {"max of 2 below -1e20", words({k(-1e30), k(-1e25), k(2), op(S::kMaxOfN)}), -1e20},
      {"max of n under other entries", words({k(4), k(1), k(2), k(2), op(S::kMaxOfN), op(S::kAdd)}), 6},
      {"count rounded half away", words({k(1), k(8), k(1.5), op(S::kMaxOfN)}), 8},
      {"round 2.5", words({k(2.5), op(S::kRound)}), 3},
      {"round -2.5", words({k(-2.5), op(S::kRound)}), -3},
      {"round 0.49", words({k(0.49), op(S::kRound)}), 0},
      {"clamp lo above hi, x 0", words({k(0), k(10), k(5), op(S::kClamp)}), 5},
      {"clamp lo above hi, x 7", words({k(7), k(10), k(5), op(S::kClamp)}), 5},
      {"clamp lo above hi, x 20", words({k(20), k(10), k(5), op(S::kClamp)}), 5},
      {"clamp inside", words({k(7), k(0), k(10), op(S::kClamp)}), 7},
      {"subtract, multiply, add", words({k(10), k(4), op(S::kSubtract), k(3), op(S::kMultiply), k(1), op(S::kAdd)}), 19},
      {"word above 13 skipped", words({k(2), op(14), op(0xffffffffu), op(S::kHalve)}), 1},
      // Nothing single left: the variable keeps its value.
      {"two values left", words({k(1), k(2)}), kSentinel},
      {"empty formula", {}, kSentinel},
      {"too few operands", words({k(1), op(S::kAdd)}), kSentinel},
      {"clamp short of operands", words({k(1), k(2), op(S::kClamp)}), kSentinel},
      {"negative count", words({k(1), k(-1), op(S::kMaxOfN)}), kSentinel},
      {"count above the entries", words({k(1), k(3), op(S::kMaxOfN)}), kSentinel},
      {"NaN count", words({k(1), k(0), k(0), op(S::kDivide), op(S::kMaxOfN)}), kSentinel},
      {"operand missing", {C}, kSentinel},
      {"constant out of range", {C, 999999u}, kSentinel},
      {"variable out of range", {V, 999999u}, kSentinel},
      {"result infinite", words({k(1), k(0), op(S::kDivide)}), kSentinel},
  };
  for (const Case& c : cases) EXPECT_EQ(result(c.formula), c.expected) << c.what;

  const double negZero = result(words({k(-0.4), op(S::kRound)}));
  EXPECT_EQ(negZero, 0.0);
  EXPECT_TRUE(std::signbit(negZero));
  (void)inf;
}

TEST_F(ExprStore, MaximumOverMoreEntriesThanAFixedStackHeld) {
  // One entry per child of a row of 1000: the stack follows the formula.
  std::vector<uint32_t> f;
  for (int i = 0; i < 1000; ++i) {
    f.push_back(C);
    f.push_back(store.addConstant(i == 617 ? 5000.0 : double(i % 300)));
  }
  f.push_back(C);
  f.push_back(store.addConstant(1000));
  f.push_back(S::kMaxOfN);
  EXPECT_EQ(result(f), 5000.0);
}

TEST_F(ExprStore, ChangeTestIsStrictAndStoresOnlyFiniteValues) {
  struct Case {
    double o, v;
    bool changes;
  } cases[] = {
      {0, 0, false},          {1, 1, false},         {1, 1 + 2.2204460492503131e-16, false},
      {1, 1 + 1e-15, true},   {0, 1e-300, true},     {-0.0, 0.0, false},
      {1, std::numeric_limits<double>::infinity(), false},
      {1, std::numeric_limits<double>::quiet_NaN(), false},
      {1e300, -1e300, true},
  };
  for (const Case& c : cases) EXPECT_EQ(S::changes(c.o, c.v), c.changes) << c.o << " " << c.v;

  const uint32_t id = var(3);
  store.setValue(id, std::numeric_limits<double>::infinity());
  EXPECT_EQ(store.value(id), 3);
  store.setValue(id, std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(store.value(id), 3);
}

TEST_F(ExprStore, FollowingReadersAndTheirQueues) {
  CViewArea owner(nullptr, nullptr, false);
  S& s = *owner.getStore();
  CViewAreaList* l = s.takeList(S::kUpdate);
  S::freeList(l);
  const uint32_t a = s.allocVariable(&owner, nullptr);
  const uint32_t b = s.allocVariable(&owner, nullptr);
  const uint32_t sum = s.allocVariable(&owner, nullptr);
  s.setValue(a, 2);
  s.setValue(b, 3);
  const uint32_t f[] = {V, a, V, b, S::kAdd};
  s.setFormula(sum, f, 5);
  EXPECT_EQ(s.value(sum), 5);
  s.setValue(a, 10);
  EXPECT_EQ(s.value(sum), 13);
  S::freeList(s.takeList(S::kUpdate));

  // The same formula again evaluates nothing and queues nothing: a value written behind
  // the store's back is not picked up.
  s.variable(a)->value = 100;
  s.setFormula(sum, f, 5);
  EXPECT_EQ(s.value(sum), 13);
  EXPECT_EQ(s.list(S::kUpdate), nullptr);

  // setValue of an equal value drops the formula and queues nothing.
  s.variable(a)->value = 10;
  s.setValue(sum, 13 + 1e-16);
  EXPECT_TRUE(s.variable(sum)->formula.isEmpty());
  EXPECT_EQ(s.list(S::kUpdate), nullptr);
  s.setValue(a, 20);
  EXPECT_EQ(s.value(sum), 13);

  // After clearFormula the last value stays and nothing is followed.
  s.setFormula(sum, f, 5);
  EXPECT_EQ(s.value(sum), 23);
  s.clearFormula(sum);
  s.setValue(b, 0);
  EXPECT_EQ(s.value(sum), 23);
  EXPECT_EQ(s.variable(b)->dependants.count(), 0);

  // Freeing a variable that others read: they keep their values and follow nothing.
  s.setFormula(sum, f, 5);
  EXPECT_EQ(s.value(sum), 20);
  s.freeVariable(a);
  EXPECT_EQ(s.value(sum), 20);
  EXPECT_TRUE(s.variable(sum)->formula.isEmpty());
  s.setValue(b, 7);
  EXPECT_EQ(s.value(sum), 20);
  // The freed id is handed out again.
  EXPECT_EQ(s.allocVariable(&owner, nullptr), a);
}

TEST_F(ExprStore, CycleStopsWithOneLinePerBranch) {
  CaptureConsole console;
  const uint32_t a = var(0), b = var(0);
  const uint32_t fa[] = {V, b, C, store.addConstant(1), S::kAdd};
  const uint32_t fb[] = {V, a, C, store.addConstant(1), S::kAdd};
  store.setFormula(a, fa, 5);
  EXPECT_TRUE(console.lines.empty());
  store.setFormula(b, fb, 5);
  EXPECT_EQ(console.lines, std::vector<std::string>{"Too many recursions (level 201)"});

  // A second reader of b opens a second branch: one more line each time b changes.
  console.lines.clear();
  const uint32_t c = var(0);
  const uint32_t fc[] = {V, b, C, store.addConstant(1), S::kAdd};
  const uint32_t fa2[] = {V, c, C, store.addConstant(1), S::kAdd};
  store.setFormula(c, fc, 5);
  console.lines.clear();
  store.setFormula(a, fa2, 5);  // a reads c, c reads b, b reads a: one loop, entered once
  EXPECT_EQ(console.lines, std::vector<std::string>{"Too many recursions (level 201)"});
}

struct CChain {
  S* store;
  int hops;
  double first, last;
  int lines;
};

void* runChain(void* arg) {
  auto* c = static_cast<CChain*>(arg);
  CaptureConsole console;
  std::vector<uint32_t> ids{c->store->allocVariable(nullptr, nullptr)};
  const uint32_t one = c->store->addConstant(1);
  for (int i = 0; i < c->hops; ++i) {
    const uint32_t id = c->store->allocVariable(nullptr, nullptr);
    const uint32_t f[] = {V, ids.back(), C, one, S::kAdd};
    c->store->setFormula(id, f, 5);
    ids.push_back(id);
  }
  c->store->setValue(ids[0], 1000);
  c->first = c->store->value(ids[1]);
  c->last = c->store->value(ids.back());
  c->lines = int(console.lines.size());
  return nullptr;
}

// Propagation recurses once per hop; the evaluation scratch lives in the store, so 200
// hops run on a small stack, and the 201st hop is refused.
TEST_F(ExprStore, TwoHundredHopsOnASmallStack) {
  for (int hops : {200, 201}) {
    S chainStore;
    CChain c{&chainStore, hops, 0, 0, 0};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 256 * 1024);
    pthread_t t;
    ASSERT_EQ(pthread_create(&t, &attr, &runChain, &c), 0);
    pthread_join(t, nullptr);
    pthread_attr_destroy(&attr);
    EXPECT_EQ(c.first, 1001) << hops;
    EXPECT_EQ(c.last, hops == 200 ? 1200.0 : double(hops)) << hops;
    EXPECT_EQ(c.lines, hops == 200 ? 0 : 1) << hops;
  }
}

TEST_F(ExprStore, ConstantsAreShared) {
  const uint32_t zero = store.addConstant(0);
  EXPECT_EQ(store.addConstant(0), zero);
  const uint32_t one = store.addConstant(1.0);
  EXPECT_NE(one, zero);
  EXPECT_EQ(store.addConstant(1.00019), one);  // |1 − v| <= (1 + v) × 0.0001
  EXPECT_EQ(store.addConstant(0.9999), one);
  const uint32_t outside = store.addConstant(1.00021);
  EXPECT_EQ(outside, uint32_t(store.constants().count() - 1));
  EXPECT_NE(outside, one);
}

TEST_F(ExprStore, PagesAndFreeIds) {
  std::vector<uint32_t> ids;
  std::vector<double*> addresses;
  for (int i = 0; i < 2049; ++i) {
    S::CVariable* v = nullptr;
    ids.push_back(store.allocVariable(nullptr, &v));
    addresses.push_back(&v->value);
  }
  EXPECT_EQ(ids[0], 0u);
  EXPECT_EQ(ids[2047], 2047u);
  EXPECT_EQ(ids[2048], 2048u);
  EXPECT_EQ(store.pageCount(), 2);
  EXPECT_EQ(store.slotCount(), 4096u);
  // Records never move.
  EXPECT_EQ(&store.variable(5)->value, addresses[5]);
  store.freeVariable(10);
  store.freeVariable(20);
  EXPECT_EQ(store.allocVariable(nullptr, nullptr), 20u);
  EXPECT_EQ(store.allocVariable(nullptr, nullptr), 10u);
  EXPECT_EQ(store.allocVariable(nullptr, nullptr), 2049u);
}

TEST_F(ExprStore, PendingListsHoldEachAreaOnceInFirstQueuedOrder) {
  CViewArea rootArea(nullptr, nullptr, false);
  S& s = *rootArea.getStore();
  CViewArea a(nullptr, &rootArea, false), b(nullptr, &rootArea, false);
  for (S::EList which : {S::kRebuild, S::kResize, S::kRedraw, S::kUpdate})
    S::freeList(s.takeList(which));
  s.queueRedraw(&b);
  s.queueRedraw(&a);
  s.queueRedraw(&b);
  s.queueUpdate(&a);
  ASSERT_NE(s.list(S::kRedraw), nullptr);
  EXPECT_EQ(s.list(S::kRedraw)->count(), 2);
  EXPECT_EQ((*s.list(S::kRedraw))[0], &b);
  EXPECT_EQ((*s.list(S::kRedraw))[1], &a);
  EXPECT_EQ(s.list(S::kRebuild), nullptr);
  s.removeArea(&rootArea);  // in none of the lists
  EXPECT_EQ(s.list(S::kRedraw)->count(), 2);
  s.removeArea(&b);
  EXPECT_EQ(s.list(S::kRedraw)->count(), 1);
  EXPECT_EQ((*s.list(S::kRedraw))[0], &a);
  // A taken list leaves the store without one; the next queue starts afresh.
  CViewAreaList* taken = s.takeList(S::kRedraw);
  EXPECT_EQ(s.list(S::kRedraw), nullptr);
  s.queueRedraw(&a);
  EXPECT_EQ(s.list(S::kRedraw)->count(), 1);
  S::freeList(taken);
}

}  // namespace
