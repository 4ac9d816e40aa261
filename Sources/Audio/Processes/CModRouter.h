#pragma once

// "audio:modRouter": maps channels between the host's buses and the internal channels and
// gives every internal channel its group. The input router keys routes by internal channel
// (host channel h feeds internal channel r - 1 for routing value r of element h); the output
// router ("is-output") keys them by host output channel. Several sources of one route are
// averaged. An input router may report the channel count of every group to a parameter
// ("channel-counts-param").
//
// Routing changes arrive as parameter changes through the render-side bindings; the route
// table is rebuilt from them in update, on the render thread, without a lock. The counts
// are reported on the builder's thread (setting a parameter takes its lock and its
// listeners'): the render thread leaves them in the report job and posts it. While audio
// plays, a channel whose sources change crosses over from its old sources to its new ones
// (raised cosine, kFadeSeconds) rather than stepping. Another grouping rebuilds the
// processing of the channels after the router: while audio plays the new groups are
// announced once the instance's fader (CAudioRateFade) has the output on the dry signal.

#include <cstdint>

#include "CAudioSignalCombiner.h"
#include "CModDef.h"
#include "CModRoutingBase.h"

namespace zun {

class CAudioParam;
struct CModRouterReport;

struct CAudioRoute {
  uint32_t key;
  int32_t group;
  int32_t sourceCount;
  double scale;
  CAudioChannel* const* sources[kAudioMaxPortChannels];
  CAudioRoute* next;
};

class CModRouter : public CModRoutingBase {
public:
  static constexpr int32_t kGroups = 8;
  static constexpr double kFadeSeconds = 0.015;

  ~CModRouter() override;
  CError* init() override;
  void bindParams() override;
  void update() override;
  void process() override;
  void reset() override;

  int32_t routeCount() const { return m_routeCount; }
  const CAudioRoute& route(int32_t i) const { return m_routes[i]; }
  int32_t lastReportedCount(int32_t g) const { return m_reported[g]; }

private:
  CAudioRoute* findRoute(uint32_t key);
  void addSource(uint32_t key, CAudioChannel* const* slot);
  void buildRoutes();
  void report(const int32_t* counts);
  void postReport();
  // Points the sources of routes made on the last plan at the same channels in the port's
  // current plan (a channel gone leaves its route without that source).
  void replanSources(CAudioRoute* routes, int32_t count) const;
  // Where a route's sources differ from those it had, the old table is kept for the fade.
  void startFade(const CAudioRoute* old, int32_t oldCount);
  // The average of a route's sources, a new block; null when none has a block.
  double* mixSources(const CAudioRoute& r, int32_t frames);
  void fadeFrom(double* into, const double* from, int32_t frames);
  void processFade(int32_t frames);
  // True while the new groups wait for the dry output (asked for in process).
  bool holdsGroups(const CAudioChannelDesc* d, int32_t n);

  const CAudioParamStorage* m_routing = nullptr;
  uint32_t m_routingMask = 0;
  const CAudioParamStorage* m_grouping = nullptr;
  uint32_t m_groupingMask = 0;
  uint8_t m_isOutput = 0;
  CAudioRoute m_routes[kAudioMaxPortChannels] = {};
  int32_t m_routeCount = 0;
  CAudioSignalCombiner m_sum;
  CAudioRoute* m_single = nullptr;
  CAudioRoute* m_multi = nullptr;
  CAudioParam* m_channelCounts = nullptr;
  int32_t m_reported[kGroups] = {-1, -1, -1, -1, -1, -1, -1, -1};
  CModRouterReport* m_report = nullptr;
  // The fade of a routing change: the routes it leaves, by key, and the frames to go.
  CAudioRoute m_old[kAudioMaxPortChannels] = {};
  int32_t m_oldCount = 0;
  int32_t m_fadeFrames = 0;
  int32_t m_fadeLeft = 0;
  // The plan the table was built on: the channel at each source slot of the port.
  uint32_t m_planSlots[kAudioMaxPortChannels] = {};
  int32_t m_planCount = 0;
  uint8_t m_holdingGroups = 0;
  uint8_t m_askFade = 0;
};

using CModRouterDef = CModDefOf<CModRouter>;

}  // namespace zun
