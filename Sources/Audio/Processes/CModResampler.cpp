#include "CModResampler.h"

#include <cstdlib>

#include "CAudioEnv.h"
#include "CAudioModule.h"
#include "CZunMemAllocator.h"
#include "ProcessFind.h"

namespace zun {

namespace {
constexpr const char* kPath = "Sources/Audio/Processes/CModResampler";
// Oversampled audio blocks an upsampler leaves ahead in its pool for a new factor. Every
// process after it takes blocks of the new size from the first block on: the shaper's
// alternative (what a process switch leaves ahead for it, twice over while both chains of
// a crossfade run) and the stages themselves.
constexpr int32_t kResamplerReserveBlocks = 96;
// Blocks of each rate between the input and the top one: the stages that run there.
constexpr int32_t kStageReserveBlocks = 16;
}  // namespace

CObject* CModResamplerDef::create() {
  return poolNew<CModResamplerDef>();
}

CAudioProcessBase* CModResamplerDef::newProcess() {
  return poolNew<CModResampler>();
}

CModResampler::CModResampler() {
  m_numbering = 1;
}

CModResampler::~CModResampler() {
  CAudioBuildJob::abandon(m_job);
}

CError* CModResampler::init() {
  m_job = poolNew<CSeqBuildJob>();
  m_job->setOwner(*this);
  m_job->numbering = m_numbering;
  m_isUpsampler = m_definition->getAttrBool("is-upsampler") ? 1 : 0;
  struct Lookup {
    const char* path;
    CAudioProcessDefBase** out;
    int line;
  };
  const Lookup lookups[] = {
      {m_isUpsampler ? "shared::audio.modUpsamplerInterpolator"
                     : "shared::audio.modDownsamplerDecimator",
       &m_rateChanger, 26},
      {"shared::audio.modUpsamplerFilterSteep", &m_upSteep, 29},
      {"shared::audio.modDownsamplerFilterSteep", &m_downSteep, 32},
      {"shared::audio.modResamplerFilterSoft", &m_soft, 35},
  };
  for (const Lookup& l : lookups)
    if (CError* e = findProcessDef(m_definition, CString(l.path), l.out))
      return CError::make(e, CString(kPath), l.line, m_fullName, CString::empty());
  // Each end's own soft filter where the description has one: the upsampler's knows its input
  // is zero-stuffed, the downsampler's that its decimator keeps every other output.
  const CString ownSoft(m_isUpsampler ? "shared::audio.modUpsamplerFilterSoft"
                                      : "shared::audio.modDownsamplerFilterSoft");
  if (m_definition->findObject(ownSoft) != nullptr)
    if (CError* e = findProcessDef(m_definition, ownSoft, &m_soft))
      return CError::make(e, CString(kPath), __LINE__, m_fullName, CString::empty());
  if (CAudioBuilder::building()) {
    // Made by a builder: the stages are made here too, from the values the parameters hold
    // now; the first update finds them current.
    const int32_t hostMode = paramInt(currentParamValue(1, 0, 0, 0.0));
    const int32_t mode = paramInt(currentParamValue(0, 0, 0, 1.0));
    growTo(targetChildCount(mode, hostMode));
    const CAudioProcessBuildJob* job = CAudioProcessBuildJob::current();
    if (m_isUpsampler && job)
      reserveBlocks(m_pool, job->frames, kResamplerReserveBlocks, m_target / 2);
  }
  return nullptr;
}

void CModResampler::bindParams() {
  bindParam(0, &m_modeStorage, &m_modeMask);
  bindParam(1, &m_hostModeStorage, &m_hostModeMask);
}

int32_t CModResampler::targetChildCount(int32_t mode, int32_t hostMode) {
  if (mode != 0 && hostMode >= 0) return 2 * (mode - 1) > 0 ? 2 * (mode - 1) : 0;
  return 2 * std::abs(hostMode);
}

CAudioRateBuildGate* CModResampler::gate(double* clock) const {
  if (!m_context || !m_context->env) return nullptr;
  *clock = m_context->env->clock;
  return &m_context->rateBuilds;
}

void CModResampler::process() {
  // Finished stages are installed in the update pass, at the start of a block; a change
  // held for the fade looks again in every pass.
  if ((m_posted && m_job->state.load(std::memory_order_acquire) == CAudioBuildJob::kDone) ||
      m_holding)
    m_updatePending = 1;
  CModProcessSeq::process();
  // The other end of the section takes its stages in the same pass: whether these could be
  // taken counts for both.
  double clock = 0.0;
  if (m_posted)
    if (CAudioRateBuildGate* g = gate(&clock)) g->note(clock, m_job->ready());
  // The output stays dry until the new stages are in.
  if (m_posted || m_holding) askRateFade();
}

bool CModResampler::holdForFade() {
  m_holding = 0;
  if (!m_context || !m_context->rateFade.fader || !askRateFade()) return false;
  // Before the first block nothing has been heard: the output goes dry in this pass and the
  // build starts at once.
  if (!audioPlaying() || m_context->rateFade.dry) return false;
  m_holding = 1;
  return true;
}

void CModResampler::postJob(CAudioBuilder* builder) {
  m_job->state.store(CAudioBuildJob::kPosted, std::memory_order_release);
  m_posted = 1;
  builder->post(m_job);
}

void CModResampler::resize(CAudioBuilder* builder) {
  while (childCount() > m_target)
    detachChild(m_isUpsampler ? childCount() - 1 : 0, &m_job->retired);
  m_job->items.clear();
  for (int32_t c = childCount(); c < m_target; c += 2) {
    const auto add = [&](int32_t position, const char* name, CAudioProcessDefBase* def) {
      *m_job->items.add() = CSeqBuildJob::CItem{position, name, def, m_nameCounter++};
    };
    if (m_isUpsampler) {
      add(c, "modInterpInterp", m_rateChanger);
      add(c + 1, "modFilter", c == 0 ? m_upSteep : m_soft);
    } else {
      add(0, "modInterpDecim", m_rateChanger);
      add(0, "modFilter", c == 0 ? m_downSteep : m_soft);
    }
  }
  if (m_isUpsampler)
    planBuildReserve(*m_job, kResamplerReserveBlocks, m_target / 2, kStageReserveBlocks);
  m_job->channels = m_port0->channelCount;
  if (!m_job->items.isEmpty() || !m_job->retired.isEmpty()) postJob(builder);
}

void CModResampler::takeBuilt(CAudioBuilder* builder) {
  double clock = 0.0;
  CAudioRateBuildGate* g = gate(&clock);
  if (g && !g->open(clock)) return;
  if (!m_job->take(&m_updatePending)) return;
  m_posted = 0;
  // Stages go in whole, as in place: a child that could not be made ends the growth.
  for (int32_t i = 0; i + 1 < m_job->built.count(); i += 2) {
    CProcessSeqEntry* a = m_job->built[i];
    CProcessSeqEntry* b = m_job->built[i + 1];
    if (a) insertEntry(m_job->items[i].position, a);
    if (b) insertEntry(m_job->items[i + 1].position, b);
    m_job->built[i] = m_job->built[i + 1] = nullptr;
    if (!a || !b) break;
  }
  for (CProcessSeqEntry*& e : m_job->built)
    if (e) {
      m_job->retired.add(e->child);
      e->child = nullptr;
      poolDelete(e);
      e = nullptr;
    }
  m_job->built.clear();
  m_job->items.clear();
  if (builder) resize(builder);
}

void CModResampler::reset() {
  CModProcessSeq::reset();
  // A reset runs off the render thread, before the host's next block, which may be larger
  // than any this chain ran (a new block size) and may come with stages a build still
  // makes: blocks for both the running chain and the one to come are made here.
  leaveBlocksAhead();
}

void CModResampler::leaveBlocksAhead() {
  if (!m_isUpsampler) return;
  for (int32_t stages : {childCount(), m_target})
    if (stages >= 0) reserveBlocksAhead(kResamplerReserveBlocks, stages / 2, kStageReserveBlocks);
}

void CModResampler::update() {
  const int32_t hostMode = paramInt(readParamValue(m_hostModeStorage, 0, 0, 0.0));
  const int32_t mode = paramInt(readParamValue(m_modeStorage, 0, 0, 1.0));
  const int32_t t = targetChildCount(mode, hostMode);
  m_holding = 0;
  // The first chain is built with the graph; later changes away from the render thread,
  // the running stages playing on until the new ones are ready.
  CAudioBuilder* builder = CAudioBuilder::forOwner(m_context ? m_context->env : nullptr);
  if (m_posted) {
    m_target = t;
    takeBuilt(CAudioBuilder::current());
    return;
  }
  if (builder && m_job && m_target >= 0) {
    if (t != m_target || childCount() != t) {
      // Playing audio goes over to the dry signal before the stages change.
      if (holdForFade()) return;
      m_target = t;
      resize(builder);
    }
    return;
  }
  growTo(t);
  // Grown in the one-frame pass of a start or a reset: the host's first block finds the
  // blocks the new stages take.
  if (buildsInPlace()) leaveBlocksAhead();
}

void CModResampler::growTo(int32_t t) {
  m_target = t;
  while (childCount() > t) removeChild(m_isUpsampler ? childCount() - 1 : 0);
  while (childCount() < t) {
    const int32_t c = childCount();
    if (m_isUpsampler) {
      insertChild(c, CString("modInterpInterp"), m_rateChanger, -1);
      insertChild(c + 1, CString("modFilter"), c == 0 ? m_upSteep : m_soft, -1);
    } else {
      insertChild(0, CString("modInterpDecim"), m_rateChanger, -1);
      insertChild(0, CString("modFilter"), c == 0 ? m_downSteep : m_soft, -1);
    }
    if (childCount() < c + 2) break;  // a child could not be made
  }
}

}  // namespace zun
