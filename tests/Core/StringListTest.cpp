#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CStringList.h"

namespace zun {
namespace {

std::vector<std::string> texts(const CStringList& list) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < list.count(); ++i)
    out.emplace_back(CString::copyAsNarrow(list.at(i)).narrowData());
  return out;
}

CStringList abc() {
  CStringList list;
  for (const char* s : {"a", "b", "c"}) list.add(CString(s));
  return list;
}

TEST(StringList, RemoveAndSetCount) {
  CStringList list = abc();
  CString* b = list.data()[1];
  list.remove(0);
  EXPECT_EQ(texts(list), (std::vector<std::string>{"b", "c"}));
  EXPECT_EQ(list.data()[0], b);  // the strings themselves do not move
  list.setCount(1);
  EXPECT_EQ(texts(list), (std::vector<std::string>{"b"}));
  list.setCount(3);
  EXPECT_EQ(texts(list), (std::vector<std::string>{"b", "", ""}));
  EXPECT_FALSE(list.at(2).isWide());
  list.remove(3);  // outside: nothing happens
  list.remove(-1);
  EXPECT_EQ(list.count(), 3);
  list.setCount(-4);
  EXPECT_EQ(list.count(), 0);
}

TEST(StringList, AddCopiesWidthAndTextAndAddEmptyIsNarrow) {
  CStringList list;
  const uint32_t wideText[] = {'w', 0x141, 'd', 'e', 0x10000, 'x', 'y', 0};
  CString wide(wideText);
  CString* copy = list.add(wide);
  EXPECT_NE(copy, &wide);
  EXPECT_TRUE(copy->isWide());
  EXPECT_EQ(CString::compare(*copy, wide), 0);
  CString* empty = list.addEmpty();
  EXPECT_TRUE(empty->isEmpty());
  EXPECT_FALSE(empty->isWide());
  EXPECT_EQ(list.count(), 2);
  EXPECT_EQ(list.indexOf(wide), 0);
  EXPECT_EQ(list.indexOf(CString()), 1);
  EXPECT_EQ(list.indexOf(CString("nothing")), -1);
}

// Adding one of the list's own strings while the pointer storage grows.
TEST(StringList, AddOfItsOwnStringWhileGrowing) {
  CStringList list;
  for (int i = 0; i < 7; ++i)
    list.add(CString::fromInt(i) + " is a string that needs its own block");
  ASSERT_EQ(list.count(), list.capacity());
  list.add(list.at(0));
  list.add(list.at(7));
  EXPECT_EQ(list.count(), 9);
  EXPECT_EQ(CString::compare(list.at(7), list.at(0)), 0);
  EXPECT_EQ(CString::compare(list.at(8), list.at(0)), 0);
}

TEST(StringList, AssignmentCopiesDeeplyAndSelfAssignmentKeepsTheList) {
  CStringList source = abc();
  for (int i = 0; i < 20; ++i) source.add(CString::fromInt(i));
  CStringList target = abc();
  target.add(CString("old"));
  target = source;
  EXPECT_EQ(texts(target), texts(source));
  EXPECT_GE(target.capacity(), source.count());
  for (int32_t i = 0; i < source.count(); ++i) EXPECT_NE(target.data()[i], source.data()[i]);
  target.at(0).assign(CString("changed"));
  EXPECT_EQ(texts(source)[0], "a");

  CStringList& self = source;
  source = self;
  EXPECT_EQ(source.count(), 23);
  EXPECT_EQ(texts(source)[2], "c");

  CStringList copy(source);
  EXPECT_EQ(texts(copy), texts(source));
  copy.clear();
  EXPECT_EQ(copy.count(), 0);
  EXPECT_EQ(source.count(), 23);
}

}  // namespace
}  // namespace zun
