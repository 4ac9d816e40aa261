// The application's set-up pieces in process: the application id, build options,
// bench report lines, the random seed, the shared object and root objects.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "CApplication.h"
#include "CBenchCounter.h"
#include "CBuildOptions.h"
#include "CNotifyServer.h"
#include "CRandomSeed.h"
#include "CResourceReader.h"
#include "CZunMemAllocator.h"
#include "support/AppTestSupport.h"
#include "AppTypeRows.h"
#include "ObjectTypeRows.h"
#include "TestTypes.h"

using namespace zun;
using namespace zuntest;

namespace {

// Takes the process's shared object away for one test and puts it back after.
class SharedObjectScope {
public:
  SharedObjectScope() : m_saved(CObject::sharedObject()) {
    ensureTypes();
    CObject::setSharedObject(nullptr);
  }
  ~SharedObjectScope() {
    if (CObject* mine = CObject::sharedObject(); mine && mine != m_saved) mine->destroy();
    CObject::setSharedObject(m_saved);
    CApplication::clearSetupFailure();
  }

private:
  CObject* m_saved;
};

}  // namespace

TEST(Application, IdentityTexts) {
  EXPECT_EQ(utf8(applicationId()), "Tembrik Surgewinder audiounit ");
  CStringMap options;
  CBuildOptions::parse(CString(CBuildOptions::text()), options);
  EXPECT_EQ(utf8(options.find("_plugin-format")->value), "audiounit");
  EXPECT_EQ(utf8(options.find("_build-arch-list")->value), "x86_64 arm64");
  const std::string id = utf8(options.find("_bundle-id")->value);
  EXPECT_EQ(id.substr(id.size() - 11), "Surgewinder");
}

TEST(Application, BuildOptionsParsing) {
  CStringMap options;
  CBuildOptions::parse(CString(";;alone;k=v;two=a=b;k=again;empty=;"), options);
  EXPECT_EQ(options.count(), 4);
  EXPECT_EQ(utf8(options.find("alone")->value), "");
  EXPECT_EQ(utf8(options.find("two")->value), "a");
  EXPECT_EQ(utf8(options.find("k")->value), "again");
  EXPECT_EQ(utf8(options.find("empty")->value), "");
}

TEST(Application, BenchReportLines) {
  CBenchCounter c;
  c.calls = 2;
  c.ticks = 7000000;
  c.peak = 4000000;
  EXPECT_EQ(utf8(c.reportLine(3)),
            "BENCH 3:    2.0 msec,       2 calls, 1.00000000 ms/call, 3500000 tk/call, peak "
            "4000000 tk");
  CaptureConsole console;
  CBenchCounter::reset();
  CBenchCounter::counters()[1] = c;
  CBenchCounter::counters()[7].calls = 1;
  CBenchCounter::report();
  const auto lines = console.lines();
  ASSERT_EQ(lines.size(), 2u);  // counters without calls print nothing, last first
  EXPECT_EQ(lines[0].substr(0, 8), "BENCH 7:");
  EXPECT_EQ(lines[1].substr(0, 8), "BENCH 1:");
  CBenchCounter::reset();
}

TEST(Application, RandomSeedConsumersNeverShareAValue) {
  CRandomSeed seed;
  seed.init();
  std::set<uint64_t> seen;
  for (int i = 0; i < 1000; ++i) EXPECT_TRUE(seen.insert(seed.take()).second);
  seed.release();
  // The fold spreads a one-bit change of the address over the hash.
  const uint64_t a = CRandomSeed::fold(0x1234, 0x7f0000001000);
  const uint64_t b = CRandomSeed::fold(0x1234, 0x7f0000001010);
  EXPECT_GE(__builtin_popcountll(a ^ b), 12);
}

TEST(Application, SharedObjectIsMadeOnce) {
  SharedObjectScope scope;
  CApplication app;
  CObject* out = nullptr;
  EXPECT_EQ(takeMessage(app.initRootObject(&out, CString())), "No shared object created.");
  EXPECT_EQ(out, nullptr);
  ASSERT_EQ(app.initSharedObject(CString()), nullptr);
  CObject* first = CObject::sharedObject();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->getObjectId(), -1);
  EXPECT_EQ(first->getNotifyServer(), nullptr);
  EXPECT_EQ(takeMessage(app.initSharedObject(CString())), "Shared object already exists.");
  EXPECT_EQ(CObject::sharedObject(), first);
}

TEST(Application, RootsHaveServersWithConsecutiveIds) {
  SharedObjectScope scope;
  CApplication app;
  ASSERT_EQ(app.initSharedObject(CString()), nullptr);
  CObject* a = nullptr;
  CObject* b = nullptr;
  ASSERT_EQ(app.initRootObject(&a, CString()), nullptr);
  ASSERT_EQ(app.initRootObject(&b, CString()), nullptr);
  ASSERT_NE(a->getNotifyServer(), nullptr);
  EXPECT_NE(a->getNotifyServer(), b->getNotifyServer());
  EXPECT_EQ(b->getNotifyServerId(), a->getNotifyServerId() + 1);
  EXPECT_EQ(a->getRoot(), a);
  EXPECT_EQ(a->getParent(), nullptr);
  EXPECT_EQ(a->getPhase(), 3u);
  a->destroy();
  b->destroy();
}

TEST(Application, FailedSetUpIsHandedToEveryRoot) {
  SharedObjectScope scope;
  CaptureConsole console;
  CApplication* app = poolNew<CApplication>();
  // No resource is indexed under "SharedData.xml" (suites before this one may have indexed
  // the product's table): its load fails.
  CEmbeddedResources::clear();
  ASSERT_EQ(app->init(nullptr, zun::test::typeTable({&zun::objectTypeRows, &zun::appTypeRows})), nullptr);
  EXPECT_FALSE(console.lines().empty());
  EXPECT_EQ(console.lines()[0], "Initializing application...");
  ASSERT_NE(CObject::sharedObject(), nullptr);  // the partly built object stays
  const std::string failure = utf8(CApplication::setupFailure());
  EXPECT_FALSE(failure.empty());
  for (int i = 0; i < 2; ++i) {
    CObject* out = nullptr;
    EXPECT_EQ(takeMessage(app->initRootObject(&out, CString())),
              "Application set-up failed: " + failure);
    EXPECT_EQ(out, nullptr);
  }
  console.clear();
  app->finalize();
  ASSERT_FALSE(console.lines().empty());
  EXPECT_EQ(console.lines()[0], "Finalizing application...");
}

TEST(Application, DescriptionsOfTheSharedObjectAndOfRoots) {
  SharedObjectScope scope;
  indexProductResources();
  CApplication app;
  ASSERT_EQ(app.initSharedObject(CString("SharedData.xml")), nullptr);
  CObject* shared = CObject::sharedObject();
  EXPECT_EQ(utf8(shared->getAttrString("plugin-tag")), "plugin-instance");
  EXPECT_TRUE(shared->hasRunTimeTemplate(CString("plugin-instance")));
  // A root whose description does not load is destroyed; out stays as it was.
  CObject* out = nullptr;
  CError* e = app.initRootObject(&out, CString("NoSuchDescription.xml"));
  ASSERT_NE(e, nullptr);
  const std::string text = utf8(CError::getText(e));
  EXPECT_NE(text.find("Sources/Core/CApplication"), std::string::npos) << text;
  CError::free(e);
  EXPECT_EQ(out, nullptr);
}
