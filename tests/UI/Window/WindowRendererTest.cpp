// The window renderer as an object: registration and ids, the scale record, the window
// geometry and native frame, the native window it opens or the host view it joins.

#include <gtest/gtest.h>

#include "CSectorMap.h"
#include "CWindowCocoaContent.h"
#include "NSWindow.h"
#include "support/InterfaceTestSupport.h"
#include "support/LoopInstance.h"
#include "support/WindowTestSupport.h"

namespace zun {
namespace {

using test::CEditor;
using test::takeMessage;

TEST(WindowRenderer, OpensItsMainWindow) {
  test::ensureLoopEnvironment();
  test::CaptureConsole console;
  CEditor editor;
  CWindowRenderer* w = editor.window;
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->shown);
  EXPECT_FALSE(w->hosted);
  ASSERT_NE(w->nativeWindow(), nullptr);
  EXPECT_EQ(test::str(editor.main->getAttrString("window")), "ui.main.window");
  EXPECT_EQ(editor.data->getMainWindow(), w);
}

}  // namespace
}  // namespace zun
