// The editor's poll of the custom-property transport: its connector's timer, made as the
// editor's update timer, ticks at the connector's rate and drains the client's queue.

#include <gtest/gtest.h>

#include "CError.h"
#include "CParamMessageCatalogue.h"
#include "CResourceReader.h"
#include "CRunLoop.h"
#include "support/AUTransportSupport.h"

extern const zun::CEmbeddedResource g_zunUIViewTestResources[];

namespace zun {
namespace {

using test::EditorFixture;
using test::TransportFixture;

TEST(AUTransport, EditorPollTimerIsAChildTickingAtFps) {
  TransportFixture f;
  CRunLoop* loop = CRunLoop::current();
  SetMainEventLoop(loop);
  EditorFixture editor(f.unit);
  // An update timer needs the editor's shared data and the templates of its group.
  CEmbeddedResources::index(g_zunUIViewTestResources);
  ASSERT_EQ(editor.root->loadXMLData(CString("Timers.xml"), false), nullptr);
  CObject* shared = nullptr;
  CError::free(editor.root->findObject(CString("ui"))->addChild(
      &shared, CString("ui:window-shared-data"), CString("window-shared-data"), false));
  ASSERT_EQ(editor.init(), nullptr);
  CError::free(editor.connector->setAttr(CString("timer-tag"), CString("ui:update-timer"), true));
  CError* e = editor.connector->setAttr(CString("fps"), CString("40"), true);
  ASSERT_EQ(e, nullptr) << test::str(CError::getText(e));
  CObject* timer = editor.connector->findChild(CString("timer"));
  ASSERT_NE(timer, nullptr);
  EXPECT_EQ(timer->getAttrInt("fps"), 40);
  ASSERT_EQ(editor.connector->setAttr(CString("fps"), CString("25"), true), nullptr);
  EXPECT_EQ(editor.connector->findChild(CString("timer")), timer);
  EXPECT_EQ(timer->getAttrInt("fps"), 25);
  // A tick drains the queue.
  editor.connector->setClient(editor.end);
  CByteBuffer request =
      test::message(msg::kRequestSampleRate, uint32_t(editor.connector->clientId()));
  ASSERT_TRUE(editor.connector->sendClientData(request));
  EXPECT_TRUE(editor.end->rates.empty());
  loop->advanceClock(1.0 / 25.0 + 1e-6);
  loop->runPending();
  EXPECT_EQ(editor.end->rates.size(), 1u);
  EXPECT_EQ(f.base->queuedCount(uint32_t(editor.connector->clientId())), 0);
  editor.connector->releaseClientId();
  SetMainEventLoop(nullptr);
}

}  // namespace
}  // namespace zun
