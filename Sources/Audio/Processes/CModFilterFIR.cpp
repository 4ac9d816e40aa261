#include "CModFilterFIR.h"

#include <algorithm>
#include <cstring>

#include "CAudioEnv.h"
#include "CAudioFilterGenObjects.h"
#include "CAudioParamProcessDefs.h"
#include "CLog.h"
#include "CModRateChanger.h"
#include "CZunMemAllocator.h"

namespace zun {

namespace {

constexpr const char* kPointsNames[3] = {"points", "points2", "points3"};
constexpr const char* kShapeNames[4] = {"element-size", "element-count", "element-count2",
                                        "element-count3"};

bool isOwnParam(const CString& name) {
  static const char* const kOwn[] = {"count", "index", "latency", "fixsr"};
  for (const char* own : kOwn)
    if (CString::compare(name, CString(own)) == 0) return true;
  return false;
}

}  // namespace

const CAudioFilterGenArray* resolveGenArray(CAudioProcessTerminalBase* owner) {
  CAudioProcessDefBase* def = owner->definition();
  CAudioFilterGenArrayObject* object = nullptr;
  if (CError* e = def->findObjectByAttr(&object, CString("gen-array"), false)) {
    CError::log(e);
    CError::free(e);
    object = nullptr;
  }
  if (object) return &object->array();
  const CByteBuffer attr = def->getAttrString("gen-array").toUTF8();
  char line[400];
  std::snprintf(line, sizeof line, "The 'gen-array' '%.*s' not found.",
                int(attr.size() < 300 ? attr.size() : 300),
                reinterpret_cast<const char*>(attr.data()));
  owner->logProcessLine(line);
  return nullptr;
}

CModFilterFIRModule::~CModFilterFIRModule() {
  poolDelete(m_set);
  CAudioBuildJob::abandon(m_slot);
}

void CModFilterFIRModule::warmClasses() {
  CZunMemAllocator::free(CZunMemAllocator::alloc(sizeof(CFIRBuildSlot)));
}

void CModFilterFIRModule::bindParams() {
  regParam(0, m_count);
  regParam(1, m_index);
  regParam(2, m_latency);
  regParam(3, m_fixsr);
}

void CModFilterFIRModule::prepare() {
  CAudioProcessDefBase* def = owner->definition();
  m_zeroLatency = def->getAttrBool("is-zero-latency") ? 1 : 0;
  m_zeroStuffedInput = def->getAttrBool("is-input-zero-stuffed") ? 1 : 0;
  m_decimatedOutput = def->getAttrBool("is-output-decimated") ? 1 : 0;
  m_array = resolveGenArray(owner);
  m_slot = poolNew<CFIRBuildSlot>();

  // Generator parameters: every parameter-alloc but the module's own, by ascending index.
  // The storage array is sized first: its entries' addresses are handed out below.
  int32_t n = 0;
  for (const auto& node : def->paramAllocs())
    if (!isOwnParam(node.value->paramName())) ++n;
  if (n > kFIRMaxGenValues) {
    owner->logProcessLine("FIR filter: too many generator parameters");
    n = kFIRMaxGenValues;
  }
  for (int32_t i = 0; i < n; ++i) m_storages.add(nullptr);
  int32_t position = 0;
  for (const auto& node : def->paramAllocs()) {
    const CString& name = node.value->paramName();
    if (isOwnParam(name) || position >= n) continue;
    for (int32_t k = 0; k < 3; ++k)
      if (CString::compare(name, CString(kPointsNames[k])) == 0) m_points[k] = position;
    m_slot->names.findOrInsert(name)->value = position;
    const int32_t index = node.key;
    if (index >= 0 && uint32_t(index) < paramCount) changedFlags[index] = &m_genChanged;
    owner->regModuleParam(index, &m_storages[position]);
    ++position;
  }
  // The shape of the points data follows the generator parameters as further values.
  if (m_points[0] < 0) return;
  for (int32_t k = 0; k < 4; ++k) {
    if (k >= 2 && m_points[k - 1] < 0) continue;
    const CString name(kShapeNames[k]);
    if (m_slot->names.find(name)) continue;
    if (n + int32_t(m_extraCount) >= kFIRMaxGenValues) {
      owner->logProcessLine("FIR filter: too many generator parameters");
      break;
    }
    m_shape[k] = n + int32_t(m_extraCount);
    m_slot->names.findOrInsert(name)->value = m_shape[k];
    ++m_extraCount;
  }
}

void CModFilterFIRModule::reset() {
  if (m_set) m_set->reset();
  // A set still being built starts from its own first sample anyway.
}

void CModFilterFIRModule::fillPoints(CFIRBuildRequest& r, double* shape) {
  r.points.setCount(0);
  r.hasPoints = m_points[0] >= 0;
  for (int32_t k = 0; k < 3; ++k) {
    if (m_points[k] < 0) continue;
    const CAudioParamStorage* s = m_storages[m_points[k]];
    const int32_t g = s->format().singleGroup ? 0 : int32_t(group);
    const int32_t count = g < s->groupCount() ? s->elementCount(g) : 0;
    const int32_t size = s->format().elementSize;
    if (k == 0) {
      shape[0] = size;
      shape[1] = count;
    } else {
      shape[k + 1] = count;
    }
    const int32_t at = r.points.count();
    const int32_t values = count * size;
    if (values <= 0) continue;
    r.points.setCount(at + values);
    std::memcpy(r.points.data() + at, s->groupValues(g), size_t(values) * sizeof(double));
  }
}

void CModFilterFIRModule::fillRequest(CFIRBuildRequest& r) {
  r.array = m_array;
  r.valueCount = uint32_t(m_storages.count()) + m_extraCount;
  r.points.setCount(0);
  r.hasPoints = false;
  r.filterCount = 0;
  r.zeroLatency = m_zeroLatency;
  r.zeroStuffedInput = m_zeroStuffedInput;
  r.decimatedOutput = m_decimatedOutput;
  r.channels = int32_t(inputCount);
  r.latencyOrder = paramInt(paramValue(m_latency, 7.0));
  const CByteBuffer name = owner->fullName().toUTF8();
  const uint32_t len = name.size() < sizeof r.ownerName - 1 ? name.size() : sizeof r.ownerName - 1;
  std::memcpy(r.ownerName, name.data(), len);
  r.ownerName[len] = 0;
  if (!m_array) return;
  for (const CAudioParamStorage* s : m_storages)
    if (!paramHasValues(s)) return;  // the channels pass through
  double shape[4] = {0.0, 0.0, 0.0, 0.0};
  fillPoints(r, shape);
  int32_t count = paramInt(paramValue(m_count, 1.0));
  if (count > kFIRMaxFilters) count = kFIRMaxFilters;
  for (int32_t k = 0; k < count; ++k) {
    CFIRBuildRequest::CFilter& f = r.filters[r.filterCount++];
    const uint32_t e = element + uint32_t(k);
    f.index = paramInt(readParamValue(m_index.storage, group, e, 0.0));
    for (int32_t p = 0; p < m_storages.count(); ++p)
      f.values[p] = readParamValue(m_storages[p], group, e, 0.0);
    for (int32_t i = 0; i < 4; ++i)
      if (m_shape[i] >= 0) f.values[m_shape[i]] = shape[i];
    const bool fixed = paramHasValues(m_fixsr.storage) &&
                       paramFlag(readParamValue(m_fixsr.storage, group, e, 0.0));
    f.sampleRate = fixed ? 44100.0 : sampleRate;
  }
}

void CModFilterFIRModule::install(CFIRFilterSet* set) {
  const uint32_t before = outputCount > 0 ? outputs[0].latency : 0;
  poolDelete(m_set);
  m_set = set;
  for (uint32_t k = 0; k < outputCount; ++k) {
    const bool filtered = m_set && m_set->filters(int32_t(k));
    outputs[k].latency = inputLatency + (filtered ? m_set->addedLatency() : 0u);
  }
  if (outputCount > 0 && outputs[0].latency != before) markOutputFormatChanged();
}

void CModFilterFIRModule::rebuild() {
  if (!m_slot) return;
  const CAudioProcessContext* context = owner->context();
  CAudioBuilder* builder = CAudioBuilder::forOwner(context ? context->env : nullptr);
  if (!builder && m_posted) {
    m_rebuildAgain = 1;  // the slot's request is in use: built in place when taken
    return;
  }
  if (!builder) {
    fillRequest(m_slot->request);
    install(CFIRFilterSet::build(m_slot->request, m_slot->names));
    return;
  }
  if (m_posted) {
    m_rebuildAgain = 1;  // posted again when the running build is taken
    return;
  }
  fillRequest(m_slot->request);
  m_slot->state.store(CAudioBuildJob::kPosted, std::memory_order_release);
  m_posted = 1;
  builder->post(m_slot);
}

void CModFilterFIRModule::update() {
  if (forcedUpdate() && m_set && m_set->channels() != int32_t(inputCount)) {
    // Another channel count: the old set no longer fits.
    poolDelete(m_set);
    m_set = nullptr;
  }
  const uint32_t before = outputCount > 0 ? outputs[0].latency : 0;
  if (forcedUpdate())
    for (uint32_t k = 0; k < outputCount; ++k) outputs[k].latency = inputLatency;
  rebuild();
  if (!forcedUpdate() && outputCount > 0 && outputs[0].latency != before) markOutputFormatChanged();
}

void CModFilterFIRModule::takeResult() {
  int32_t expected = CAudioBuildJob::kDone;
  if (!m_slot->state.compare_exchange_strong(expected, CAudioBuildJob::kIdle,
                                             std::memory_order_acq_rel))
    return;
  m_posted = 0;
  CFIRFilterSet* fresh = m_slot->result;
  m_slot->result = nullptr;
  // The replaced set goes back with the next request; destroying it here would free
  // memory on the render thread.
  CFIRFilterSet* old = m_set;
  m_set = nullptr;
  m_slot->retired = old;
  const uint32_t before = outputCount > 0 ? outputs[0].latency : 0;
  install(fresh);
  if (outputCount > 0 && outputs[0].latency != before) owner->setUpdatePending();
  if (m_rebuildAgain) {
    m_rebuildAgain = 0;
    rebuild();
  }
}

void CModFilterFIRModule::process() {
  if (m_posted) takeResult();
  // Until its set is in, the filter passes its input on: playing audio stays on the dry
  // signal meanwhile (the oversampling's fade of rate changes).
  if (m_posted) owner->askRateFade();
  // A decimator after this module keeps the samples of this parity in each block; it goes by
  // the latest of its input channels.
  uint32_t latest = 0;
  for (uint32_t k = 0; k < outputCount; ++k) latest = std::max(latest, outputs[k].latency);
  const uint32_t keptParity = decimatorKeptParity(latest);
  for (uint32_t k = 0; k < inputCount && k < outputCount; ++k) {
    const double* x = input(int32_t(k));
    if (!x) {
      double* y = allocOutput(int32_t(k));
      std::memset(y, 0, size_t(frames) * sizeof(double));
      continue;
    }
    if (m_set && m_set->filters(int32_t(k))) {
      double* y = allocOutput(int32_t(k));
      m_set->process(int32_t(k), x, y, frames, keptParity);
    } else {
      passInput(int32_t(k), int32_t(k));
    }
  }
}

CObject* CModFilterFIRDef::create() {
  return poolNew<CModFilterFIRDef>();
}

CAudioProcessBase* CModFilterFIRDef::newProcess() {
  return poolNew<CModFilterFIR>();
}

}  // namespace zun
