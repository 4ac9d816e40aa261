#include "CAudioProcess.h"

#include <typeinfo>
#include <utility>

#include "CAudioProcessBuildJob.h"
#include "CAudioProcessDefBase.h"
#include "CAudioProcessTerminal.h"
#include "CLog.h"
#include "CZunMemAllocator.h"

namespace zun {

namespace {
constexpr const char* kPath = "Sources/Audio/CAudioProcess";
// Audio blocks of the composite's block size a rewiring leaves free in the pool.
constexpr int32_t kCompositeReserveBlocks = 32;
}  // namespace

CAudioProcess::CAudioProcess() {
  m_isLeaf = 0;
}

CCompositeBuildJob::~CCompositeBuildJob() {
  for (CItem* item : items) {
    poolDelete(item->built);
    poolDelete(item);
  }
}

void CCompositeBuildJob::build() {
  CBuilding building(this);
  destroyRetired();
  for (CItem* item : items)
    if (item->wanted && !item->built)
      item->built = make(item->definition, item->fullName, context, group, int32_t(element), pool);
  markBuilt();
}

CAudioProcess::~CAudioProcess() {
  CAudioBuildJob::abandon(m_job);
  for (CAudioProcessChild* c : m_order) {
    poolDelete(c->process);
    poolDelete(c);
  }
  for (CAudioProcessLinkState* s : m_linkStates) poolDelete(s);
  for (CAudioProcessBypassState* s : m_bypassStates) poolDelete(s);
}

CError* CAudioProcess::init() {
  auto* def = dynamic_cast<CAudioProcessDef*>(m_definition);
  if (!def)
    return CError::make(nullptr, CString(kPath), 17, m_fullName,
                        CString("@zunstr_CAudioProcess_init_ProcessDefClassInvalid Audio process "
                                "def of invalid class supplied."));
  for (CAudioProcessDefBase* child : def->childDefs()) {
    if (child->isPrototype()) continue;
    if (CError* e = addProcess(child, child->getName()))
      return CError::make(e, CString(kPath), 30, m_fullName, CString::empty());
  }
  for (CAudioProcessLinkStateDef* sd : def->linkStates()) {
    auto* s = poolNew<CAudioProcessLinkState>();
    s->group = m_groupIndex;
    s->def = sd;
    bindNamedParam(CAudioProcessDefBase::resolveParamName(m_fullName, sd->param()), &s->storage,
                   &s->mask, false, false);
    m_linkStates.add(s);
    m_sequenceDirty = 1;
  }
  for (CAudioProcessBypassStateDef* bd : def->bypassStates()) {
    auto* s = poolNew<CAudioProcessBypassState>();
    s->group = uint32_t(m_groupIndex);
    s->def = bd;
    bindNamedParam(CAudioProcessDefBase::resolveParamName(m_fullName, bd->param()), &s->storage,
                   &s->mask, false, false);
    if (!bd->andParam().isEmpty()) {
      s->hasAnd = true;
      bindNamedParam(CAudioProcessDefBase::resolveParamName(m_fullName, bd->andParam()),
                     &s->andStorage, &s->andMask, false, false);
    }
    m_bypassById.findOrInsert(bd->id())->value = s;
    m_bypassStates.add(s);
    m_sequenceDirty = 1;
    // Its wait for the dry output takes a timer on the render thread.
    if (bd->fadesChanges()) reserveTimers();
  }
  if (CAudioBuilder::building()) {
    // Made by a builder: the children are made here too, so that the first update on the
    // render thread only wires them (one never wired goes with this process).
    for (CAudioProcessChild* c : m_order)
      if (!c->isNode && !c->process)
        c->process = CAudioProcessBuildJob::make(c->definition, c->fullName, m_context,
                                                 m_groupIndex, int32_t(m_elementIndex), m_pool);
  }
  if (!m_linkStates.isEmpty() || !m_bypassStates.isEmpty()) {
    // States may ask for children while rendering: a builder makes them.
    m_job = poolNew<CCompositeBuildJob>();
    m_job->setOwner(*this);
    for (CAudioProcessChild* c : m_order) {
      if (c->isNode) continue;
      auto* item = poolNew<CCompositeBuildJob::CItem>();
      item->definition = c->definition;
      item->fullName = c->fullName;
      item->child = c;
      c->jobItem = m_job->items.count();
      m_job->items.add(item);
    }
  }
  return nullptr;
}

CError* CAudioProcess::addProcess(CAudioProcessDefBase* childDefinition, const CString& name) {
  if (m_byName.find(name))
    return CError::make(nullptr, CString(kPath), 142, m_fullName,
                        CString("@zunstr_CAudioProcess_addProcess_DupeName Duplicate audio "
                                "process name '%1'."),
                        name);
  auto* c = poolNew<CAudioProcessChild>();
  c->fullName = CString::concat(CString::concat(m_fullName, "."), name);
  c->isNode =
      CString::compare(childDefinition->getTypeTag(), CString("audio:modNode")) == 0 ? 1 : 0;
  c->definition = childDefinition;
  m_byName.findOrInsert(name)->value = c;
  m_order.add(c);
  m_sequenceDirty = 1;
  return nullptr;
}

void CAudioProcess::removeProcess(const CString& name) {
  auto* node = m_byName.find(name);
  if (!node || !node->value->active) return;
  node->value->active = 0;
  ++m_removedCount;
  m_sequenceDirty = 1;
}

CAudioProcessChild* CAudioProcess::findChildRecord(const CString& name) const {
  auto* node = m_byName.find(name);
  return node ? node->value : nullptr;
}

void CAudioProcess::reset() {
  CAudioProcessBase::reset();
  for (CAudioProcessBase* p : m_sequence) p->reset();
  // Off the render thread: blocks of the host's largest chunk for the children that join.
  reserveBlocksAhead(kCompositeReserveBlocks);
}

void CAudioProcess::disconnectAll() {
  for (CAudioProcessChild* c : m_order)
    if (c->process) c->process->disconnectAll();
  CAudioProcessBase::disconnectAll();
}

void CAudioProcess::update() {
  if (m_posted) takeBuilt();
  for (CAudioProcessLinkState* s : m_linkStates)
    if (s->poll()) m_sequenceDirty = 1;
  for (CAudioProcessBypassState* s : m_bypassStates)
    if (s->mask != 0 || s->andMask != 0) {
      m_sequenceDirty = 1;
      if (s->def && s->def->fadesChanges()) m_fadedRewire = 1;
    }
  if (m_sequenceDirty && m_fadedRewire && holdsRewiring()) return;
  // While a build runs the wiring stays as it is; the change is made once it is taken.
  if (m_posted) return;
  // The first wiring is made with the graph; later ones with a builder.
  CAudioBuilder* builder = m_job && m_everBuilt
                               ? CAudioBuilder::forOwner(m_context ? m_context->env : nullptr)
                               : nullptr;
  if (m_sequenceDirty) {
    if (builder && !childrenReady(builder)) return;
    m_sequenceDirty = 0;
    m_fadedRewire = 0;
    m_retiring = builder ? 1 : 0;
    buildSequence();
    m_retiring = 0;
    m_everBuilt = 1;
  }
  if (builder && !m_job->retired.isEmpty()) post(builder);
}

bool CAudioProcess::holdsRewiring() {
  // Given before a frame has passed, the rewiring is made at once: it acts from the first
  // sample, and nothing wired the old way is heard.
  if (!m_heard || !audioPlaying() || !m_context || !m_context->rateFade.fader || !askRateFade())
    return false;
  // Asked in every pass until the rewiring is made (its children may come from a build).
  addTimer(0.0, &m_fadeTick);
  return m_context->rateFade.dry == 0;
}

void CAudioProcess::plan() {
  for (CAudioProcessChild* c : m_order)
    for (CAudioProcessConnection& k : c->connections) {
      k.previousCount = k.count;
      k.count = 0;
    }
  for (CAudioProcessConnection& k : m_outputs2) {
    k.previousCount = k.count;
    k.count = 0;
  }
  if (static_cast<CAudioProcessDef*>(m_definition)->isAutoLinks()) wishAutoLinks();
  wishExplicitLinks();
  cutUnfed();
}

bool CAudioProcess::childrenReady(CAudioBuilder* builder) {
  plan();
  bool missing = false;
  // A child acquire would make: wished for, not yet instanced, without a process.
  const auto need = [&](CAudioProcessChild* c) {
    if (!c || c->isNode || c->process || c->jobItem < 0 || m_instances.find(c)) return;
    m_job->items[c->jobItem]->wanted = 1;
    missing = true;
  };
  for (CAudioProcessChild* c : m_order)
    for (CAudioProcessConnection& k : c->connections) {
      if (k.count != 0) {
        need(c);
        need(k.source);
      }
      k.count = k.previousCount;
    }
  for (CAudioProcessConnection& k : m_outputs2) {
    if (k.count != 0) need(k.source);
    k.count = k.previousCount;
  }
  if (missing) post(builder);
  return !missing;
}

void CAudioProcess::post(CAudioBuilder* builder) {
  // Children run at rates of their own: only the block size is passed on. Blocks of it are
  // made ahead for the children that join the chain (a meter switched on, a process whose
  // bypass ended), so that their first blocks wait for no refill.
  planBuildReserve(*m_job, kCompositeReserveBlocks);
  m_job->channels = m_port0->channelCount;
  m_job->state.store(CAudioBuildJob::kPosted, std::memory_order_release);
  m_posted = 1;
  builder->post(m_job);
}

void CAudioProcess::takeBuilt() {
  if (!m_job->take(&m_updatePending)) return;
  m_posted = 0;
  for (CCompositeBuildJob::CItem* item : m_job->items) {
    item->wanted = 0;
    if (!item->built) continue;
    // A child given a process meanwhile keeps it; the spare goes back to the builder.
    if (item->child && !item->child->process)
      item->child->process = item->built;
    else
      m_job->retired.add(item->built);
    item->built = nullptr;
  }
}

void CAudioProcess::process() {
  CAudioProcess* self = this;
  processTogether(&self, 1);
}

namespace {
// Terminals of one step of composites run together; more composites than this run apart.
constexpr int32_t kTogetherTerminals = 32;
}  // namespace

bool CAudioProcess::matches(const CAudioProcess& other) const {
  const int32_t n = m_sequence.count();
  // Composites of one shape (two bands of a detector, defined apart) step together too.
  if (other.m_sequence.count() != n) return false;
  for (int32_t i = 0; i < n; ++i) {
    const CAudioProcessBase& mine = *m_sequence[i];
    const CAudioProcessBase& theirs = *other.m_sequence[i];
    if (typeid(theirs) != typeid(mine) || other.m_withNext[i] != m_withNext[i]) return false;
  }
  return true;
}

void CAudioProcess::processTogether(CAudioProcess* const* composites, int32_t n) {
  if (n <= 0) return;
  bool together = 2 * n <= kTogetherTerminals;
  for (int32_t c = 1; c < n && together; ++c) together = composites[c]->matches(*composites[0]);
  if (!together) {
    for (int32_t c = 0; c < n; ++c) processTogether(&composites[c], 1);
    return;
  }
  for (int32_t c = 0; c < n; ++c) {
    CAudioProcess& cp = *composites[c];
    // A finished build is taken in the update pass, at the start of a block.
    if (cp.m_posted && cp.m_job->state.load(std::memory_order_acquire) == CAudioBuildJob::kDone)
      cp.m_updatePending = 1;
    composites[c]->prepareInputs();
    if (cp.m_frames > 0) cp.m_heard = 1;
    composites[c]->releaseInputs();
  }
  const CAudioProcess& first = *composites[0];
  const int32_t steps = first.m_sequence.count();
  for (int32_t i = 0; i < steps; ++i) {
    const int32_t width = first.m_withNext[i] ? 2 : 1;
    if (width == 2 && first.m_stepKind[i] == kStepComposite) {
      // A pair of matching composites: their terminals step together.
      for (int32_t c = 0; c < n; ++c) {
        CAudioProcess* pair[2] = {static_cast<CAudioProcess*>(composites[c]->m_sequence[i]),
                                  static_cast<CAudioProcess*>(composites[c]->m_sequence[i + 1])};
        processTogether(pair, 2);
      }
    } else if (width == 2 ||
               (n > 1 && first.m_stepKind[i] == kStepTerminal)) {
      CAudioProcessTerminalBase* terminals[kTogetherTerminals];
      int32_t count = 0;
      for (int32_t c = 0; c < n; ++c)
        for (int32_t k = 0; k < width; ++k)
          terminals[count++] =
              static_cast<CAudioProcessTerminalBase*>(composites[c]->m_sequence[i + k]);
      // A next step of terminals may run with this one as a chain. (The composites match step
      // by step, and a pair holds two of one type: the first entry tells for all.)
      CAudioProcessTerminalBase* next[kTogetherTerminals];
      int32_t nextCount = 0;
      const int32_t j = i + width;
      const int32_t nextWidth = j < steps && first.m_withNext[j] ? 2 : 1;
      if (j + nextWidth <= steps && (nextWidth == 2 || n > 1) &&
          first.m_stepKind[j] == kStepTerminal)
        for (int32_t c = 0; c < n; ++c)
          for (int32_t k = 0; k < nextWidth; ++k)
            next[nextCount++] =
                static_cast<CAudioProcessTerminalBase*>(composites[c]->m_sequence[j + k]);
      if (nextCount == 0)
        CAudioProcessTerminalBase::processTogether(terminals, count);
      else if (CAudioProcessTerminalBase::processChainTogether(terminals, count, next,
                                                               nextCount) == 2)
        i += nextWidth;
    } else {
      for (int32_t c = 0; c < n; ++c) composites[c]->m_sequence[i]->process();
    }
    i += width - 1;
  }
  // Children left out of a ring never run to release what their inputs were given.
  for (int32_t c = 0; c < n; ++c)
    for (CAudioProcessBase* p : composites[c]->m_leftOut) p->dropInputs();
}

// --- Building the wiring -----------------------------------------------------------------------

void CAudioProcess::wish(CAudioProcessChild* d, CAudioProcessChild* s, uint32_t sp, uint32_t dp) {
  CConnections& list = connectionsOf(d);
  for (CAudioProcessConnection& c : list)
    if (c.source == s && c.sourcePort == sp && c.destinationPort == dp) {
      ++c.count;
      return;
    }
  list.add(CAudioProcessConnection{s, sp, dp, 1, 0});
}

void CAudioProcess::resolveNode(CAudioProcessChild* node, CAudioProcessChild* d, uint32_t dp,
                                int32_t depth) {
  // Nodes that feed each other in a ring would recurse without end.
  if (depth > m_order.count()) return;
  for (int32_t i = 0; i < node->connections.count(); ++i) {
    const CAudioProcessConnection c = node->connections[i];
    if (c.count < 1) continue;
    if (c.source && c.source->isNode)
      resolveNode(c.source, d, dp, depth + 1);
    else if (c.source)
      wish(d, c.source, 0, dp);
    else if (d)
      wish(d, nullptr, 0, dp);
  }
}

bool CAudioProcess::isBypassStateActive(int32_t id) const {
  auto* node = m_bypassById.find(id);
  return node && node->value->isActive(int32_t(m_elementIndex));
}

bool CAudioProcess::isBypassed(const CAudioProcessChild* c) const {
  return isBypassStateActive(c->definition->bypassStateId());
}

void CAudioProcess::wishAutoLinks() {
  CArray<CAudioProcessChild*, 8> chain;
  for (CAudioProcessChild* c : m_order)
    if (c->active && !c->definition->isOutOfOrder() && !isBypassed(c)) chain.add(c);
  if (chain.isEmpty()) return;
  for (int32_t i = 0; i < chain.count(); ++i) {
    CAudioProcessChild* m = chain[i];
    CAudioProcessChild* before = i > 0 ? chain[i - 1] : nullptr;
    if (i == 0)
      wish(m, nullptr, 0, 0);
    else if (m->isNode || !before->isNode)
      wish(m, before, 0, 0);
    else
      resolveNode(before, m, 0, 0);
  }
  CAudioProcessChild* last = chain[chain.count() - 1];
  if (!last->isNode)
    wish(nullptr, last, 0, 0);
  else
    resolveNode(last, nullptr, 0, 0);
}

void CAudioProcess::wishExplicitLinks() {
  auto* def = static_cast<CAudioProcessDef*>(m_definition);
  for (auto& entry : def->links()) {
    bool active = entry.key == -1;
    for (CAudioProcessLinkState* s : m_linkStates) active = active || s->current == entry.key;
    if (!active) continue;
    for (int pass = 0; pass < 2; ++pass) {
      for (CAudioProcessLinkDef* link : entry.value) {
        bool skip = false;
        for (int32_t id : link->bypassStateIds()) skip = skip || isBypassStateActive(id);
        if (skip) continue;
        const bool srcInput = CString::compare(link->sourceName(), CString("*")) == 0;
        const bool dstOutput = CString::compare(link->destinationName(), CString("*")) == 0;
        if (srcInput && dstOutput) continue;
        CAudioProcessChild* s = srcInput ? nullptr : findChildRecord(link->sourceName());
        CAudioProcessChild* d = dstOutput ? nullptr : findChildRecord(link->destinationName());
        if (!srcInput && (!s || !s->active || isBypassed(s))) continue;
        if (!dstOutput && (!d || !d->active || isBypassed(d))) continue;
        const uint32_t sp = uint32_t(link->sourcePort());
        const uint32_t dp = uint32_t(link->destinationPort());
        const bool intoNode = d && d->isNode;
        if (pass == 0) {
          if (intoNode) wish(d, s, sp, dp);
          continue;
        }
        if (intoNode) continue;
        if (s && s->isNode)
          resolveNode(s, d, dp, 0);
        else
          wish(d, s, sp, dp);
      }
    }
  }
}

void CAudioProcess::cutUnfed() {
  bool ring = false;
  for (CAudioProcessChild* start : m_order) {
    if (!start->active) continue;
    CAudioProcessChild* current = start;
    bool fed = false;
    bool ended = false;
    // At most one step per child: a longer walk has met a ring of port-0 feeds, which is
    // reported like any other cycle and leaves the child unfed.
    for (int32_t steps = 0; steps <= m_order.count(); ++steps) {
      const CAudioProcessConnection* feed = nullptr;
      for (const CAudioProcessConnection& c : current->connections)
        if (c.destinationPort == 0 && c.count >= 1) {
          feed = &c;
          break;
        }
      if (!feed) {
        ended = true;
        break;
      }
      if (!feed->source) {
        fed = ended = true;
        break;
      }
      current = feed->source;
    }
    if (!ended) ring = true;
    if (!fed)
      for (CAudioProcessConnection& c : start->connections) c.count = 0;
  }
  if (ring) logProcessLine("process seq err");
}

void CAudioProcess::acquire(CAudioProcessChild* c) {
  bool inserted = false;
  auto* node = m_instances.findOrInsert(c, &inserted);
  ++node->value;
  if (!inserted || !c || c->process) return;  // a process made ahead is used as it is
  CError* e = c->definition->createProcess(&c->process, c->fullName, m_context, m_groupIndex,
                                           int32_t(m_elementIndex), m_pool, false, false);
  if (e) {
    // A child that could not be made is left out of the wiring and the sequence.
    CError::log(e);
    CError::free(e);
    poolDelete(c->process);
    c->process = nullptr;
  }
}

void CAudioProcess::release(CAudioProcessChild* c) {
  auto* node = m_instances.find(c);
  if (!node) return;
  if (--node->value > 0) return;
  m_instances.removeNode(node);
  if (c && c->process) {
    c->process->disconnectAll();
    if (m_retiring)
      m_job->retired.add(c->process);
    else
      poolDelete(c->process);
    c->process = nullptr;
  }
}

void CAudioProcess::apply(CAudioProcessChild* d) {
  CConnections& list = connectionsOf(d);
  CAudioProcessBase* dp = d ? d->process : nullptr;
  for (int32_t i = 0; i < list.count();) {
    const CAudioProcessConnection c = list[i];
    if (c.count != 0) {
      ++i;
      continue;
    }
    list.removeAt(i);
    if (c.previousCount == 0) continue;
    CAudioProcessBase* sp = c.source ? c.source->process : nullptr;
    if (!c.source) {
      if (dp) disconnectPort(c.sourcePort, dp, c.destinationPort);
    } else if (d) {
      if (sp && dp) sp->removeOutput(dp, c.destinationPort, c.sourcePort);
    } else if (sp) {
      removeChild(sp);
    }
    if (c.source) release(c.source);
    release(d);
  }
  for (CAudioProcessConnection& c : list) {
    if (c.previousCount != 0) continue;
    acquire(d);
    CAudioProcessBase* target = d ? d->process : nullptr;
    if (c.source) {
      acquire(c.source);
      CAudioProcessBase* sp = c.source->process;
      if (!sp) continue;
      if (d) {
        if (target) sp->addOutput(target, c.destinationPort, c.sourcePort);
      } else {
        addChild(sp);
      }
    } else if (target) {
      connectPort(c.sourcePort, target, c.destinationPort);
    }
  }
}

void CAudioProcess::order() {
  m_sequence.clear();
  // Each child's place in the definition, and per place: 0 not instanced, 1 waiting, 2 placed
  // (the composite's output, a null key, takes the place after the last child).
  const int32_t places = m_order.count();
  for (int32_t k = 0; k < places; ++k) m_order[k]->orderIndex = uint32_t(k);
  const auto rank = [places](const CAudioProcessChild* c) {
    return c ? int32_t(c->orderIndex) : places;
  };
  CArray<uint8_t, 32> state;
  state.setCount(places + 1);
  for (int32_t k = 0; k <= places; ++k) state[k] = 0;
  CArray<CAudioProcessChild*, 8> sequenced;  // the child of each entry of m_sequence
  CArray<CAudioProcessChild*, 8> entries;
  for (auto& node : m_instances) {
    entries.add(node.key);
    state[rank(node.key)] = 1;
  }
  // In the order of the definition, not of the map's keys: instances of one definition (the
  // bands of a multiband process) then run their children in the same order.
  for (int32_t i = 1; i < entries.count(); ++i)
    for (int32_t k = i; k > 0 && rank(entries[k]) < rank(entries[k - 1]); --k)
      std::swap(entries[k], entries[k - 1]);
  auto isPlaced = [&](const CAudioProcessChild* s) { return !s || state[rank(s)] == 2; };
  bool progress = true;
  int32_t remaining = entries.count();
  while (progress && remaining > 0) {
    progress = false;
    for (CAudioProcessChild* entry : entries) {
      if (state[rank(entry)] == 2) continue;
      bool ready = true;
      for (const CAudioProcessConnection& c : connectionsOf(entry))
        if (c.count >= 1 && !isPlaced(c.source)) ready = false;
      if (!ready) continue;
      state[rank(entry)] = 2;
      --remaining;
      progress = true;
      if (entry && entry->process) {
        m_sequence.add(entry->process);
        sequenced.add(entry);
      }
    }
  }
  m_leftOut.clear();
  if (remaining > 0) {
    logProcessLine("process seq err");
    for (CAudioProcessChild* entry : entries)
      if (state[rank(entry)] != 2 && entry && entry->process) m_leftOut.add(entry->process);
  }
  markTogether(sequenced);
}

// Two terminals of one module type run together when the later one takes its inputs only
// from processes before the earlier one (the two release shapers fed by one detector): it
// moves up beside the earlier one, and their modules can then share vector lanes or
// interleave. Two composites of one class pair the same way (the detectors of two bands),
// and step together while their sequences match. Pairs do not overlap.
void CAudioProcess::markTogether(CArray<CAudioProcessChild*, 8>& children) {
  const int32_t n = m_sequence.count();
  m_withNext.setCount(n);
  for (int32_t i = 0; i < n; ++i) m_withNext[i] = 0;
  // Where each child stands in the sequence (by its place in the definition; n: not in it).
  CArray<int32_t, 32> at;
  at.setCount(m_order.count());
  for (int32_t k = 0; k < m_order.count(); ++k) at[k] = n;
  const auto position = [&](const CAudioProcessChild* c) {
    return c->orderIndex < uint32_t(at.count()) ? at[int32_t(c->orderIndex)] : n;
  };
  const auto place = [&](int32_t k) { at[int32_t(children[k]->orderIndex)] = k; };
  for (int32_t k = 0; k < n; ++k) place(k);
  for (int32_t i = 0; i + 1 < n; ++i) {
    CAudioProcessBase* a = m_sequence[i];
    if (!dynamic_cast<CAudioProcessTerminalBase*>(a) && typeid(*a) != typeid(CAudioProcess)) continue;
    int32_t partner = -1;
    for (int32_t j = i + 1; j < n && partner < 0; ++j) {
      const CAudioProcessBase& candidate = *m_sequence[j];
      if (typeid(candidate) != typeid(*a)) continue;
      bool ready = true;
      for (const CAudioProcessConnection& c : children[j]->connections)
        if (c.count >= 1 && c.source && (c.source->isNode || position(c.source) >= i))
          ready = false;
      if (ready) partner = j;
    }
    if (partner < 0) continue;
    for (int32_t j = partner; j > i + 1; --j) {
      std::swap(m_sequence[j], m_sequence[j - 1]);
      std::swap(children[j], children[j - 1]);
      place(j);
      place(j - 1);
    }
    m_withNext[i] = 1;
    ++i;
  }
  m_stepKind.setCount(n);
  for (int32_t i = 0; i < n; ++i)
    m_stepKind[i] = dynamic_cast<CAudioProcessTerminalBase*>(m_sequence[i]) ? kStepTerminal
                    : dynamic_cast<CAudioProcess*>(m_sequence[i])           ? kStepComposite
                                                                            : kStepOther;
}

void CAudioProcess::buildSequence() {
  plan();
  // A child the new wiring keeps is held through the pass: losing one connection before
  // the next is made would otherwise destroy it and make it again, in place.
  const auto hold = [this](CAudioProcessChild* c) {
    if (!c) return;
    if (auto* node = m_instances.find(c)) {
      ++node->value;
      ++c->held;
    }
  };
  for (CAudioProcessChild* c : m_order)
    for (const CAudioProcessConnection& k : c->connections)
      if (k.count != 0) {
        hold(c);
        hold(k.source);
      }
  for (const CAudioProcessConnection& k : m_outputs2)
    if (k.count != 0) hold(k.source);
  for (auto& node : m_byName)
    if (!node.value->isNode) apply(node.value);
  apply(nullptr);
  for (CAudioProcessChild* c : m_order)
    for (; c->held > 0; --c->held) release(c);
  if (m_removedCount > 0) {
    for (int32_t i = m_order.count() - 1; i >= 0; --i) {
      CAudioProcessChild* c = m_order[i];
      if (c->active) continue;
      m_order.removeAt(i);
      for (auto& node : m_byName)
        if (node.value == c) {
          m_byName.removeNode(&node);
          break;
        }
      if (c->jobItem >= 0) m_job->items[c->jobItem]->child = nullptr;
      if (m_retiring && c->process)
        m_job->retired.add(c->process);
      else
        poolDelete(c->process);
      poolDelete(c);
    }
    m_removedCount = 0;
  }
  order();
}

}  // namespace zun
