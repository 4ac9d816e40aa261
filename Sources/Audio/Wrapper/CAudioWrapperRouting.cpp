// Channel routing from the host's labels: the routing parameters are rewritten to the
// default routing of the host's layout only while they still have the shape this
// procedure writes, so a routing the user set up is never overwritten.

#include <cmath>
#include <optional>

#include "CAudioInterfaceBase.h"
#include "CAudioParamCollector.h"
#include "CAudioParamData.h"
#include "CAudioParamUndo.h"
#include "CAudioWrapper.h"

namespace zun {

namespace {

constexpr int32_t kMaxValues = 2 * CAudioWrapper::kMaxInputChannels;

int32_t roundRouteHalfAway(double x) {
  return int32_t(x >= 0.0 ? std::floor(x + 0.5) : -std::floor(0.5 - x));
}

// Element i of group 0 rounded, or fallback when the parameter has no format.
int32_t intValue(const CAudioParam* p, int32_t i, int32_t fallback) {
  if (!p->values().hasFormat()) return fallback;
  const double* v = p->values().readElement(0, i);
  return roundRouteHalfAway(v ? v[0] : 0.0);
}

bool hasFormatOf(const CAudioParam* p, uint32_t dataType) {
  return p && p->values().hasFormat() && p->values().format().dataType == dataType &&
         p->values().format().elementSize == 1;
}

// The parameter locks of one routing pass, taken in order and released together.
struct CRoutingLocks {
  std::optional<CAudioParamLock> held[8];
  CAudioParamLock* locks[8] = {};
  int32_t count = 0;

  void lock(CAudioParam* p) {
    held[count].emplace(p, nullptr);
    locks[count] = &*held[count];
    ++count;
  }
  ~CRoutingLocks() {
    for (int32_t i = count - 1; i >= 0; --i) held[i].reset();
  }
};

void writeFloats(CAudioParam* p, CAudioParamLock* lock, const double* values, int32_t n,
                 const void* sender, CAudioParamChangeContext* context) {
  CAudioParamChange r;
  r.setFormat(p->values().format());
  r.group = 0;
  r.first = 0;
  r.count = n;
  r.truncate = 1;
  r.sender = sender;
  r.values = values;
  p->setValues(r, lock, context);
}

void writeStrings(CAudioParam* p, CAudioParamLock* lock, const CString* const* texts, int32_t n,
                  const void* sender, CAudioParamChangeContext* context) {
  CAudioParamData data;
  double ids[kMaxValues];
  for (int32_t i = 0; i < n; ++i) ids[i] = double(data.addString(*texts[i]));
  CAudioParamChange r;
  r.setFormat(p->values().format());
  r.group = 0;
  r.first = 0;
  r.count = n;
  r.truncate = 1;
  r.sender = sender;
  r.values = ids;
  r.data = &data;
  p->setValues(r, lock, context);
}

bool isFirstGroupName(const CString& s) {
  static const char* const kNames[] = {"1", "G1", "G-1", "MONO", "STEREO", "ALL CH", "MULTI"};
  for (const char* name : kNames)
    if (s == CString(name)) return true;
  return false;
}

bool isGroupName(const CString& s, int32_t k) {
  const CString number = CString::fromInt(k);
  return s == number || s == CString("G") + number || s == CString("G-") + number;
}

}  // namespace

void CAudioWrapper::setHostChannelLabels(const CStringList& mainLabels,
                                         const CStringList* sidechainList) {
  pthread_mutex_lock(&routingMutex);
  mainInputLabels.clear();
  sidechainLabels.clear();
  for (int32_t i = 0; i < mainLabels.count() && i < kMaxInputChannels; ++i)
    mainInputLabels.add(mainLabels.at(i));
  if (sidechainList) {
    for (int32_t i = 0;
         i < sidechainList->count() && mainInputLabels.count() + i < kMaxInputChannels; ++i)
      sidechainLabels.add(sidechainList->at(i));
    sidechainLabelsSet = 1;
  }
  CAudioParamChangeContext context;
  updateHostRouting(true, &context);
  pthread_mutex_unlock(&routingMutex);
}

void CAudioWrapper::provideRoutingInfo(CAudioParamUndoData* undo, CAudioParamChangeList* list) {
  pthread_mutex_lock(&routingMutex);
  CAudioParamChangeContext context;
  context.undo = undo;
  context.changeList = list;
  context.applyNow = 0;
  updateHostRouting(false, &context);
  pthread_mutex_unlock(&routingMutex);
}

void CAudioWrapper::updateHostRouting(bool force, CAudioParamChangeContext* context) {
  if (!initOk) return;
  pthread_mutex_lock(&routingMutex);
  struct CUnlock {
    pthread_mutex_t* m;
    ~CUnlock() { pthread_mutex_unlock(m); }
  } unlockAtEnd{&routingMutex};
  if (force)
    hostRoutingActive = 1;
  else if (!hostRoutingActive)
    return;
  if (!useRouting) return;

  CRoutingLocks locks;
  CAudioParam* stringParams[] = {inChannelNames, groupNames};
  CAudioParam* floatParams[] = {inRouting, grouping, outRouting};
  for (CAudioParam* p : stringParams) locks.lock(p);
  for (CAudioParam* p : floatParams) locks.lock(p);
  if (useMidSide) locks.lock(msPairs);
  if (useSidechain) {
    locks.lock(sidechain);
    locks.lock(sidechainMute);
  }
  for (CAudioParam* p : stringParams)
    if (!hasFormatOf(p, kParamDataString)) return;
  for (CAudioParam* p : floatParams)
    if (!hasFormatOf(p, kParamDataFloat)) return;
  if (useMidSide && !hasFormatOf(msPairs, kParamDataFloat)) return;
  if (useSidechain &&
      (!hasFormatOf(sidechain, kParamDataFloat) || !hasFormatOf(sidechainMute, kParamDataFloat)))
    return;

  // The shape check: only the routing this procedure writes may be replaced.
  const int32_t n = internalChannelCount;
  if (useMidSide)
    for (int32_t i = 0; i < n; ++i)
      if (intValue(msPairs, i, -1) != 0) return;
  if (!isFirstGroupName(groupNames->getString(0, 0))) return;
  for (int32_t k = 2; k <= 8; ++k)
    if (!isGroupName(groupNames->getString(0, k - 1), k)) return;
  int32_t muteFirst = -1, muteLast = -1, muteCount = 0;
  if (useSidechain) {
    for (int32_t i = 0; i < n; ++i) {
      if (intValue(sidechainMute, i, 0) == 0) continue;
      if (muteFirst < 0) muteFirst = i;
      muteLast = i;
      ++muteCount;
    }
    if (muteCount > 0) {
      if (muteLast - muteFirst + 1 != muteCount || !sidechainLabelsSet) return;
    } else {
      for (int32_t i = 0; i < n; ++i)
        if (intValue(sidechain, i, -1) != i) return;
    }
  }
  int32_t m = n;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t r = intValue(inRouting, i, -1);
    if (r == 0) {
      m = i;
      break;
    }
    if (r != i + 1) return;
  }
  for (int32_t i = m; i < n; ++i)
    if (intValue(inRouting, i, -1) != 0) return;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t out = intValue(outRouting, i, -1);
    const int32_t in = intValue(inRouting, i, -1);
    const bool muted = muteCount > 0 && i >= muteFirst && i <= muteLast;
    if (out != in && !(muted && out == 0)) return;
  }
  for (int32_t i = 0; i < n; ++i)
    if (intValue(grouping, i, -1) != (i < m ? 0 : i >> 1)) return;
  if (useSidechain && muteCount > 0) {
    if (muteFirst != m - muteCount) return;
    for (int32_t i = muteFirst; i <= muteLast; ++i)
      if (intValue(sidechain, i, -1) != i) return;
    for (int32_t i = 0; i < muteFirst; ++i) {
      int32_t expected = i;
      if (muteCount == 1)
        expected = muteFirst;
      else if (i < muteCount)
        expected = muteFirst + i;
      if (intValue(sidechain, i, -1) != expected) return;
    }
  }

  const int32_t nA = mainInputLabels.count();
  const int32_t nB = sidechainLabels.count();
  const int32_t total = nA + nB;
  if (nA == 0) return;

  const CString* names[kMaxValues];
  for (int32_t i = 0; i < nA; ++i) names[i] = &mainInputLabels.at(i);
  for (int32_t j = 0; j < nB; ++j) names[nA + j] = &sidechainLabels.at(j);
  writeStrings(inChannelNames, locks.locks[0], names, total, this, context);

  CString groupTexts[8];
  groupTexts[0] = CString(nA == 1 ? "MONO" : (nA == 2 ? "STEREO" : "MULTI"));
  for (int32_t k = 2; k <= 8; ++k) groupTexts[k - 1] = CString("G-") + CString::fromInt(k);
  const CString* groupPtrs[8];
  for (int32_t k = 0; k < 8; ++k) groupPtrs[k] = &groupTexts[k];
  writeStrings(groupNames, locks.locks[1], groupPtrs, 8, this, context);

  double values[kMaxValues];
  for (int32_t i = 0; i < n; ++i) values[i] = i < total ? double(i + 1) : 0.0;
  writeFloats(inRouting, locks.locks[2], values, n, this, context);

  int32_t scChannels = 0;
  int32_t first = 0, last = -1;
  if (useSidechain) {
    CAudioParamLock* scLock = locks.locks[useMidSide ? 6 : 5];
    CAudioParamLock* muteLock = locks.locks[useMidSide ? 7 : 6];
    double mutes[kMaxValues];
    if (sidechainLabelsSet && nB > 0 && nA < n) {
      last = (total < n ? total : n) - 1;
      first = nA;
      for (int32_t i = 0; i < n; ++i) {
        if (i < nA)
          values[i] = last == nA ? double(nA) : (i <= last - nA ? double(nA + i) : double(i));
        else if (i <= last)
          values[i] = double(i);
        else
          values[i] = 0.0;
        mutes[i] = i >= nA && i <= last ? 1.0 : 0.0;
      }
      scChannels = last - nA + 1;
    } else {
      for (int32_t i = 0; i < n; ++i) {
        values[i] = double(i);
        mutes[i] = 0.0;
      }
    }
    writeFloats(sidechain, scLock, values, n, this, context);
    writeFloats(sidechainMute, muteLock, mutes, n, this, context);
  }

  for (int32_t i = 0; i < n; ++i) {
    const bool muted = scChannels > 0 && i >= first && i <= last;
    values[i] = i >= total || muted ? 0.0 : double(i + 1);
  }
  writeFloats(outRouting, locks.locks[4], values, n, this, context);

  for (int32_t i = 0; i < n; ++i) values[i] = i < total ? 0.0 : double(i >> 1);
  writeFloats(grouping, locks.locks[3], values, n, this, context);
}

void CAudioWrapper::importChannelLabels() {
  if (!initOk) return;
  CAudioParam* names = acquire("plugin.modMain.io-params.in-channel-names");
  CAudioParamLock lock(names, nullptr);
  if (!hasFormatOf(names, kParamDataString)) return;
  CStringList labels;
  {
    pthread_mutex_lock(&routingMutex);
    const int32_t nA = mainInputLabels.count();
    const int32_t nB = sidechainLabels.count();
    bool differs = false;
    for (int32_t i = 0; i < nA + nB && !differs; ++i) {
      const CString& label = i < nA ? mainInputLabels.at(i) : sidechainLabels.at(i - nA);
      differs = !(names->getString(0, i) == label);
    }
    if (differs) {
      for (int32_t i = 0; i < nA; ++i) labels.add(mainInputLabels.at(i));
      for (int32_t j = 0; j < nB; ++j) labels.add(sidechainLabels.at(j));
    }
    pthread_mutex_unlock(&routingMutex);
  }
  if (labels.isEmpty()) return;
  CAudioParamUndoEntry* entry = CAudioParamUndo::newEntry(CString("Channel label import"));
  CAudioParamChangeContext context;
  context.undo = &entry->data;
  const CString* texts[kMaxValues];
  const int32_t n = labels.count() < kMaxValues ? labels.count() : kMaxValues;
  for (int32_t i = 0; i < n; ++i) texts[i] = &labels.at(i);
  writeStrings(names, &lock, texts, n, this, &context);
  lock.unlock();
  interfaceBase->addEntry(entry);
}

}  // namespace zun
