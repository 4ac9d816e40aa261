#include "CVizExchange.h"

#include <cmath>

#include "CAudioInterfaceClient.h"
#include "CAudioVizData.h"
#include "CAudioVizDataBody.h"
#include "CClassRegistration.h"
#include "CVizListener.h"
#include "ClockNsec.h"
#include "CZunMemAllocator.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/UI/CVizExchange";

uint64_t nowNsec() {
  return clock_gettime_nsec_np(CLOCK_UPTIME_RAW);
}

double atLeastOne(double v) {
  return std::isnan(v) || v < 1.0 ? 1.0 : v;
}

}  // namespace

// Takes the records of one packet as the body reader produces them.
class CVizExchange::CPacketSink : public CAudioVizDataBody::CSink {
public:
  explicit CPacketSink(CVizExchange& exchange) : m_exchange(exchange) {}
  void onTime(double now) override {
    m_time = now;
    CVizExchange& x = m_exchange;
    // A clock that went back (or no number at all) leaves nothing to wait for.
    if (!std::isfinite(now) || (x.m_havePacketTime && now < x.m_lastPacketTime))
      x.flushUntil(INFINITY);
    else
      x.flushUntil(now);
    x.m_havePacketTime = std::isfinite(now);
    if (x.m_havePacketTime) x.m_lastPacketTime = now;
  }
  void onRecord(const CString& name, CAudioVizData* record) override {
    m_exchange.take(name, record, m_time);
  }

private:
  CVizExchange& m_exchange;
  double m_time = 0.0;
};

CVizExchange::CVizExchange() : m_lastTick(nowNsec()) {}

CVizExchange::~CVizExchange() {
  clearQueue();
}

CObject* CVizExchange::create() {
  return poolNew<CVizExchange>();
}

void CVizExchange::registerHandlers(CClassInfo* info) {
  CObject::registerHandlers(info);
  CClassRegistration<CVizExchange, kPath> r(info);
  r.setter<&CVizExchange::attrFps>("fps");
  r.handler<&CVizExchange::onTimer>("on-timer");
}

CAudioInterfaceClient* CVizExchange::client() {
  return m_client.resolve();
}

CError* CVizExchange::init() {
  if (CError* e = CObject::init()) return ZUN_LOCATION(kPath, e, getFullName());
  m_frameRate = atLeastOne(getAttrDouble("fps"));
  m_rateEstimate = m_frameRate;
  m_period1 = m_period2 = 1.0 / m_frameRate;
  m_client.init(this, CString(), CString(), nullptr, CString("interface-client"));
  m_client.reportMissing = true;
  m_running = true;
  if (CAudioInterfaceClient* c = client()) {
    c->setVizProcessor(this);
    c->requestExportSlotNames();
  }
  return nullptr;
}

void CVizExchange::deinit() {
  if (CAudioInterfaceClient* c = m_client.resolve()) {
    if (c->vizProcessor() == this) c->setVizProcessor(nullptr);
    for (auto& name : m_listeners)
      for (auto& entry : name.value) c->unlistenViz(entry.value.listenId);
  }
  CObject::deinit();
}

CError* CVizExchange::attrFps(CAttrValue& value) {
  m_frameRate = atLeastOne(value.getDouble());
  double t = getAttrDouble("inactive-timeout");
  if (!std::isfinite(t) || t < 0.01) t = 0.5;
  const double ticks = std::ceil(t * m_frameRate);
  m_inactivityTicks = ticks >= double(kMaxInactivityTicks) ? kMaxInactivityTicks
                                                           : uint32_t(ticks < 1.0 ? 1.0 : ticks);
  if (m_timer) {
    if (CError* e = m_timer->setAttrDouble(CString("fps"), m_frameRate, true))
      return ZUN_LOCATION(kPath, e, getFullName());
    return nullptr;
  }
  CAttrMap attrs;
  attrs.findOrInsert("fps")->value.setDouble(m_frameRate);
  attrs.findOrInsert("order-asc")->value.setInt(-1000);
  CObject* timer = nullptr;
  if (CError* e = createChild(&timer, getAttrString("timer-tag"), CString("timer"), true, &attrs,
                              nullptr))
    return ZUN_LOCATION(kPath, e, getFullName());
  m_timer = timer;
  m_lastTick = nowNsec();
  listenObject(timer->getFullName(), CString("tick"), CString("on-timer"));
  return nullptr;
}

CError* CVizExchange::onTimer() {
  if (m_running) {
    for (auto& name : m_listeners)
      for (auto& node : name.value) {
        CEntry& entry = node.value;
        if (entry.idleTicks != m_inactivityTicks) {
          ++entry.idleTicks;
        } else if (!entry.inactive) {
          entry.inactive = true;
          node.key->onVizInactive();
        }
      }
  }
  const uint64_t now = nowNsec();
  const double dt = double(now - m_lastTick) * 1e-9;
  m_lastTick = now;
  const double f = m_rateEstimate;
  const double th = std::tanh(f / 60.0);
  const double k = 0.35 - 0.3 * th * th;
  m_period1 += (dt - m_period1) * k;
  m_period2 += (m_period1 - m_period2) * k;
  double r = 1.0 / (m_period2 + 1e-15);
  if (!(r >= kMinRate)) r = kMinRate;
  if (r > kMaxRate) r = kMaxRate;
  const double d = r - f;
  m_rateEstimate = f + k * d * (0.02 + 0.98 * std::tanh(std::fabs(d) * 0.125));
  double n = m_rateEstimate < 0.0 ? -std::floor(0.5 - m_rateEstimate)
                                  : std::floor(m_rateEstimate + 0.5);
  if (m_rateEstimate < 2.0) n = 1.0;
  if (CAudioInterfaceClient* c = client()) c->requestVizData(n);
  return nullptr;
}

// --- Register --------------------------------------------------------------------------------

void CVizExchange::addListener(CVizListener* listener, const CString& vizName, int32_t slot,
                               int32_t group, int32_t channel) {
  CEntries& entries = m_listeners.findOrInsert(vizName)->value;
  bool inserted = false;
  CEntry& entry = entries.findOrInsert(listener, &inserted)->value;
  if (!inserted) return;
  entry = CEntry{};
  entry.slot = slot;
  entry.group = group;
  entry.channel = channel;
  if (CAudioInterfaceClient* c = client())
    entry.listenId = c->listenViz(slot < 0 ? CAudioInterfaceClient::kOwnVizSource : uint32_t(slot),
                                  vizName);
}

void CVizExchange::removeListener(CVizListener* listener, const CString& vizName) {
  auto* name = m_listeners.find(vizName);
  if (!name) return;
  auto* node = name->value.find(listener);
  if (!node) return;
  if (CAudioInterfaceClient* c = m_client.resolve()) c->unlistenViz(node->value.listenId);
  name->value.removeNode(node);
  if (name->value.isEmpty()) m_listeners.removeNode(name);
}

void CVizExchange::deliver(const CString& vizName, CAudioVizData* record) {
  auto* name = m_listeners.find(vizName);
  if (!name || !record) return;
  const int32_t slot = int32_t(record->exportSlot);
  const int32_t group = int32_t(record->groupIndex);
  const int32_t channel = int32_t(record->channelIndex);
  for (auto& node : name->value) {
    CEntry& e = node.value;
    if (e.slot != slot) continue;
    if (e.group != -1 && e.group != group && slot < 0) continue;
    if (e.channel != -1 && e.channel != channel && channel != -1) continue;
    e.idleTicks = 0;
    e.inactive = false;
    node.key->onVizData(vizName, record);
  }
}

// --- Packets -----------------------------------------------------------------------------------

void CVizExchange::clearViz() {
  clearQueue();
  for (auto& name : m_listeners)
    for (auto& node : name.value) {
      node.key->onVizInactive();
      node.value.inactive = true;
    }
}

CError* CVizExchange::processVizData(CInputStream& in) {
  CPacketSink sink(*this);
  double now = 0.0;
  if (CError* e = CAudioVizDataBody::read(in, now, sink)) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CVizExchange::onExportSlotNames(CInputStream& in) {
  if (CError* e = CAudioVizDataBody::readSlotNames(in, m_slotNames))
    return ZUN_LOCATION(kPath, e, getFullName());
  if (CError* e = sendEvent(CString("export-slot-names-changed"), false))
    return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

void CVizExchange::take(const CString& name, CAudioVizData* record, double packetTime) {
  const double t = record->time;
  if (!std::isfinite(t) || !(t > packetTime)) {
    deliver(name, record);
    CAudioVizData::releaseRef(record);
    return;
  }
  if (m_queuedCount >= kMaxQueued) dropOldest();
  CQueued* item = poolNew<CQueued>();
  item->name = name;
  item->record = record;
  m_queue.findOrInsert(t)->value.add(item);
  ++m_queuedCount;
}

void CVizExchange::flushUntil(double time) {
  while (auto* first = m_queue.first()) {
    if (first->key > time) break;
    // Delivery may reach code that queues more; the entry is taken out first.
    CPtrList<CQueued>& items = first->value;
    for (int32_t i = 0; i < items.count(); ++i) {
      CQueued* item = items[i];
      deliver(item->name, item->record);
      CAudioVizData::releaseRef(item->record);
      item->record = nullptr;
    }
    m_queuedCount -= items.count();
    m_queue.removeNode(first);
  }
}

void CVizExchange::dropOldest() {
  auto* first = m_queue.first();
  if (!first) return;
  CPtrList<CQueued>& items = first->value;
  CAudioVizData::releaseRef(items[0]->record);
  poolDelete(items[0]);
  items.removeAt(0);
  --m_queuedCount;
  if (items.isEmpty()) m_queue.removeNode(first);
}

void CVizExchange::clearQueue() {
  for (auto& node : m_queue)
    for (int32_t i = 0; i < node.value.count(); ++i)
      CAudioVizData::releaseRef(node.value[i]->record);
  m_queue.clear();
  m_queuedCount = 0;
}

}  // namespace zun
