// The poll a main window runs as it opens: the editor's interface client
// ("ui.interface-client"), found from any object of the editor's tree, takes the updates
// already queued for it; a tree without one is left as it is.

#include <gtest/gtest.h>

#include "support/LoopInstance.h"

namespace zun {
namespace {

using test::LoopInstance;

TEST(EditorClientPoll, TheEditorsClientTakesItsQueuedUpdates) {
  LoopInstance in("interface-client");
  ASSERT_NE(in.client, nullptr);
  // The answers to the client's start-up requests still wait in its queue.
  EXPECT_EQ(in.client->internalChannelCount(), 2u);
  EXPECT_EQ(CParamInterfaceClient::pollEditorClient(in.connector), nullptr);
  EXPECT_EQ(in.client->internalChannelCount(), 8u);
  EXPECT_EQ(in.client->sampleRate(), 96000.0);
  // Nothing left for a second poll.
  EXPECT_EQ(in.poll(), "");
  EXPECT_EQ(in.client->groupCount(), 4u);
}

TEST(EditorClientPoll, AClientElsewhereIsNotTheEditors) {
  LoopInstance in("client");
  ASSERT_NE(in.client, nullptr);
  EXPECT_EQ(CParamInterfaceClient::pollEditorClient(in.connector), nullptr);
  EXPECT_EQ(in.client->internalChannelCount(), 2u);
  // Its updates stay queued for its own poll.
  EXPECT_EQ(in.poll(), "");
  EXPECT_EQ(in.client->internalChannelCount(), 8u);
}

}  // namespace
}  // namespace zun
