// The custom-property transport: client ids, message writes, the per-client queues read
// through the size and data properties, and an editor's connector polling over them.

#include <gtest/gtest.h>

#include <cstring>

#include "CAudioInterfaceClientConnectorAU.h"
#include "CError.h"
#include "CParamMessageCatalogue.h"
#include "support/AUTransportSupport.h"

namespace zun {
namespace {

using test::EditorFixture;
using test::TransportFixture;

TEST(AUTransport, ClientIdsCountUpWrapAndSkipThoseInUse) {
  TransportFixture f;
  EXPECT_EQ(f.takeClientId(), 0);
  EXPECT_EQ(f.takeClientId(), 1);
  EXPECT_EQ(f.takeClientId(), 2);
  // Releasing does not reset the count.
  uint32_t one = 1;
  EXPECT_EQ(f.set(64001, 0, &one, 4), noErr);
  EXPECT_FALSE(f.base->isClientActive(1));
  EXPECT_EQ(f.takeClientId(), 3);
  // Taken and released, the ids run up to 4999.
  for (uint32_t id = 4; id < 5000; ++id) {
    ASSERT_EQ(f.takeClientId(), int32_t(id));
    ASSERT_EQ(f.set(64001, 0, &id, 4), noErr);
  }
  // After 4999 the search wraps and skips the active ids 0, 2 and 3.
  EXPECT_EQ(f.takeClientId(), 1);
  // The cap of active ids reached: no id.
  while (f.base->activeClientCount() < CParamInterfaceBaseConnector::kMaxClients)
    ASSERT_GE(f.takeClientId(), 0);
  uint32_t id = 77;
  UInt32 size = 4;
  EXPECT_EQ(f.get(64000, 0, &id, size), kAudioUnitErr_InvalidPropertyValue);
  EXPECT_EQ(id, 77u);
}

TEST(AUTransport, ReleaseNeedsFourBytesAndDropsTheQueue) {
  TransportFixture f;
  const int32_t id = f.takeClientId();
  f.queue(uint32_t(id), {1, 2, 3});
  const uint64_t eight = uint64_t(id);
  EXPECT_EQ(f.set(64001, 0, &eight, 8), kAudioUnitErr_InvalidPropertyValue);
  EXPECT_TRUE(f.base->isClientActive(id));
  EXPECT_EQ(f.base->queuedCount(uint32_t(id)), 1);
  const uint32_t four = uint32_t(id);
  EXPECT_EQ(f.set(64001, 0, &four, 4), noErr);
  EXPECT_FALSE(f.base->isClientActive(id));
  EXPECT_EQ(f.base->queuedCount(uint32_t(id)), 0);
}

TEST(AUTransport, SizeAndDataPropertiesHandOutTheOldestMessage) {
  TransportFixture f;
  const int32_t id = f.takeClientId();
  uint32_t pending = 99;
  UInt32 size = 4;
  ASSERT_EQ(f.get(75000 + id, 0, &pending, size), noErr);
  EXPECT_EQ(pending, 0u);
  // Nothing queued and a size of 0 asked: success, nothing copied.
  uint8_t buffer[8] = {7, 7, 7, 7, 7, 7, 7, 7};
  size = 0;
  EXPECT_EQ(f.get(70000 + id, 0, buffer, size), noErr);
  EXPECT_EQ(buffer[0], 7);

  f.queue(uint32_t(id), {1, 2, 3});
  f.queue(uint32_t(id), {4, 5});
  size = 4;
  ASSERT_EQ(f.get(75000 + id, 0, &pending, size), noErr);
  EXPECT_EQ(pending, 3u);
  // A wrong size is refused and the message stays queued.
  size = 8;
  EXPECT_EQ(f.get(70000 + id, 2, buffer, size), kAudioUnitErr_InvalidPropertyValue);
  EXPECT_EQ(f.base->queuedCount(uint32_t(id)), 2);
  // A buffer smaller than the size named is refused before anything is read.
  size = 2;
  EXPECT_EQ(f.get(70000 + id, 3, buffer, size), kAudioUnitErr_InvalidPropertyValue);
  EXPECT_EQ(f.base->queuedCount(uint32_t(id)), 2);
  size = 8;
  ASSERT_EQ(f.get(70000 + id, 3, buffer, size), noErr);
  EXPECT_EQ(size, 3u);
  EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 3), (std::vector<uint8_t>{1, 2, 3}));
  size = 2;
  ASSERT_EQ(f.get(70000 + id, 2, buffer, size), noErr);
  EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 2), (std::vector<uint8_t>{4, 5}));
  EXPECT_EQ(f.base->queuedCount(uint32_t(id)), 0);
}

TEST(AUTransport, PerClientPropertiesServeOnlyActiveIds) {
  TransportFixture f;
  const int32_t id = f.takeClientId();
  uint32_t pending = 0;
  UInt32 size = 4;
  struct Case {
    AudioUnitPropertyID property;
    const char* what;
  };
  for (const Case& c : {Case{75000 + 1, "never given"}, Case{75000 + 4999, "last id"},
                        Case{75000 + 5000, "past the range"}}) {
    size = 4;
    EXPECT_EQ(f.get(c.property, 0, &pending, size), kAudioUnitErr_InvalidPropertyValue) << c.what;
  }
  CByteBuffer request = test::message(msg::kRequestSampleRate, uint32_t(id));
  for (AudioUnitPropertyID p : {65000u + 1u, 65000u + 4999u}) {
    EXPECT_EQ(f.set(p, request.size(), request.data(), request.size()),
              kAudioUnitErr_InvalidPropertyValue);
  }
  EXPECT_TRUE(f.audio->seen.empty());
  // Past the per-client ranges nothing is writable.
  EXPECT_NE(f.set(72000, request.size(), request.data(), request.size()), noErr);
  EXPECT_TRUE(f.audio->seen.empty());
}

TEST(AUTransport, MessageWritesRunOnTheAudioSideWithTheirSender) {
  TransportFixture f;
  f.takeClientId();
  const int32_t id = f.takeClientId();
  CByteBuffer request = test::message(msg::kRequestSampleRate, uint32_t(id));
  // The element must carry the byte count.
  EXPECT_EQ(f.set(65000 + id, request.size() + 1, request.data(), request.size()),
            kAudioUnitErr_InvalidPropertyValue);
  EXPECT_TRUE(f.audio->seen.empty());
  ASSERT_EQ(f.set(65000 + id, request.size(), request.data(), request.size()), noErr);
  ASSERT_EQ(f.audio->seen.size(), 1u);
  EXPECT_EQ(f.audio->senders[0], uint32_t(id));
  // The answer waits in the asking client's queue only.
  EXPECT_EQ(f.base->queuedCount(uint32_t(id)), 1);
  EXPECT_EQ(f.base->queuedCount(0), 0);
  // A request the audio side refuses, and bytes that are no message.
  CByteBuffer refused = test::message(msg::kListenViz, 0);
  EXPECT_EQ(f.set(65000 + id, refused.size(), refused.data(), refused.size()),
            kAudioUnitErr_InvalidPropertyValue);
  const uint8_t junk[3] = {0xFF, 0xFF, 0xFF};
  EXPECT_EQ(f.set(65000 + id, 3, junk, 3), kAudioUnitErr_InvalidPropertyValue);
}

TEST(AUTransport, BroadcastsCopyToEveryActiveClientAndNeedAUnit) {
  TransportFixture f;
  const int32_t a = f.takeClientId();
  const int32_t b = f.takeClientId();
  f.queue(kParamAllClients, {9, 8});
  EXPECT_EQ(f.base->queuedCount(uint32_t(a)), 1);
  EXPECT_EQ(f.base->queuedCount(uint32_t(b)), 1);
  uint8_t buffer[2] = {};
  UInt32 size = 2;
  ASSERT_EQ(f.get(70000 + a, 2, buffer, size), noErr);
  EXPECT_EQ(f.base->queuedCount(uint32_t(b)), 1);  // each client held its own copy
  // Messages for inactive ids, and every message before a unit is known, are dropped.
  f.queue(4000, {1});
  EXPECT_EQ(f.base->queuedCount(4000), 0);
  f.base->setAudioUnit(nullptr);
  f.queue(uint32_t(a), {1});
  EXPECT_EQ(f.base->queuedCount(uint32_t(a)), 0);
}

TEST(AUTransport, AClientWhoseQueueFillsIsDroppedAndItsIdRefused) {
  TransportFixture f;
  const int32_t id = f.takeClientId();
  for (int i = 0; i < CParamInterfaceBaseConnector::kMaxQueuedMessages; ++i)
    f.queue(uint32_t(id), {uint8_t(i & 0xFF), 1});
  EXPECT_EQ(f.base->queuedCount(uint32_t(id)), CParamInterfaceBaseConnector::kMaxQueuedMessages);
  f.queue(uint32_t(id), {1, 1});
  EXPECT_EQ(f.base->queuedCount(uint32_t(id)), 0);
  uint8_t buffer[4] = {};
  UInt32 size = 4;
  EXPECT_EQ(f.get(75000 + id, 0, buffer, size), kAudioUnitErr_InvalidPropertyValue);
}

TEST(AUTransport, EditorConnectorRequestsAndPollsOverTheProperties) {
  TransportFixture f;
  f.takeClientId();  // another editor holds id 0
  EditorFixture editor(f.unit);
  ASSERT_EQ(editor.init(), nullptr);
  const int32_t id = editor.connector->clientId();
  EXPECT_EQ(id, 1);
  EXPECT_EQ(editor.connector->setClient(editor.end), id);

  CByteBuffer request = test::message(msg::kRequestSampleRate, uint32_t(id));
  EXPECT_TRUE(editor.connector->sendClientData(request));
  CByteBuffer request2 = test::message(msg::kRequestSampleRate, uint32_t(id));
  EXPECT_TRUE(editor.connector->sendClientData(request2));
  EXPECT_EQ(f.base->queuedCount(uint32_t(id)), 2);
  ASSERT_EQ(editor.connector->onTimer(), nullptr);
  EXPECT_EQ(f.base->queuedCount(uint32_t(id)), 0);
  EXPECT_EQ(editor.end->rates, (std::vector<double>{48000.0, 48000.0}));
  // A tick with nothing queued does nothing.
  ASSERT_EQ(editor.connector->onTimer(), nullptr);
  EXPECT_EQ(editor.end->rates.size(), 2u);

  // Leaving the tree gives the id back.
  editor.connector->releaseClientId();
  EXPECT_FALSE(f.base->isClientActive(id));
  EXPECT_EQ(editor.connector->clientId(), -1);
  EXPECT_FALSE(editor.connector->sendClientData(request));
}

TEST(AUTransport, EditorConnectorInitFailures) {
  TransportFixture f;
  {
    EditorFixture editor(f.unit, false);
    CError* e = editor.init();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(test::str(*e->lines()[0]), "'AudioUnitVarPtr' variable not defined!");
    CError::free(e);
  }
  {
    test::TransportUnit::clientIdStatus() = -10851;
    EditorFixture editor(f.unit);
    CError* e = editor.init();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(test::str(*e->lines()[0]), "Unable to request client id property (error -10851).");
    CError::free(e);
    test::TransportUnit::clientIdStatus() = noErr;
  }
}

}  // namespace
}  // namespace zun
