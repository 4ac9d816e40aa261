// The runtime's class lookup: classes found by name, a name taken once, protocols as
// registered, instances made by the class.

#include <gtest/gtest.h>

#include "ObjCRuntime.h"

namespace {

class CPlain : public NSObject {};

NSObject* makePlain() {
  return new CPlain();
}

TEST(ObjCRuntime, ClassesAreFoundByNameWithTheirProtocols) {
  static const char* const factoryProtocols[] = {kAUCocoaUIBaseProtocol, "Other", nullptr};
  static objc_class factory{"RuntimeTestFactory", &makePlain, factoryProtocols, nullptr};
  static objc_class plain{"RuntimeTestPlain", &makePlain, nullptr, nullptr};
  static objc_class sameName{"RuntimeTestPlain", &makePlain, factoryProtocols, nullptr};
  static objc_class unmakeable{"RuntimeTestUnmakeable", nullptr, nullptr, nullptr};
  ASSERT_TRUE(objc_registerClassPair(&factory));
  ASSERT_TRUE(objc_registerClassPair(&plain));
  EXPECT_FALSE(objc_registerClassPair(&sameName));
  EXPECT_FALSE(objc_registerClassPair(&unmakeable));
  EXPECT_FALSE(objc_registerClassPair(nullptr));

  EXPECT_EQ(objc_lookUpClass("RuntimeTestFactory"), &factory);
  EXPECT_EQ(objc_lookUpClass("RuntimeTestPlain"), &plain);
  EXPECT_EQ(objc_lookUpClass("RuntimeTestUnmakeable"), nullptr);
  EXPECT_EQ(objc_lookUpClass("RuntimeTest"), nullptr);
  EXPECT_EQ(objc_lookUpClass(nullptr), nullptr);
  EXPECT_STREQ(class_getName(&factory), "RuntimeTestFactory");
  EXPECT_STREQ(class_getName(nullptr), "nil");

  struct Case {
    Class cls;
    const char* protocol;
    bool conforms;
  };
  for (const Case& c : {Case{&factory, kAUCocoaUIBaseProtocol, true}, Case{&factory, "Other", true},
                        Case{&factory, "AUCocoaUI", false}, Case{&plain, kAUCocoaUIBaseProtocol, false},
                        Case{nullptr, kAUCocoaUIBaseProtocol, false}, Case{&factory, nullptr, false}})
    EXPECT_EQ(class_conformsToProtocol(c.cls, c.protocol), c.conforms)
        << class_getName(c.cls) << " " << (c.protocol ? c.protocol : "null");

  NSObject* made = class_createInstance(&plain, 0);
  ASSERT_NE(dynamic_cast<CPlain*>(made), nullptr);
  EXPECT_EQ(made->retainCount(), 1);
  objc_release(made);
  EXPECT_EQ(class_createInstance(nullptr, 0), nullptr);
}

}  // namespace
