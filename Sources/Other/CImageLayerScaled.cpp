// Compiled copies of a stored layer for the window scales it is drawn at, made on first
// use by the preparation threads and cached in the layer under one process-wide lock.

#include <cmath>
#include <cstring>

#include "CImageLayerData.h"
#include "CImageResampler.h"
#include "CProcessSlot.h"
#include "CZunMemAllocator.h"
#include "os_lock.h"

namespace zun {

namespace {

os_unfair_lock s_scaledLock = OS_UNFAIR_LOCK_INIT;

// Idle resampler contexts, last in first out; made by the component's start-up (or else
// on first use) and freed at unload.
struct CContextChain {
  CImageResampler* head = nullptr;
  ~CContextChain() {
    if (head) {
      CImageResampler::destroyChain(head);
      poolDelete(head);
      head = nullptr;
    }
  }
};

CProcessSlot<CContextChain> s_chain;

CContextChain& chain() {
  return s_chain.get();
}

// A size or offset far beyond any window (a layer scale near 0) becomes 0.
int32_t toInt(double v) {
  return std::fabs(v) < 1048576.0 ? int32_t(v) : 0;
}

void lockScaled() {
  while (!os_unfair_lock_trylock(&s_scaledLock)) {
  }
}
void unlockScaled() {
  os_unfair_lock_unlock(&s_scaledLock);
}

CImageLayerData* findCopy(const CArray<CImageLayerData*, 8>& copies, double scale) {
  for (CImageLayerData* copy : copies)
    if (copy->scale == scale) return copy;
  return nullptr;
}

}  // namespace

void CImageLayerData::calcScaledGeometry(int32_t& w, int32_t& h, int32_t& outX, int32_t& outY,
                                         double& phaseX, double& phaseY, double& step,
                                         double s) const {
  if (s == scale) {
    w = width;
    h = height;
    outX = x;
    outY = y;
    phaseX = phaseY = 0.0;
    step = 1.0;
    return;
  }
  const double f = s * invScale;
  step = 1.0 / f;
  outX = toInt(std::floor(x * f));
  outY = toInt(std::floor(y * f));
  phaseX = step * outX - x;
  phaseY = step * outY - y;
  const double spanX = width - phaseX, spanY = height - phaseY;
  w = toInt(std::ceil(std::trunc(128.0 * f * spanX) / 128.0));
  h = toInt(std::ceil(std::trunc(128.0 * f * spanY) / 128.0));
  phaseX += 0.5 * step - 0.5;
  phaseY += 0.5 * step - 0.5;
  const double slackX = w - f * spanX, slackY = h - f * spanY;
  const uint32_t ax = alignFlags & 3, ay = (alignFlags >> 2) & 3;
  if (ax == 2) phaseX += slackX * step;
  if (ax == 1) phaseX += 0.5 * slackX * step;
  if (ay == 2) phaseY += slackY * step;
  if (ay == 1) phaseY += 0.5 * slackY * step;
}

void CImageLayerData::makeResamplerChain() {
  s_chain.make();
}

void CImageLayerData::releaseResamplerChain() {
  s_chain.release();
}

bool CImageLayerData::hasResamplerChain() {
  return s_chain.isMade();
}

CImageLayerData* CImageLayerData::getScaled(double s) {
  if (compiled == 1) return this;

  lockScaled();
  if (CImageLayerData* found = findCopy(scaledCopies, s)) {
    unlockScaled();
    return found;
  }
  CImageResampler* context = chain().head;
  if (context) chain().head = context->next;
  unlockScaled();
  if (!context) context = poolNew<CImageResampler>();
  context->next = nullptr;

  CImageLayerData* copy = poolNew<CImageLayerData>();
  copy->colorSlot = colorSlot;
  copy->alignFlags = alignFlags;
  copy->bytesPerPixel = bytesPerPixel;
  copy->scale = s;
  copy->invScale = 1.0 / s;
  copy->extraWidth = copy->extraHeight = 0;
  copy->advance = 0.0;
  copy->compiled = 0;
  const bool fourBytes = bytesPerPixel == 4;
  const uint8_t* raw = pixelData();
  if (s == scale) {
    copy->width = width;
    copy->height = height;
    copy->x = x;
    copy->y = y;
    copy->background =
        background >= 0 ? background : deriveBackground(raw, width, height, fourBytes);
    copy->compile(raw, bytesPerPixel * 8);
  } else {
    int32_t w, h, cx, cy;
    double phaseX, phaseY, step;
    calcScaledGeometry(w, h, cx, cy, phaseX, phaseY, step, s);
    if (w < 0) w = 0;
    if (h < 0) h = 0;
    const size_t bytes = size_t(w) * size_t(h) * size_t(bytesPerPixel);
    uint8_t stackBuffer[64];
    uint8_t* buffer = bytes <= sizeof stackBuffer
                          ? stackBuffer
                          : static_cast<uint8_t*>(CZunMemAllocator::alloc(bytes));
    CResampleParams params;
    params.stepX = params.stepY = -step;
    params.phaseX = phaseX;
    params.phaseY = phaseY;
    params.radius = 3.0;
    if (bytes == 0 || CImageResampler::resample(context, raw, width, height, buffer, w, h,
                                                bytesPerPixel, &params) == 0) {
      std::memset(buffer, 0, bytes);  // an unusable geometry draws as transparent
    }
    copy->width = w;
    copy->height = h;
    copy->x = cx;
    copy->y = cy;
    copy->background = background >= 0 ? background : deriveBackground(buffer, w, h, fourBytes);
    copy->compile(buffer, bytesPerPixel * 8);
    if (buffer != stackBuffer) CZunMemAllocator::free(buffer);
  }

  lockScaled();
  context->next = chain().head;
  chain().head = context;
  if (CImageLayerData* found = findCopy(scaledCopies, s)) {
    unlockScaled();
    poolDelete(copy);
    return found;
  }
  scaledCopies.add(copy);
  unlockScaled();
  return copy;
}

}  // namespace zun
