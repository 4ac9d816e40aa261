#include "CViewBaseState.h"

#include <cmath>

#include "CClassRegistration.h"
#include "CStringList.h"
#include "CViewState.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/UI/CViewBaseState";
constexpr const char* kThunkPath = "Sources/UI/Controls/../CViewBaseState";
const char* const kTransitionAttrs[3] = {"opacity", "width", "height"};

CError* stateLocated(CError* e, int line, const CString& context) {
  return CError::make(e, CString(kPath), line, context, CString::empty());
}

double textToDouble(const CString& text) {
  CAttrValue v;
  v.setLiteralString(text);
  const double d = v.getDouble();
  return std::isfinite(d) ? d : 0.0;
}

double entryDouble(CAttrMap& map, const char* key) {
  auto* node = map.find(key);
  return node ? textToDouble(node->value.getString()) : 0.0;
}

}  // namespace

CViewBaseState::~CViewBaseState() {
  poolDelete(stateData);
}

void CViewBaseState::registerHandlers(CClassInfo* info) {
  CViewBasePlacement::registerHandlers(info);
  CClassRegistration<CViewBaseState, kThunkPath> r(info);
  r.dataHandler<&CViewBaseState::onSetState>("set-state");
  r.handler<&CViewBaseState::onTimer>("timer");
  r.handler<&CViewBaseState::onFrame>("frame");
  r.dataHandler<&CViewBaseState::onUnsetState>("unset-state");
}

double CViewBaseState::ease(double now, double start, double end) {
  const double p = std::clamp((now - start) / (end - start), 0.0, 1.0);
  return (std::sin(p * M_PI - M_PI / 2) + 1.0) * 0.5;
}

CViewStateData* CViewBaseState::ensureStateData() {
  if (!stateData) stateData = poolNew<CViewStateData>();
  return stateData;
}

CError* CViewBaseState::init() {
  if (CError* e = CViewBasePlacement::init()) return e;
  const CString& colorState = getAttrString("color-state");
  const CString& range = getAttrString("image-set-range");
  if (colorState.isEmpty() && range.isEmpty() && !getAttrBool("has-view-states")) return nullptr;
  CViewStateData* d = ensureStateData();
  d->initial.colorState = colorState;
  d->initial.imageSetRange = range;
  d->current = d->morphTarget = d->requested = d->initial;
  return nullptr;
}

CError* CViewBaseState::initChilds() {
  if (CError* e = CViewBasePlacement::initChilds()) return e;
  if (CError* e = applyStates(false)) return stateLocated(e, __LINE__, getFullName());
  return nullptr;
}

CError* CViewBaseState::changeStates(const CString& names, bool set, bool immediate) {
  if (!stateData || names.isEmpty()) return nullptr;
  CStringList pieces;
  names.split(pieces, ' ', true, true);
  for (int32_t i = 0; i < pieces.count(); ++i) {
    if (set)
      stateData->activeStates.findOrInsert(*pieces[i])->value = 1;
    else
      stateData->activeStates.remove(*pieces[i]);
  }
  if (CError* e = applyStates(immediate)) return stateLocated(e, __LINE__, getFullName());
  return nullptr;
}

CError* CViewBaseState::setState(const CString& names, bool immediate) {
  return changeStates(names, true, immediate);
}

CError* CViewBaseState::unsetState(const CString& names, bool immediate) {
  return changeStates(names, false, immediate);
}

CError* CViewBaseState::toggleState(const CString& name, bool immediate) {
  if (stateData && stateData->activeStates.find(name)) return unsetState(name, immediate);
  return setState(name, immediate);
}

CError* CViewBaseState::onSetState(CAttrMap& data) {
  auto* node = data.find("state");
  return setState(node ? node->value.getString() : CString::empty(), false);
}

CError* CViewBaseState::onUnsetState(CAttrMap& data) {
  auto* node = data.find("state");
  return unsetState(node ? node->value.getString() : CString::empty(), false);
}

CError* CViewBaseState::readStateAttrs(CViewState* state, CAttrMap& out) {
  out.clear();
  CStringList pieces;
  state->getAttrString("state-attrs").split(pieces, ' ', false, true);
  if (pieces.count() == 0 || (pieces.count() == 1 && pieces[0]->isEmpty()))
    return CError::make(nullptr, CString(kPath), __LINE__, getFullName(),
                        CString("@zunstr_CViewBaseState_addViewState_NoStateAttrs The "
                                "state-attrs attribute is empty in %1"),
                        state->getFullName());
  out.findOrInsert(CString("duration"))->value.setDouble(state->getAttrDouble("duration"));
  out.findOrInsert(CString("morph-duration"))
      ->value.setDouble(state->getAttrDouble("morph-duration"));
  for (int32_t i = 0; i < pieces.count(); ++i) {
    const CString& piece = *pieces[i];
    for (const char* reserved :
         {"full-name", "state-attrs", "state-name", "duration", "morph-duration"}) {
      if (piece == CString(reserved))
        return CError::make(nullptr, CString(kPath), __LINE__, getFullName(),
                            CString("@zunstr_CViewBaseState_addViewState_ReservedStateName "
                                    "Reserved attribute name specified in state-attrs in %1"),
                            state->getFullName());
    }
    out.findOrInsert(piece)->value.setLiteralString(state->getAttrString(piece));
  }
  return nullptr;
}

CError* CViewBaseState::addViewState(const CString& name, CViewState* state) {
  CViewStateData* d = ensureStateData();
  d->viewStates.findOrInsert(name)->value = state;
  CAttrMap attrs;
  if (CError* e = readStateAttrs(state, attrs)) return e;
  for (auto& node : attrs)
    d->baseAttrs.findOrInsert(node.key)->value.setLiteralString(getAttrString(node.key));
  return nullptr;
}

void CViewBaseState::removeViewState(const CString& name) {
  if (stateData) stateData->viewStates.remove(name);
}

CError* CViewBaseState::applyStates(bool immediate) {
  if (!stateData || getPhase() < 3) return nullptr;
  CViewStateData* d = stateData;
  CAttrMap merged(d->baseAttrs);
  double duration = entryDouble(d->baseAttrs, "duration");
  double morphDuration = entryDouble(d->baseAttrs, "morph-duration");
  CString names;
  for (auto& active : d->activeStates) {
    if (!names.isEmpty()) names.appendChar(' ');
    names.append(active.key);
    auto* stateNode = d->viewStates.find(active.key);
    if (!stateNode) continue;
    CAttrMap attrs;
    if (CError* e = readStateAttrs(stateNode->value, attrs)) return e;
    duration = entryDouble(attrs, "duration");
    morphDuration = entryDouble(attrs, "morph-duration");
    for (auto& node : attrs) {
      if (node.key == CString("duration") || node.key == CString("morph-duration")) continue;
      const CString& text = node.value.getString();
      CAttrValue& target = merged.findOrInsert(node.key)->value;
      if (node.key == CString("color-state")) {
        // A fragment adds to the colour state; a leading "/" starts afresh.
        if (text.substring(0, 1) == CString("/")) {
          target.setLiteralString(text.substring(1, -1));
        } else {
          CString joined = target.getString();
          joined.append(text);
          target.setLiteralString(joined);
        }
      } else {
        target.setLiteralString(text);
      }
    }
  }
  if (immediate) duration = morphDuration = 0.0;
  CViewStateSnapshot look = d->current;
  look.names = names;
  bool lookChanged = false;
  for (auto& node : merged) {
    const CString& text = node.value.getString();
    if (node.key == CString("color-state")) {
      look.colorState = text;
      lookChanged = true;
      continue;
    }
    if (node.key == CString("image-set-range")) {
      look.imageSetRange = text;
      lookChanged = true;
      continue;
    }
    int slot = -1;
    for (int i = 0; i < 3; ++i)
      if (node.key == CString(kTransitionAttrs[i])) slot = i;
    CError* e = slot >= 0 ? startTransition(d->transitions[slot], node.key, text, duration)
                          : setAttr(node.key, text, true);
    if (e) return stateLocated(e, __LINE__, getFullName());
  }
  if (lookChanged) return startMorph(look, morphDuration);
  return nullptr;
}

CError* CViewBaseState::startTransition(CViewStateTransition& t, const CString& name,
                                        const CString& target, double duration) {
  const double now = getCurrentTime();
  t.attrName = name;
  t.isFinished = false;
  t.startTime = now;
  t.endTime = now + duration;
  CString start = getAttrString(name);
  CString goal = target;
  t.isPercent = start.matchMask("*%");
  t.targetIsPercent = goal.matchMask("*%");
  if (t.isPercent) start = start.substring(0, start.length() - 1);
  if (t.targetIsPercent) goal = goal.substring(0, goal.length() - 1);
  t.from = textToDouble(start);
  t.to = textToDouble(goal);
  if (t.isPercent != t.targetIsPercent) {
    // Between a number and a percentage there is nothing to interpolate.
    t.from = t.to;
    t.isPercent = t.targetIsPercent;
    t.startTime = t.endTime = now;
    if (CError* e = stepTransition(t)) return e;
    t.isFinished = true;
    return nullptr;
  }
  stateData->isTransitioning = true;
  if (CError* e = stepTransitions()) return e;
  if (stateData->isTransitioning) {
    listenToFrames(kFramesForStates);
    return nullptr;
  }
  return runCommand(CString("state-ready"), nullptr);
}

CError* CViewBaseState::stepTransitions() {
  stateData->isTransitioning = false;
  for (CViewStateTransition& t : stateData->transitions) {
    if (CError* e = stepTransition(t)) return e;
    if (!t.isFinished) stateData->isTransitioning = true;
  }
  return nullptr;
}

CError* CViewBaseState::stepTransition(CViewStateTransition& t) {
  if (t.isFinished) return nullptr;
  const double now = getCurrentTime();
  double value = t.to;
  if (t.endTime - t.startTime > 0) {
    value = t.from + (t.to - t.from) * ease(now, t.startTime, t.endTime);
    // Capped in the direction of travel, so falling values ease like rising ones.
    value = t.to >= t.from ? std::min(value, t.to) : std::max(value, t.to);
  }
  if (now > t.endTime) {
    value = t.to;
    t.isFinished = true;
  }
  t.value = value;
  if (!t.isPercent) return setAttrDouble(t.attrName, value, true);
  const double scaled = std::round(value * 10000.0);
  CString text;
  CString::fromFixed(text, std::isfinite(scaled) ? int64_t(std::clamp(scaled, -9e15, 9e15)) : 0,
                     4);
  text.appendChar('%');
  return setAttr(t.attrName, text, true);
}

CError* CViewBaseState::startMorph(const CViewStateSnapshot& look, double duration) {
  CViewStateData* d = stateData;
  const double now = getCurrentTime();
  if (d->current.sameAs(d->morphTarget)) {
    d->morphTarget = look;
    d->morphStart = now;
    d->morphEnd = now + duration;
  }
  d->requested = look;
  d->morphDuration = duration;
  d->isMorphing = true;
  stepMorph();
  if (d->isMorphing) {
    listenToFrames(kFramesForStates);
    return nullptr;
  }
  return runCommand(CString("state-ready"), nullptr);
}

void CViewBaseState::stepMorph() {
  CViewStateData* d = stateData;
  if (d->current.sameAs(d->morphTarget)) {
    d->isMorphing = false;
    invalidate();
    return;
  }
  const double now = getCurrentTime();
  d->morphProgress =
      d->morphEnd - d->morphStart > 0 ? ease(now, d->morphStart, d->morphEnd) : 1.0;
  if (d->morphProgress > 0.95) {
    d->current = d->morphTarget;
    d->morphTarget = d->requested;
    d->morphStart = now;
    d->morphEnd = now + d->morphDuration;
    d->morphProgress = 0.0;
  }
  invalidate();
}

CError* CViewBaseState::onTimer() {
  if (!stateData) return nullptr;
  if (stateData->isMorphing) stepMorph();
  if (stateData->isTransitioning) {
    if (CError* e = stepTransitions()) return stateLocated(e, __LINE__, getFullName());
  }
  if (stateData->isMorphing || stateData->isTransitioning) return nullptr;
  if (CError* e = runCommand(CString("state-ready"), nullptr))
    return stateLocated(e, __LINE__, getFullName());
  stopListeningToFrames(kFramesForStates);
  return nullptr;
}

CObject* CViewBaseState::findWindowObject() {
  if (!rootView) return nullptr;
  const CString& path = rootView->getAttrString("window");
  return path.isEmpty() ? nullptr : findObject(path);
}

CError* CViewBaseState::onFrame() {
  return (frameReasons & kFramesForStates) ? onTimer() : nullptr;
}

// An object keeps one handler per sender and event, so every per-frame job of a view
// shares one subscription; it goes when the last job stops.
void CViewBaseState::listenToFrames(uint8_t reason) {
  frameReasons |= reason;
  if (CObject* window = findWindowObject())
    listenObject(window->getFullName(), CString("render"), CString("frame"));
}

void CViewBaseState::stopListeningToFrames(uint8_t reason) {
  frameReasons &= uint8_t(~reason);
  if (frameReasons) return;
  if (CObject* window = findWindowObject()) unlistenObject(window->getFullName(), CString("render"));
}

}  // namespace zun
