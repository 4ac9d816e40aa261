#include "CAudioProcessMB.h"

#include <cmath>

#include "CAudioBuilder.h"
#include "CAudioModule.h"
#include "CAudioParam.h"
#include "CAudioParamCollector.h"
#include "CAudioProcess.h"
#include "CAudioParamStorage.h"
#include "CAudioProcessBuildJob.h"
#include "CAudioProcessDefBase.h"
#include "CAudioProcessTerminal.h"
#include "CStringList.h"
#include "CZunMemAllocator.h"

namespace zun {

namespace {
constexpr const char* kPath = "Sources/Audio/CAudioProcessMB";
// At most this many bands run together; the rest run one after the other.
constexpr int32_t kBandsTogether = 16;
// At most this many crossover terminals of one band run together; the rest one at a time.
constexpr int32_t kCrossoversTogether = 16;
}  // namespace

CAudioProcessMB::CAudioProcessMB() {
  m_isLeaf = 0;
}

CAudioProcessMB::~CAudioProcessMB() {
  for (CAudioMBBand* b : m_bands) {
    poolDelete(b->band);
    for (int32_t i = b->highPass.count() - 1; i >= 0; --i) poolDelete(b->highPass[i]);
    for (int32_t i = b->lowPass.count() - 1; i >= 0; --i) poolDelete(b->lowPass[i]);
    for (int32_t i = b->pre.count() - 1; i >= 0; --i) poolDelete(b->pre[i]);
    poolDelete(b);
  }
}

CError* CAudioProcessMB::init() {
  CAudioProcessDefBase* def = m_definition;
  if (def->multibandFreqParam().isEmpty())
    return CError::make(nullptr, CString(kPath), 14, m_fullName,
                        CString("@zunstr_CAudioProcessMB_init_NoMBFreqParamDefined No "
                                "'multiband-freq-param' attribute defined."));
  if (def->multibandCountParam().isEmpty())
    return CError::make(nullptr, CString(kPath), 20, m_fullName,
                        CString("@zunstr_CAudioProcessMB_init_NoMBCountParamDefined No "
                                "'multiband-count-param' attribute defined."));
  m_freqName = CAudioProcessDefBase::resolveParamName(m_fullName, def->multibandFreqParam());
  m_countName = CAudioProcessDefBase::resolveParamName(m_fullName, def->multibandCountParam());
  bindNamedParam(m_freqName, &m_freqStorage, &m_freqMask, false, true);
  bindNamedParam(m_countName, &m_countStorage, &m_countMask, false, false);
  auto findDef = [&](const char* attribute) -> CAudioProcessDefBase* {
    const CString& path = def->getAttrString(CString(attribute));
    if (path.isEmpty()) return nullptr;
    return dynamic_cast<CAudioProcessDefBase*>(def->findObject(path));
  };
  m_preDef = findDef("multiband-pre");
  if (CError* e =
          def->findObjectByAttr<CAudioProcessDefBase>(&m_lpDef, CString("multiband-lp"), true))
    return CError::make(e, CString(kPath), 36, m_fullName, CString::empty());
  m_hpDef = findDef("multiband-hp");
  m_lpName = CString::concat(m_fullName, ".lp");
  m_hpName = CString::concat(m_fullName, ".hp");
  m_preName = CString::concat(m_fullName, ".pre");
  m_bandName = CString::concat(m_fullName, ".mod");
  CStringList pieces;
  def->getAttrString("multiband-pt-ports").split(pieces, ',', true, true);
  for (int32_t i = 0; i < pieces.count(); ++i) {
    bool ok = false;
    const int32_t v = pieces.at(i).trim().toInt(-1, &ok);
    if (ok && v >= 0) m_passThrough.add(v);
  }
  if (CAudioBuilder::building()) prebuild();
  return nullptr;
}

int32_t CAudioProcessMB::bandsFor(int32_t count, const CAudioParamStorage* freqStorage,
                                  uint32_t g, double nyquist) {
  // Crossover frequencies: the group's elements, else the defaults.
  const double* freqs = nullptr;
  int32_t nFreqs = 0, stride = 1;
  if (paramHasValues(freqStorage)) {
    const CAudioParamStorage& s = *freqStorage;
    stride = s.format().elementSize > 0 ? s.format().elementSize : 1;
    const int32_t sg = s.format().singleGroup ? 0 : int32_t(g);
    if (sg < s.groupCount() && s.elementCount(sg) > 0) {
      freqs = s.groupValues(sg);
      nFreqs = s.elementCount(sg);
    } else {
      freqs = s.defaults();
      nFreqs = s.defaultCount() / stride;
    }
  }
  int32_t bands = 1;
  for (int32_t i = 0; i < nFreqs && bands < count; ++i) {
    const double f = freqs[int64_t{i} * stride];
    const double before = i > 0 ? freqs[int64_t{i - 1} * stride] : 0.0;
    if (!(f < nyquist) || f < before) break;
    ++bands;
  }
  return bands;
}

void CAudioProcessMB::prebuild() {
  CAudioParamCollector* collector = m_context ? m_context->collector : nullptr;
  if (!collector) return;
  const uint32_t g = uint32_t(m_groupIndex);
  int32_t count = 1;
  {
    CAudioParam* param = collector->acquireParamRemapped(m_countName);
    CAudioParamLock lock(param, nullptr);
    if (paramHasValues(&param->values())) count = paramInt(readParamValue(&param->values(), g, 0));
  }
  int32_t bands = 1;
  {
    CAudioParam* param = collector->acquireParamRemapped(m_freqName);
    CAudioParamLock lock(param, nullptr);
    const CAudioProcessBuildJob* job = CAudioProcessBuildJob::current();
    const double rate = job ? job->inputRate : 0.0;
    bands = bandsFor(count, &param->values(), g, rate > 0.0 ? rate * 0.5 : HUGE_VAL);
  }
  // Port 0 is the one input every owner wires; other ports join on the render thread.
  m_portFlags.setCount(1);
  m_portFlags[0] = 1;
  setBandCount(bands);
  rebuildProcessList();
}

CAudioProcessBase* CAudioProcessMB::makeSub(CAudioProcessDefBase* def, const CString& name,
                                            uint32_t element) {
  CAudioProcessBase* p = nullptr;
  // A band instance shares what this process defined and bound for its own definition. The
  // crossover and pre-processing prototypes are definitions of their own: their parameters,
  // remaps and bindings are made with them, else their switches never learn what to build.
  const bool shared = def == m_definition;
  CError* e = def->createProcess(&p, name, m_context, m_groupIndex, int32_t(element), m_pool,
                                 shared, shared);
  if (e) {
    CError::log(e);
    CError::free(e);
    poolDelete(p);
    p = nullptr;
  }
  return p;
}

void CAudioProcessMB::deleteSub(CAudioProcessBase*& p) {
  if (!p) return;
  p->disconnectAll();
  poolDelete(p);
  p = nullptr;
}

bool CAudioProcessMB::isPassThrough(uint32_t port) const {
  for (int32_t id : m_passThrough)
    if (uint32_t(id) == port) return true;
  return false;
}

void CAudioProcessMB::connectPort(CAudioMBBand* b, uint32_t p) {
  const uint32_t k = b->index;
  CAudioProcessBase* band = b->band;
  auto subAt = [&](CArray<CAudioProcessBase*, 2>& list) -> CAudioProcessBase*& {
    while (list.count() <= int32_t(p)) list.add(nullptr);
    return list[int32_t(p)];
  };
  if (isPassThrough(p)) {
    if (band) CAudioProcessBase::connectPort(p, band, p);
    return;
  }
  if (b->isLast && (m_hpDef || k == 0)) {
    if (k == 0) {
      if (band) CAudioProcessBase::connectPort(p, band, p);
    } else {
      CAudioMBBand* prev = m_bands[int32_t(k) - 1];
      CAudioProcessBase* hp =
          int32_t(p) < prev->highPass.count() ? prev->highPass[int32_t(p)] : nullptr;
      if (hp && band) hp->addOutput(band, p, 0);
    }
    return;
  }
  CAudioProcessBase*& lp = subAt(b->lowPass);
  lp = makeSub(m_lpDef, m_lpName, k);
  if (!m_hpDef) {
    if (lp) {
      CAudioProcessBase::connectPort(p, lp, 0);
      if (band) lp->addOutput(band, p, 0);
    }
    return;
  }
  CAudioProcessBase*& hp = subAt(b->highPass);
  hp = makeSub(m_hpDef, m_hpName, k);
  if (k > 0) {
    CAudioMBBand* prev = m_bands[int32_t(k) - 1];
    CAudioProcessBase* prevHp =
        int32_t(p) < prev->highPass.count() ? prev->highPass[int32_t(p)] : nullptr;
    if (prevHp) {
      if (lp) prevHp->addOutput(lp, 0, 0);
      if (hp) prevHp->addOutput(hp, 0, 0);
    }
  } else {
    if (lp) CAudioProcessBase::connectPort(p, lp, 0);
    if (hp) CAudioProcessBase::connectPort(p, hp, 0);
  }
  CAudioProcessBase* feeder = lp;
  if (m_preDef) {
    CAudioProcessBase*& pre = subAt(b->pre);
    pre = makeSub(m_preDef, m_preName, k);
    if (pre && lp) lp->addOutput(pre, 0, 0);
    feeder = pre;
  }
  if (feeder && band) feeder->addOutput(band, p, 0);
}

void CAudioProcessMB::disconnectPort(CAudioMBBand* b, uint32_t p) {
  const uint32_t k = b->index;
  CAudioProcessBase* band = b->band;
  if (isPassThrough(p)) {
    if (band) CAudioProcessBase::disconnectPort(p, band, p);
    return;
  }
  if (b->isLast && (m_hpDef || k == 0)) {
    if (k == 0) {
      if (band) CAudioProcessBase::disconnectPort(p, band, p);
    } else {
      CAudioMBBand* prev = m_bands[int32_t(k) - 1];
      CAudioProcessBase* hp =
          int32_t(p) < prev->highPass.count() ? prev->highPass[int32_t(p)] : nullptr;
      if (hp && band) hp->removeOutput(band, p, 0);
    }
    return;
  }
  auto at = [&](CArray<CAudioProcessBase*, 2>& list) -> CAudioProcessBase** {
    return int32_t(p) < list.count() ? &list[int32_t(p)] : nullptr;
  };
  CAudioProcessBase** lp = at(b->lowPass);
  CAudioProcessBase** hp = at(b->highPass);
  CAudioProcessBase** pre = at(b->pre);
  // Undo what feeds the sub-processes: the input port or the band below's high-pass.
  CAudioProcessBase* prevHp = nullptr;
  if (k > 0 && m_hpDef) {
    CAudioMBBand* prev = m_bands[int32_t(k) - 1];
    prevHp = int32_t(p) < prev->highPass.count() ? prev->highPass[int32_t(p)] : nullptr;
  }
  for (CAudioProcessBase** sub : {lp, hp}) {
    if (!sub || !*sub) continue;
    if (prevHp)
      prevHp->removeOutput(*sub, 0, 0);
    else
      CAudioProcessBase::disconnectPort(p, *sub, 0);
  }
  // The low-pass first: it removes its link into the pre process while that still exists.
  if (lp) deleteSub(*lp);
  if (pre) deleteSub(*pre);
  if (hp) deleteSub(*hp);
}

void CAudioProcessMB::syncPorts(CAudioMBBand* b) {
  const int32_t current = m_portFlags.count();
  const int32_t own = b->portFlags.count();
  const int32_t n = current > own ? current : own;
  for (int32_t p = 0; p < n; ++p) {
    if (p >= current) {
      if (b->portFlags[p]) {
        b->portFlags[p] = 0;
        disconnectPort(b, uint32_t(p));
      }
    } else if (p >= b->portFlags.count()) {
      b->portFlags.add(m_portFlags[p]);
      if (m_portFlags[p]) connectPort(b, uint32_t(p));
    } else if (b->portFlags[p] != m_portFlags[p]) {
      b->portFlags[p] = m_portFlags[p];
      if (m_portFlags[p])
        connectPort(b, uint32_t(p));
      else
        disconnectPort(b, uint32_t(p));
    }
  }
  int32_t keep = 0;
  for (int32_t p = 0; p < b->portFlags.count(); ++p)
    if (b->portFlags[p]) keep = p + 1;
  b->portFlags.setCount(keep);
  for (CArray<CAudioProcessBase*, 2>* list : {&b->lowPass, &b->pre, &b->highPass}) {
    for (int32_t i = list->count() - 1; i >= keep; --i) deleteSub((*list)[i]);
    if (list->count() > keep) list->setCount(keep);
  }
}

void CAudioProcessMB::addBand(bool last) {
  auto* b = poolNew<CAudioMBBand>();
  b->index = uint32_t(m_bands.count());
  b->isLast = last ? 1 : 0;
  m_bands.add(b);
  b->band = makeSub(m_definition, m_bandName, b->index);
  syncPorts(b);
  if (b->band) addChild(b->band);
}

void CAudioProcessMB::takeApart(int32_t index) {
  CAudioMBBand* b = m_bands[index];
  for (int32_t p = b->portFlags.count() - 1; p >= 0; --p)
    if (b->portFlags[p]) disconnectPort(b, uint32_t(p));
  b->portFlags.clear();
  for (CArray<CAudioProcessBase*, 2>* list : {&b->lowPass, &b->pre, &b->highPass})
    for (CAudioProcessBase*& sub : *list) deleteSub(sub);
  if (b->band) {
    removeChild(b->band);
    b->band->disconnectAll();
    poolDelete(b->band);
  }
  poolDelete(b);
  m_bands.removeAt(index);
}

void CAudioProcessMB::setBandCount(int32_t n) {
  const int32_t m = m_bands.count();
  if (m < n) {
    if (m == 1 || (m >= 1 && m_hpDef)) takeApart(m - 1);
    while (m_bands.count() < n) addBand(m_bands.count() == n - 1);
  } else if (m > n) {
    const int32_t keep = (n < 2 || m_hpDef) ? n - 1 : n;
    for (int32_t i = m_bands.count() - 1; i >= keep && i >= 0; --i) takeApart(i);
    if (n == 1 || m_hpDef) addBand(true);
  }
}

void CAudioProcessMB::rebuildProcessList() {
  m_processList.clear();
  for (CAudioMBBand* b : m_bands) {
    for (CArray<CAudioProcessBase*, 2>* list : {&b->lowPass, &b->pre, &b->highPass})
      for (CAudioProcessBase* sub : *list)
        if (sub) m_processList.add(sub);
    if (b->band) m_processList.add(b->band);
  }
}

void CAudioProcessMB::update() {
  if (!m_planRebuilt && m_freqMask == 0 && m_countMask == 0) return;
  const uint32_t g = uint32_t(m_groupIndex);
  int32_t count = 1;
  if (paramHasValues(m_countStorage)) count = paramInt(readParamValue(m_countStorage, g, 0));
  int32_t bands = bandsFor(count, m_freqStorage, g, m_inputSampleRate * 0.5);
  // Making or taking apart bands takes locks and memory: on the render thread, with a
  // builder to make them, the bands there are keep running until a process rebuilt with the
  // new ones replaces this, the output on the dry signal meanwhile (the switch that holds it
  // asks for that).
  m_outgrown = 0;
  if (bands != m_bands.count() && !m_bands.isEmpty() && !CAudioBuilder::building() &&
      CAudioBuilder::forOwner(m_context ? m_context->env : nullptr)) {
    m_outgrown = 1;
    bands = m_bands.count();
  }
  // An input port counts while links feed it (port 0 always): a port that only still
  // forwards to crossovers of its own would otherwise never go away.
  uint32_t highest = 0;
  for (CAudioProcessPort* port : m_ports)
    if (port->id > highest && (port == m_port0 || !port->links.isEmpty())) highest = port->id;
  m_portFlags.setCount(int32_t(highest) + 1);
  for (uint8_t& f : m_portFlags) f = 0;
  for (CAudioProcessPort* port : m_ports)
    if (port == m_port0 || !port->links.isEmpty()) m_portFlags[int32_t(port->id)] = 1;
  for (int32_t i = m_bands.count() - 1; i >= 0; --i) syncPorts(m_bands[i]);
  setBandCount(bands);
  rebuildProcessList();
}

bool CAudioProcessMB::s_bandsApart = false;
bool CAudioProcessMB::s_crossoversApart = false;

void CAudioProcessMB::process() {
  prepareInputs();
  releaseInputs();
  // The crossovers first, then the bands together: a band takes only from its crossovers,
  // and the bands' detectors and envelopes, each a serial recursion, then overlap.
  CAudioProcess* bands[kBandsTogether];
  int32_t count = 0;
  bool ran = false;  // this band's crossovers ran with the split below
  m_chainedSplits = 0;
  for (int32_t i = 0; i < m_bands.count(); ++i) {
    CAudioMBBand* b = m_bands[i];
    if (ran) {
      ran = false;
    } else {
      ran = runCrossovers(b, i + 1 < m_bands.count() ? m_bands[i + 1] : nullptr);
      m_chainedSplits += ran ? 1 : 0;
    }
    CAudioProcessBase* p = b->band;
    if (!p) continue;
    if (!s_bandsApart && count < kBandsTogether)
      if (auto* composite = dynamic_cast<CAudioProcess*>(p)) {
        bands[count++] = composite;
        continue;
      }
    p->process();
  }
  CAudioProcess::processTogether(bands, count);
}

namespace {

// The crossover sub-processes of a band in the order they run: per port, the low-pass, then
// the high-pass.
template <typename Visit>
void forEachCrossover(CAudioMBBand* b, Visit visit) {
  const int32_t ports = b->lowPass.count() > b->highPass.count() ? b->lowPass.count()
                                                                  : b->highPass.count();
  for (int32_t p = 0; p < ports; ++p)
    for (const CArray<CAudioProcessBase*, 2>* list : {&b->lowPass, &b->highPass})
      if (CAudioProcessBase* sub = p < list->count() ? (*list)[p] : nullptr) visit(sub);
}

// The terminals a band's crossovers would open, without opening them: their count, or 0 where
// one has no sole terminal or they are too many.
int32_t soleCrossovers(CAudioMBBand* b, CAudioProcessTerminalBase** terminals) {
  int32_t n = 0;
  bool all = true;
  forEachCrossover(b, [&](CAudioProcessBase* sub) {
    CAudioProcessTerminalBase* t = sub->soleTerminal();
    if (!t || n == kCrossoversTogether)
      all = false;
    else
      terminals[n++] = t;
  });
  return all ? n : 0;
}

// Hands a band's crossovers their inputs (their terminals were found by soleCrossovers).
void openCrossovers(void* band) {
  forEachCrossover(static_cast<CAudioMBBand*>(band),
                   [](CAudioProcessBase* sub) { sub->openSoleTerminal(); });
}

}  // namespace

bool CAudioProcessMB::runCrossovers(CAudioMBBand* b, CAudioMBBand* next) {
  if (s_crossoversApart) {
    for (CArray<CAudioProcessBase*, 2>* list : {&b->lowPass, &b->pre, &b->highPass})
      for (CAudioProcessBase* sub : *list)
        if (sub) sub->process();
    return false;
  }
  // The low- and the high-pass of a split take the same input: when each is one terminal,
  // both run as one, so that their filters' channels share vector steps. The pre-processing
  // takes the low-pass's output only and runs after.
  CAudioProcessTerminalBase* terminals[kCrossoversTogether];
  int32_t n = 0;
  bool opened = true;
  forEachCrossover(b, [&](CAudioProcessBase* sub) {
    if (n == kCrossoversTogether) {
      sub->process();
      opened = false;
    } else if (CAudioProcessTerminalBase* t = sub->openSoleTerminal()) {
      terminals[n++] = t;
    } else {
      opened = false;
    }
  });
  // The split above takes only this split's high-pass outputs: where each of its sub-processes
  // is one terminal too, it may run as a chain with this one, a few samples behind.
  CAudioProcessTerminalBase* following[kCrossoversTogether];
  const int32_t m = opened && next ? soleCrossovers(next, following) : 0;
  bool both = false;
  if (m > 0)
    both = CAudioProcessTerminalBase::processChainTogether(terminals, n, following, m,
                                                           openCrossovers, next) == 2;
  else
    CAudioProcessTerminalBase::processTogether(terminals, n);
  for (CAudioProcessBase* sub : b->pre)
    if (sub) sub->process();
  if (both)
    for (CAudioProcessBase* sub : next->pre)
      if (sub) sub->process();
  return both;
}

void CAudioProcessMB::reset() {
  CAudioProcessBase::reset();
  for (CAudioProcessBase* p : m_processList) p->reset();
}

void CAudioProcessMB::disconnectAll() {
  for (CAudioProcessBase* p : m_processList) p->disconnectAll();
  CAudioProcessBase::disconnectAll();
}

}  // namespace zun
