#include "CModProcessSwitch.h"

#include "CAudioEnv.h"
#include "CAudioModule.h"
#include "CAudioProcessTerminal.h"
#include "CStringList.h"
#include "CZunMemAllocator.h"
#include "ProcessFind.h"

namespace zun {

namespace {
constexpr const char* kPath = "Sources/Audio/Processes/CModProcessSwitch";
// Audio blocks a switch leaves ahead in its pool for the alternatives it builds: enough
// for a multiband alternative's bands while the old alternative still holds its own.
constexpr int32_t kReserveBlocks = 48;
}  // namespace

CObject* CModProcessSwitchDef::create() {
  return poolNew<CModProcessSwitchDef>();
}

CAudioProcessBase* CModProcessSwitchDef::newProcess() {
  return poolNew<CModProcessSwitch>();
}

CError* CModProcessSwitchDef::initChilds() {
  if (CError* e = CAudioProcessDefBaseInit::initChilds())
    return CError::make(e, CString(kPath), 234, getFullName(), CString::empty());
  const CString defChildName = getAttrString("def-child-name");
  m_defaultIndex = getAttrInt("def-index");
  m_isAllpassBank = getAttrBool("is-allpass-bank");
  CStringList items;
  getAttrString("process-list").split(items, ';', true, true);
  for (int32_t i = 0; i < items.count(); ++i) {
    const CString& item = items.at(i);
    const int32_t colon = item.find(CString(":"), 0);
    if (colon < 0)
      return CError::make(nullptr, CString(kPath), 255, getFullName(),
                          CString("@zunstr_CModProcessSwitchDef_init_NoIndex No index delimiter "
                                  "':' found in item #%1."),
                          CString::fromInt(i));
    const CString indexText = item.substring(0, colon);
    const int32_t index = indexText.toInt(-1);
    if (index < 0)
      return CError::make(nullptr, CString(kPath), 265, getFullName(),
                          CString("@zunstr_CModProcessSwitchDef_init_IndexError Invalid index "
                                  "value '%1' in item #%2."),
                          indexText, CString::fromInt(i));
    if (m_entries.find(index))
      return CError::make(nullptr, CString(kPath), 272, getFullName(),
                          CString("@zunstr_CModProcessSwitchDef_init_IndexDupeError Duplicate "
                                  "index value '%1' used in item #%2."),
                          indexText, CString::fromInt(i));
    CProcessSwitchEntry& entry = m_entries.findOrInsert(index)->value;
    entry.index = index;
    CString rest = item.substring(colon + 1, -1);
    const int32_t eq = rest.find(CString("="), 0);
    if (eq >= 0) {
      entry.childName = rest.substring(eq + 1, -1);
      rest = rest.substring(0, eq);
    }
    if (entry.childName.isEmpty()) entry.childName = defChildName;
    if (CError* e = findProcessDef(this, rest, &entry.definition))
      return CError::make(e, CString(kPath), 291, getFullName(), CString::empty());
  }
  return nullptr;
}

CSwitchBuildJob::~CSwitchBuildJob() {
  for (int32_t i = built.count() - 1; i >= 0; --i) poolDelete(built[i]);
}

void CSwitchBuildJob::build() {
  destroyRetired();
  for (int32_t i = built.count() - 1; i >= 0; --i) poolDelete(built[i]);
  built.clear();
  if (entry) {
    CBuilding building(this);
    childName = fullName;
    if (!entry->childName.isEmpty())
      childName = CString::concat(CString::concat(fullName, "."), entry->childName);
    for (int32_t k = 0; k < count; ++k)
      if (CAudioProcessBase* p = make(entry->definition, childName, context, group,
                                      int32_t(uint32_t(k) + elementShift + element), pool))
        built.add(p);
  }
  markBuilt();
}

CModProcessSwitch::CModProcessSwitch() {
  m_isLeaf = 0;
}

CModProcessSwitch::~CModProcessSwitch() {
  for (int32_t i = m_chain.count() - 1; i >= 0; --i) poolDelete(m_chain[i]);
  CAudioBuildJob::abandon(m_job);
}

CError* CModProcessSwitch::init() {
  m_job = poolNew<CSwitchBuildJob>();
  m_job->setOwner(*this);
  const auto* def = static_cast<const CModProcessSwitchDef*>(m_definition);
  m_job->elementShift = def && def->isAllpassBank() ? 1u : 0u;
  m_fadesChanges = m_definition && m_definition->getAttrBool("fades-changes") ? 1 : 0;
  if (CAudioBuilder::building()) {
    // Made by a builder: the first child is made here too, from the values the parameters
    // hold now; the first update finds it current.
    m_currentIndex = paramInt(currentParamValue(0, uint32_t(m_groupIndex), m_elementIndex, 0.0));
    m_currentCount = paramInt(currentParamValue(1, uint32_t(m_groupIndex), m_elementIndex, 0.0));
    m_everBuilt = 1;
    m_runningIndex = m_currentIndex;
    m_runningCount = m_currentCount;
    const CProcessSwitchEntry* entry = nullptr;
    int32_t n = 0;
    if (resolve(m_currentIndex, m_currentCount, &entry, &n)) build(*entry, n);
  }
  return CAudioProcessBase::init();
}

void CModProcessSwitch::bindParams() {
  bindParam(0, &m_indexStorage, &m_indexMask);
  bindParam(1, &m_countStorage, &m_countMask);
}

void CModProcessSwitch::reset() {
  CAudioProcessBase::reset();
  for (CAudioProcessBase* c : m_chain) c->reset();
  // A build still out at the reset: nothing the old child played is heard after it, so the
  // output is dry from the first block until the new child is in, as for a change made
  // before audio (else the old child would play, then step to the new one).
  if (m_posted && m_job && m_job->install) m_dryUntilIn = 1;
  // Off the render thread: blocks of the host's largest chunk for the alternative running
  // and the one a build may still bring in.
  reserveBlocksAhead(kReserveBlocks);
}

void CModProcessSwitch::disconnectAll() {
  for (CAudioProcessBase* c : m_chain) c->disconnectAll();
  CAudioProcessBase::disconnectAll();
}

void CModProcessSwitch::handOn() {
  // A finished build is installed in the update pass, at the start of a block.
  if (m_posted && m_job->state.load(std::memory_order_acquire) == CAudioBuildJob::kDone)
    m_updatePending = 1;
  // A change that fades keeps the output dry until its alternative is in, the pass that
  // installs it too: the fader then reads the new alternative's latency for its settling.
  const bool asked = asksForDry();
  prepareInputs();
  regrow();
  if (asked || asksForDry()) askRateFade();
  if (m_dryUntilIn) {
    if (m_posted)
      askRateFade();
    else
      m_dryUntilIn = 0;
  }
  releaseInputs();
}

void CModProcessSwitch::process() {
  handOn();
  for (CAudioProcessBase* c : m_chain) c->process();
}

CAudioProcessTerminalBase* CModProcessSwitch::openSoleTerminal() {
  // Handing on may install a finished build, which replaces the chain: look at it after.
  handOn();
  if (CAudioProcessTerminalBase* terminal = soleTerminal()) return terminal;
  for (CAudioProcessBase* c : m_chain) c->process();
  return nullptr;
}

CAudioProcessTerminalBase* CModProcessSwitch::soleTerminal() const {
  return m_chain.count() == 1 ? dynamic_cast<CAudioProcessTerminalBase*>(m_chain[0]) : nullptr;
}

void CModProcessSwitch::tearDown(CArray<CAudioProcessBase*, 8>* retired) {
  if (m_chain.isEmpty()) return;
  CAudioProcessBase* first = m_chain[0];
  disconnectPort(0, first, 0);
  for (int32_t id : m_forwarded) disconnectPort(uint32_t(id), first, uint32_t(id));
  m_forwarded.clear();
  for (int32_t i = 0; i + 1 < m_chain.count(); ++i) m_chain[i]->removeOutput(m_chain[i + 1], 0, 0);
  removeChild(m_chain[m_chain.count() - 1]);
  // Cut off from the graph, the chain's own links are undone by the builder that destroys it.
  if (!retired)
    for (CAudioProcessBase* c : m_chain) c->disconnectAll();
  for (int32_t i = m_chain.count() - 1; i >= 0; --i) {
    if (retired)
      retired->add(m_chain[i]);
    else
      poolDelete(m_chain[i]);
  }
  m_chain.clear();
}

void CModProcessSwitch::build(const CProcessSwitchEntry& entry, int32_t count) {
  m_childName = m_fullName;
  if (!entry.childName.isEmpty())
    m_childName = CString::concat(CString::concat(m_fullName, "."), entry.childName);
  const auto* def = static_cast<const CModProcessSwitchDef*>(m_definition);
  const uint32_t shift = def->isAllpassBank() ? 1u : 0u;
  for (int32_t k = 0; k < count; ++k)
    if (CAudioProcessBase* p =
            CAudioProcessBuildJob::make(entry.definition, m_childName, m_context, m_groupIndex,
                                        int32_t(uint32_t(k) + shift + m_elementIndex), m_pool))
      m_chain.add(p);
  wire();
}

void CModProcessSwitch::wire() {
  if (m_chain.isEmpty()) return;
  CAudioProcessBase* first = m_chain[0];
  connectPort(0, first, 0);
  for (CAudioProcessPort* port : m_ports)
    if (port->id >= 1) {
      connectPort(port->id, first, port->id);
      m_forwarded.add(int32_t(port->id));
    }
  for (int32_t i = 0; i + 1 < m_chain.count(); ++i) m_chain[i]->addOutput(m_chain[i + 1], 0, 0);
  addChild(m_chain[m_chain.count() - 1]);
}

bool CModProcessSwitch::resolve(int32_t index, int32_t count, const CProcessSwitchEntry** entry,
                                int32_t* n) const {
  const auto* def = static_cast<const CModProcessSwitchDef*>(m_definition);
  auto* node = def->entries().find(index);
  if (!node) node = def->entries().find(def->defaultIndex());
  if (!node) return false;
  *n = 1;
  if (def->isAllpassBank()) *n = count - int32_t(m_elementIndex) - 1;
  if (*n < 1) return false;
  *entry = &node->value;
  return true;
}

void CModProcessSwitch::post(CAudioBuilder* builder) {
  const CProcessSwitchEntry* entry = nullptr;
  int32_t n = 0;
  m_job->install = true;
  m_job->entry = resolve(m_currentIndex, m_currentCount, &entry, &n) ? entry : nullptr;
  m_job->count = n;
  m_job->index = m_currentIndex;
  m_job->countParam = m_currentCount;
  // The alternative runs at the switch's input; blocks of that size are left ahead for
  // what it adds to the graph.
  m_job->inputRate = m_inputSampleRate;
  planBuildReserve(*m_job, kReserveBlocks);
  m_job->channels = m_port0->channelCount;
  m_job->state.store(CAudioBuildJob::kPosted, std::memory_order_release);
  m_posted = 1;
  builder->post(m_job);
}

void CModProcessSwitch::postRetired(CAudioBuilder* builder) {
  // Nothing to build: the builder only destroys what was replaced.
  m_job->install = false;
  m_job->entry = nullptr;
  m_job->state.store(CAudioBuildJob::kPosted, std::memory_order_release);
  m_posted = 1;
  builder->post(m_job);
}

void CModProcessSwitch::regrow() {
  if (m_posted || !m_job || !m_everBuilt) return;
  bool outgrown = false;
  for (CAudioProcessBase* c : m_chain) outgrown = outgrown || c->outgrown();
  if (!outgrown) return;
  CAudioBuilder* builder = CAudioBuilder::forOwner(m_context ? m_context->env : nullptr);
  if (!builder) return;
  m_regrowing = 1;
  post(builder);
}

void CModProcessSwitch::takeBuilt() {
  // While audio plays a change that fades waits for the dry output: the old alternative
  // plays on under the fade, the new one starts unheard.
  if ((m_fadesChanges || m_regrowing) && m_job->install && m_context &&
      m_context->rateFade.fader && audioPlaying() && !m_context->rateFade.dry)
    return;
  if (!m_job->take(&m_updatePending)) return;
  m_posted = 0;
  m_regrowing = 0;
  if (m_job->install &&
      (m_job->index != m_currentIndex || m_job->countParam != m_currentCount)) {
    // The index moved on while this was built: the result is stale.
    for (CAudioProcessBase* p : m_job->built) m_job->retired.add(p);
    m_job->built.clear();
  } else if (m_job->install) {
    tearDown(&m_job->retired);
    for (CAudioProcessBase* p : m_job->built) m_chain.add(p);
    m_job->built.clear();
    wire();
    m_runningIndex = m_currentIndex;
    m_runningCount = m_currentCount;
  }
  CAudioBuilder* builder = CAudioBuilder::current();
  if (!builder) return;
  if (m_runningIndex != m_currentIndex || m_runningCount != m_currentCount)
    post(builder);
  else if (!m_job->retired.isEmpty())
    postRetired(builder);
}

void CModProcessSwitch::update() {
  if (m_posted) takeBuilt();
  if (m_planRebuilt && !m_chain.isEmpty()) {
    CAudioProcessBase* first = m_chain[0];
    for (int32_t i = 0; i < m_forwarded.count();) {
      if (!findPort(uint32_t(m_forwarded[i]))) {
        disconnectPort(uint32_t(m_forwarded[i]), first, uint32_t(m_forwarded[i]));
        m_forwarded.removeAt(i);
      } else {
        ++i;
      }
    }
    for (CAudioProcessPort* port : m_ports) {
      if (port->id < 1) continue;
      bool known = false;
      for (int32_t id : m_forwarded) known = known || id == int32_t(port->id);
      if (known) continue;
      connectPort(port->id, first, port->id);
      m_forwarded.add(int32_t(port->id));
    }
  }
  if (m_indexMask == 0 && m_countMask == 0) return;
  const int32_t index =
      paramInt(readParamValue(m_indexStorage, uint32_t(m_groupIndex), m_elementIndex));
  const int32_t count =
      paramInt(readParamValue(m_countStorage, uint32_t(m_groupIndex), m_elementIndex));
  if (index == m_currentIndex && count == m_currentCount) return;
  m_currentIndex = index;
  m_currentCount = count;
  // The first child is built with the graph; later ones away from the render thread, the
  // running one playing on until they are ready.
  CAudioBuilder* builder = CAudioBuilder::forOwner(m_context ? m_context->env : nullptr);
  if (builder && m_job && m_everBuilt) {
    // Before the first block (a change that was not built in the one-frame pass before it)
    // nothing has been heard: the output is dry until the new child is in, as for a new
    // oversampling, rather than the old child's from the first sample.
    if (!audioPlaying()) m_dryUntilIn = 1;
    if (!m_posted) post(builder);
    return;
  }
  if (m_posted) return;  // taken, then asked again, when the running build ends
  m_everBuilt = 1;
  m_runningIndex = index;
  m_runningCount = count;
  tearDown(nullptr);
  const CProcessSwitchEntry* entry = nullptr;
  int32_t n = 0;
  if (resolve(index, count, &entry, &n)) build(*entry, n);
  // Built in the one-frame pass of a start or a reset: the host's first block finds the
  // blocks the new child takes.
  if (buildsInPlace()) reserveBlocksAhead(kReserveBlocks);
}

}  // namespace zun
