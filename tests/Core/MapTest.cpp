#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "CMap.h"

namespace zun {
namespace map_test {

using IntMap = CMap<int32_t, int32_t>;

// The tree in a compact form: key, colour (B or R), then the subtrees in parentheses,
// with "-" for a missing child; "4B(2B(1B,3B),6B(...))".
template <typename Node>
std::string shape(const Node* node) {
  if (!node) return "-";
  std::string s = std::to_string(node->key) + (node->isRed() ? "R" : "B");
  if (node->left || node->right)
    s += "(" + shape(node->leftNode()) + "," + shape(node->rightNode()) + ")";
  return s;
}

// Checks every red-black and link invariant; returns the black height.
template <typename Node>
int checkSubtree(const Node* node, const Node* parent, int& count) {
  if (!node) return 1;
  ++count;
  EXPECT_EQ(node->parentNode(), parent);
  using Order = CMapKeyOrder<std::remove_cvref_t<decltype(node->key)>>;
  if (node->isRed()) {
    EXPECT_FALSE(node->leftNode() && node->leftNode()->isRed()) << "red node with a red child";
    EXPECT_FALSE(node->rightNode() && node->rightNode()->isRed()) << "red node with a red child";
  }
  if (node->leftNode()) {
    EXPECT_LT(Order::compare(node->leftNode()->key, node->key), 0);
  }
  if (node->rightNode()) {
    EXPECT_GT(Order::compare(node->rightNode()->key, node->key), 0);
  }
  int left = checkSubtree(node->leftNode(), node, count);
  int right = checkSubtree(node->rightNode(), node, count);
  EXPECT_EQ(left, right) << "black heights differ";
  return left + (node->isRed() ? 0 : 1);
}

template <typename Map>
void checkTree(const Map& map) {
  int count = 0;
  if (map.root()) {
    EXPECT_FALSE(map.root()->isRed());
  }
  checkSubtree(map.root(), decltype(map.root()){nullptr}, count);
  EXPECT_EQ(count, map.count());
}

IntMap::CNode* insert(IntMap& map, int32_t key) {
  IntMap::CNode* node = map.findOrInsert(key);
  node->value = key * 10;
  return node;
}

TEST(Map, FirstInsertMakesABlackRootAndExistingKeysAreNotTouched) {
  IntMap map;
  bool inserted = false;
  IntMap::CNode* root = map.findOrInsert(7, &inserted);
  EXPECT_TRUE(inserted);
  EXPECT_EQ(map.root(), root);
  EXPECT_FALSE(root->isRed());
  EXPECT_EQ(root->value, 0);  // value-initialised
  EXPECT_EQ(map.count(), 1);
  root->value = 70;
  EXPECT_EQ(map.findOrInsert(7, &inserted), root);
  EXPECT_FALSE(inserted);
  EXPECT_EQ(map.count(), 1);
  EXPECT_EQ(root->value, 70);
  EXPECT_EQ(map.find(8), nullptr);
  EXPECT_FALSE(map.remove(8));
}

TEST(Map, AscendingInsertsOfOneToTenGiveTheKnownShape) {
  IntMap map;
  for (int k = 1; k <= 10; ++k) insert(map, k);
  EXPECT_EQ(shape(map.root()), "4B(2B(1B,3B),6B(5B,8R(7B,9B(-,10R))))");
  checkTree(map);
}

TEST(Map, RemovalFixUpKeepsARedReplacementRed) {
  IntMap map;
  for (int k : {10, 5, 15, 7}) insert(map, k);
  ASSERT_EQ(shape(map.root()), "10B(5B(-,7R),15B)");
  EXPECT_TRUE(map.remove(5));
  EXPECT_EQ(shape(map.root()), "10B(7R,15R)");
  checkTree(map);
}

TEST(Map, RemovingANodeWithTwoChildrenMovesNoOtherNode) {
  IntMap map;
  std::map<int, IntMap::CNode*> nodes;
  for (int k = 1; k <= 10; ++k) nodes[k] = insert(map, k);
  // 6 has two children; its successor 7 takes its place and its colour.
  IntMap::CNode* removed = nodes[6];
  auto* parent = removed->parentNode();
  uint32_t colour = removed->colour;
  map.remove(6);
  nodes.erase(6);
  for (auto [k, node] : nodes) {
    EXPECT_EQ(map.find(k), node) << k;
    EXPECT_EQ(node->value, k * 10);
  }
  EXPECT_EQ(nodes[7]->parentNode(), parent);
  EXPECT_EQ(parent->rightNode(), nodes[7]);
  EXPECT_EQ(nodes[7]->colour, colour);
  EXPECT_EQ(nodes[7]->leftNode(), nodes[5]);
  checkTree(map);
}

TEST(Map, RemovingRoots) {
  IntMap single;
  insert(single, 1);
  single.remove(1);
  EXPECT_EQ(single.root(), nullptr);
  EXPECT_EQ(single.count(), 0);

  IntMap two;
  insert(two, 1);
  IntMap::CNode* child = insert(two, 2);
  ASSERT_TRUE(child->isRed());
  two.remove(1);
  EXPECT_EQ(two.root(), child);
  EXPECT_FALSE(child->isRed());
  EXPECT_EQ(child->parent, nullptr);
  checkTree(two);
}

// Random inserts and removals against std::map: contents, order, invariants and node
// addresses must agree at every step.
TEST(Map, RandomOperationsMatchAReferenceMap) {
  std::mt19937 random(1234);
  for (int range : {8, 64, 1000}) {
    IntMap map;
    std::map<int32_t, IntMap::CNode*> reference;
    for (int step = 0; step < 4000; ++step) {
      int32_t key = int32_t(random() % range) - range / 2;
      if (random() % 3 == 0) {
        bool present = reference.erase(key) > 0;
        ASSERT_EQ(map.remove(key), present);
      } else {
        bool inserted;
        IntMap::CNode* node = map.findOrInsert(key, &inserted);
        auto [it, isNew] = reference.emplace(key, node);
        ASSERT_EQ(inserted, isNew);
        ASSERT_EQ(it->second, node);
        if (isNew) node->value = key;
      }
      if (step % 50 == 0) checkTree(map);
      ASSERT_EQ(map.count(), int32_t(reference.size()));
    }
    checkTree(map);
    auto it = reference.begin();
    for (IntMap::CNode& node : map) {
      ASSERT_NE(it, reference.end());
      EXPECT_EQ(&node, it->second);
      EXPECT_EQ(node.value, node.key);
      ++it;
    }
    EXPECT_EQ(it, reference.end());
  }
}

TEST(Map, CopyKeepsTheShapeAndOwnsItsNodes) {
  IntMap map;
  for (int k = 1; k <= 10; ++k) insert(map, k);
  IntMap copy(map);
  EXPECT_EQ(shape(copy.root()), shape(map.root()));
  EXPECT_EQ(copy.count(), 10);
  checkTree(copy);
  copy.find(3)->value = -1;
  EXPECT_EQ(map.find(3)->value, 30);
  IntMap& self = copy;
  copy = self;
  EXPECT_EQ(copy.count(), 10);
  copy = IntMap();
  EXPECT_EQ(copy.root(), nullptr);
  map.clear();
  EXPECT_EQ(map.count(), 0);
  insert(map, 5);
  EXPECT_EQ(map.count(), 1);
}

std::vector<int> g_destroyed;

struct Owned {
  int id = 0;
  ~Owned() {
    if (id) g_destroyed.push_back(id);
  }
};

TEST(Map, DestroyingDeletesEachValueOnceChildrenFirst) {
  g_destroyed.clear();
  {
    CMap<int32_t, Owned> map;
    for (int k = 1; k <= 10; ++k) map.findOrInsert(k)->value.id = k;
  }
  // Post-order over 4B(2B(1B,3B),6B(5B,8R(7B,9B(-,10R)))).
  EXPECT_EQ(g_destroyed, (std::vector<int>{1, 3, 2, 5, 7, 10, 9, 8, 6, 4}));
}

TEST(Map, StringKeysOrderByCodePointAndIgnoreWidth) {
  CMap<CString, int32_t> map;
  for (const char* k : {"b", "a", "ab", "B"}) map.findOrInsert(CString(k))->value = 1;
  std::vector<std::string> order;
  for (auto& node : map) order.emplace_back(CString::copyAsNarrow(node.key).narrowData());
  EXPECT_EQ(order, (std::vector<std::string>{"B", "a", "ab", "b"}));

  const uint32_t wideAb[] = {'a', 'b', 0};
  CString wide(wideAb);
  ASSERT_TRUE(wide.isWide());
  EXPECT_EQ(map.findOrInsert(wide), map.find(CString("ab")));
  EXPECT_EQ(map.count(), 4);

  // Plain byte strings search and insert in the same order.
  EXPECT_EQ(map.find("ab"), map.find(CString("ab")));
  EXPECT_EQ(map.find("abc"), nullptr);
  EXPECT_EQ(map.find(""), nullptr);
  auto* inserted = map.findOrInsert("aa");
  EXPECT_FALSE(inserted->key.isWide());
  EXPECT_EQ(map.find(CString("aa")), inserted);
  const char high[] = {char(0xE9), 0};  // above 127: compared as an unsigned code point
  map.findOrInsert(high);
  EXPECT_EQ(map.first()->key.at(0), uint32_t('B'));
  EXPECT_EQ(map.find(high), map.find(CString(high)));
  CMap<CString, int32_t>::CNode* last = map.first();
  while (CMap<CString, int32_t>::next(last)) last = CMap<CString, int32_t>::next(last);
  EXPECT_EQ(last->key.at(0), 0xE9u);
  EXPECT_TRUE(map.remove("ab"));
  EXPECT_EQ(map.count(), 5);
}

// Keys that differ only by a trailing zero code point are two keys, in both widths and
// for plain byte-string look-ups.
TEST(Map, StringKeysWithEmbeddedZerosStayApart) {
  CString a("a");
  CString aZero;
  char* units = static_cast<char*>(aZero.resize(2, false));
  units[0] = 'a';
  units[1] = 0;
  CString wideAZero(aZero);
  wideAZero.makeWide(2);
  ASSERT_TRUE(wideAZero.isWide());

  CMap<CString, int32_t> map;
  map.findOrInsert(a)->value = 1;
  map.findOrInsert(aZero)->value = 2;
  EXPECT_EQ(map.count(), 2);
  EXPECT_EQ(map.find(wideAZero)->value, 2);
  EXPECT_EQ(map.find("a")->value, 1);
  EXPECT_TRUE(map.remove("a"));
  EXPECT_EQ(map.find("a"), nullptr);  // the byte string "a" is not the key "a" plus 0
  EXPECT_EQ(map.count(), 1);
}

TEST(Map, StringMapValuesStartEmptyAndAreFreedWithTheMap) {
  CStringMap map;
  for (int i = 0; i < 50; ++i) {
    CString key = CString::fromInt(i) + " a key long enough to need a pool block";
    CStringMap::CNode* node = map.findOrInsert(key);
    EXPECT_TRUE(node->value.isEmpty());
    node->value = key + " and a value long enough as well";
  }
  CStringMap copy = map;
  map.clear();
  EXPECT_EQ(copy.count(), 50);
  checkTree(copy);
}

TEST(Map, OtherKeyKinds) {
  CMap<double, int32_t> sizes;
  sizes.findOrInsert(2.5);
  sizes.findOrInsert(-1.0);
  sizes.findOrInsert(2.50);
  EXPECT_EQ(sizes.count(), 2);
  EXPECT_EQ(sizes.first()->key, -1.0);

  CMap<uint64_t, uint32_t> ids;
  ids.findOrInsert(uint64_t{1} << 63);
  ids.findOrInsert(uint64_t{1});
  EXPECT_EQ(ids.first()->key, 1u);  // unsigned: the top bit sorts last

  CMap<int64_t, uint32_t> signedIds;
  signedIds.findOrInsert(int64_t{-5});
  signedIds.findOrInsert(int64_t{3});
  EXPECT_EQ(signedIds.first()->key, -5);

  int objects[3];
  CMap<int*, int32_t> byAddress;
  for (int* p : {&objects[2], &objects[0], &objects[1]}) byAddress.findOrInsert(p);
  EXPECT_EQ(byAddress.first()->key, &objects[0]);
}

}  // namespace map_test
}  // namespace zun
