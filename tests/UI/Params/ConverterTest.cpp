// The parameter-to-attribute converter: integer and plain modes, the increment, negative
// results skipped in integer mode only, and the first changed element as the source.

#include <gtest/gtest.h>

#include <string>

#include "support/ParamsTestSupport.h"

namespace zun {
namespace {

using test::BridgeFixture;
using test::Desc;

TEST(UIParamConverter, CopiesTheValuePlusTheIncrementIntoTheTargetAttribute) {
  const struct {
    const char* integer;
    const char* ignoreNegative;
    const char* incr;
    double value;
    bool written;
    double expected;
  } cases[] = {
      {"true", "false", "1", 2.5, true, 4},       {"true", "false", "1", -2.5, true, -2},
      {"true", "true", "0", -0.4, true, 0},       {"true", "true", "0", -0.6, false, 0},
      {"false", "true", "1.5", -3.0, true, -1.5}, {"true", "false", "0", 1e12, true, 2147483647},
  };
  for (const auto& c : cases) {
    BridgeFixture f;
    f.describe(Desc{.minima = {-1e15}, .maxima = {1e15}, .defaults = {0.0}});
    CObject* target = test::make(f.ui, "core:object", "target");
    CObject* converter = test::make(f.ui, "ui:ui-param-converter", "converter",
                                    {{"target", "ui.target"},
                                     {"attr", "n"},
                                     {"incr", c.incr},
                                     {"is-integer", c.integer},
                                     {"is-ignore-negative", c.ignoreNegative}});
    test::make(converter, "ui:ui-param", "p", {{"bridge", "ui.bridge"}});
    target->attributes().remove(CString("n"));
    f.values(0, {c.value});
    CAttrMap::CNode* n = target->attributes().find(CString("n"));
    if (!c.written) {
      EXPECT_EQ(n, nullptr) << c.value;
      continue;
    }
    ASSERT_NE(n, nullptr) << c.value;
    EXPECT_EQ(n->value.getDouble(), c.expected) << c.value;
    EXPECT_EQ(n->value.kind(), c.integer[0] == 't' ? CAttrValue::kInt : CAttrValue::kDouble);
  }
}

TEST(UIParamConverter, AChangeOfSeveralElementsWritesTheFirstOne) {
  BridgeFixture f;
  f.describe(Desc{.minima = {0.0}, .maxima = {100.0}, .defaults = {0.0}});
  f.values(0, {1, 2, 3, 4, 5});
  CObject* target = test::make(f.ui, "core:object", "target");
  CObject* converter = test::make(f.ui, "ui:ui-param-converter", "converter",
                                  {{"target", "ui.target"}, {"attr", "n"}, {"is-integer", "true"}});
  test::make(converter, "ui:ui-param", "p", {{"bridge", "ui.bridge"}});
  f.values(0, {30, 40, 50}, 2, false);
  EXPECT_EQ(target->getAttrInt("n"), 30);
}

TEST(UIParamConverter, AMissingTargetFailsTheChange) {
  BridgeFixture f;
  f.describe(Desc{});
  CObject* converter = test::make(f.ui, "ui:ui-param-converter", "converter", {{"attr", "n"}});
  CObject* p = nullptr;
  CError* e = test::tryMake(p, converter, "ui:ui-param", "p", {{"bridge", "ui.bridge"}});
  ASSERT_NE(e, nullptr);
  EXPECT_NE(test::str(CError::getText(e)).find("cannot be empty"), std::string::npos);
  CError::free(e);
}

}  // namespace
}  // namespace zun
