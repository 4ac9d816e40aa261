#include "CRulerScale.h"

#include "CMap.h"

#include <cmath>
#include <cstdlib>

#include "CNumberFormat.h"
#include "CParamBridge.h"
#include "CUIParam.h"
#include "CValueList.h"

namespace zun {

namespace {

constexpr double kEps = 2.2204461e-16;
constexpr double kNoZero = -1e20;
// A stepped pass stops after this many candidates: a step that is tiny against the
// range (or lost in rounding) would otherwise never reach the minimum, and each accepted
// label is checked against all earlier ones. Ticks stand more than 2 px apart, so this
// covers an axis of several thousand pixels.
constexpr int32_t kMaxCandidates = 4096;
// Labels of the line-count mode beyond this many are never wanted (no axis has room for
// them), and equal labels are merged pairwise, so the bound also bounds that work.
constexpr int32_t kMaxLineCount = kMaxCandidates;

bool equalWithin(double a, double b) {
  return std::fabs(a - b) <= (std::fabs(a) + std::fabs(b)) * kEps;
}

bool isNonZero(double d) {
  return std::fabs(d) > kEps * std::fabs(d);
}

// Nearest integer, halves away from zero.
double roundAway(double v) {
  return std::round(v);
}

// The fixed grid of a logarithmic axis: 1000000 down to 10000 in steps of 10000, then
// 9000 .. 1000, 900 .. 100, 90 .. 10 and 9 .. 2 (135 values, never 1).
struct CLogGrid {
  double values[135];
  int32_t count = 0;
  CLogGrid() {
    for (int32_t k = 100; k >= 1; --k) values[count++] = k * 10000.0;
    for (double d = 1000.0; d > 0.9; d *= 0.1)
      for (int32_t k = 9; k >= 1; --k)
        if (k * d > 1.5) values[count++] = k * d;
  }
};

const CLogGrid& logGrid() {
  static const CLogGrid grid;
  return grid;
}

}  // namespace

// --- Mapping ------------------------------------------------------------------------------

double CRulerScale::normalized(double value, bool withCurve) const {
  double t = 0.0;
  if (isLog) {
    if (minValue > 0.0 && maxValue > 0.0) t = std::log(value / minValue) / std::log(maxValue / minValue);
  } else if (isNonZero(maxValue - minValue)) {
    t = (value - minValue) / (maxValue - minValue);
  }
  return withCurve ? curved(t) : t;
}

double CRulerScale::curved(double t) const {
  if (std::fabs(scalePower - 1.0) > std::fabs(scalePower) * kEps + kEps)
    return t >= 0.0 ? std::pow(t, scalePower) : 0.0;
  return t;
}

double CRulerScale::getPosition(double value, bool isInverted, bool isAbsolute) const {
  double t = normalized(value, true);
  if (isInverted) t = 1.0 - t;
  const double s = axisLength();
  const double base = isAbsolute ? maxPos + std::fmin(0.0, s) : 0.0;
  return minPos > maxPos ? base + s * (1.0 - t) : base - s * t;
}

double CRulerScale::axisLength() const {
  return (minPos - maxPos) * (isWaveform ? 0.5 : 1.0);
}

double CRulerScale::offsetOf(double t) const {
  const double s = axisLength();
  return maxPos < minPos ? (1.0 - t) * s : -t * s;
}

bool CRulerScale::isRangeValid() const {
  if (isLog) return minValue > 0.0 && maxValue > 0.0;
  return isNonZero(maxValue - minValue);
}

double CRulerScale::minOffset() const {
  return offsetOf(curved(0.0));
}

double CRulerScale::maxOffset() const {
  return offsetOf(curved(isRangeValid() ? 1.0 : 0.0));
}

double CRulerScale::zeroOffset() const {
  if (std::fmin(minValue, maxValue) <= 0.0 && 0.0 <= std::fmax(minValue, maxValue))
    return offsetOf(normalized(0.0, true));
  return kNoZero;
}

// --- Texts --------------------------------------------------------------------------------

CValueList* CRulerScale::resolvedTitles() {
  return titles.owner() ? titles.resolve() : nullptr;
}

CString CRulerScale::getLabelText(double value) {
  if (CValueList* list = resolvedTitles())
    return formatLabel(isLog, labelFormat, list, value, minValue, maxValue);
  if (scaleParam) {
    const double d = scaleParam->normalizedToDisplay(0, normalized(value, false));
    return formatLabel(isLog, labelFormat, nullptr, d, 0.0, 1.0);
  }
  return formatLabel(isLog, labelFormat, nullptr, value, minValue, maxValue);
}

CString CRulerScale::formatLabel(bool isLog, const CString& format, CValueList* list, double value,
                                 double min, double max) {
  if (list) {
    const int32_t n = list->titles().count();
    double t = isNonZero(max - min) ? (value - min) / (max - min) : 0.0;
    if (!(t >= 0.0)) t = 0.0;  // also a NaN
    if (t > 1.0) t = 1.0;
    const int32_t index = int32_t(roundAway((n - 1) * t));
    if (index >= 0 && index < n && list->titles()[index]) return *list->titles()[index];
    return CString();
  }
  bool isKilo = false;
  if (isLog && value > 999.9) {
    value *= 0.001;
    isKilo = true;
  }
  CString text = CNumberFormat::print(
      CNumberFormat::isValid(format) ? format : CString("%g"), value, 64);
  if (text == CString("-0")) text = CString("0");
  if (isKilo) text.appendChar('k');
  return text;
}

// --- Rebuild ------------------------------------------------------------------------------

void CRulerScale::clearResults() {
  CPtrList<CRulerLabel>::deleteRange(labels.data(), labels.count(), 0);
  labels.clear();
  for (auto& layer : tickLayers) layer.clear();
  labelValues.clear();
}

void CRulerScale::addLabel(double position, const CString& text) {
  CRulerLabel* label = poolNew<CRulerLabel>();
  label->position = position;
  label->text = text;
  labels.add(label);
}

void CRulerScale::addValueLabel(double position, double value) {
  labelValues.add(value);
  addLabel(position, getLabelText(value));
}

void CRulerScale::rebuild(bool isVertical) {
  clearResults();
  span = minPos - maxPos;
  lowPos = span > 0.0 ? maxPos : minPos;
  if (isWaveform) span *= 0.5;
  if (minValue == 0.0 && maxValue == 0.0) return;
  if (span == 0.0) {
    addLabel(maxPos, getLabelText(maxValue));
    return;
  }
  if (lineCount >= 2) {
    addEvenLabels(true, 0.0, 1.0 / (lineCount - 1));
    return;
  }
  if (isLabelsLinear) {
    addTitleLabels();
    return;
  }
  addEdgeLabels();
  if (steppings.isEmpty()) return;
  const double range = maxValue - minValue;
  for (CRulerStepping& s : steppings)
    for (int32_t k = 0; k < 3; ++k)
      if (s.isPercent[k]) s.step[k] = s.percent[k] * range;

  const double minDist = visualScale * minLabelPitch;
  const double maxOff = maxOffset();
  int32_t chosen = steppings.count() - 1;
  for (int32_t i = 0; i < steppings.count(); ++i) {
    const double v = maxValue - steppings[i].step[1];
    if (std::fabs(offsetOf(normalized(v, true)) - maxOff) > minDist) {
      chosen = i;
      break;
    }
  }
  const int32_t firstIndex = labels.count();
  addSteppedTicks(true, false, isVertical, chosen);
  addSteppedTicks(false, false, isVertical, chosen);
  addSteppedTicks(false, true, isVertical, chosen);
  if (!labelFormat.matchMask("*.*") || labelFormat.matchMask("*.0f")) mergeEqualLabels(firstIndex);
  if (isWaveform) {
    const int32_t last = labels.count();
    for (int32_t i = firstIndex; i < last; ++i) {
      const CString text = labels[i]->text;  // labels may move while growing
      addLabel(minPos - labels[i]->position + maxPos, text);
    }
  }
}

void CRulerScale::addEdgeLabels() {
  CArray<CRulerTick, 4>& layer = tickLayers[isLog ? 1 : 3];
  layer.add(CRulerTick{maxPos, 0});
  addValueLabel(maxPos, maxValue);
  if (isWaveform) {
    layer.add(CRulerTick{minPos, 0});
    addValueLabel(minPos, maxValue);
  }
  layer.add(CRulerTick{maxPos + span, 0});
  addValueLabel(maxPos + span, minValue);
  if (isLog) return;
  const double zero = zeroOffset();
  if (zero == kNoZero) return;
  tickLayers[3].add(CRulerTick{lowPos + zero, 0});
  const double apart = 0.5 * labelSize * visualScale;
  if (std::fabs(zero - minOffset()) > apart && std::fabs(zero - maxOffset()) > apart)
    addValueLabel(lowPos + zero, 0.0);
  if (isWaveform) tickLayers[3].add(CRulerTick{minPos - (lowPos + zero) + maxPos, 0});
}

void CRulerScale::addSteppedTicks(bool isCoarse, bool isFine, bool isVertical,
                                  int32_t steppingIndex) {
  const CRulerStepping& stepping = steppings[steppingIndex];
  double step = stepping.step[isCoarse ? 2 : isFine ? 0 : 1];
  if (maxValue < minValue) step = -step;
  const int32_t layerKey = isLog ? 1 : isCoarse ? 2 : isFine ? 0 : 1;
  CArray<CRulerTick, 4>& layer = tickLayers[layerKey];
  const double lo = std::fmin(minValue, maxValue), hi = std::fmax(minValue, maxValue);
  const double minOff = minOffset(), maxOff = maxOffset(), zeroOff = zeroOffset();
  const double minD = visualScale * labelSize;
  double prevTick = 2.0 * span, prevLabel = 2.0 * span;

  auto take = [&](double v) {
    if (equalWithin(v, minValue) || equalWithin(v, maxValue) || v == 0.0 || v < lo || v > hi)
      return;
    const double offset = offsetOf(normalized(v, true));
    const double at = lowPos + offset;
    bool tickOk = std::fabs(prevTick - offset) > 2.0 && std::fabs(offset - zeroOff) > 3.0 &&
                  std::fabs(offset - minOff) > 3.0 && std::fabs(offset - maxOff) > 3.0;
    if (tickOk && isHideOverlappingLabels && !isCoarse)
      for (const CRulerTick& t : tickLayers[2])
        if (std::fabs(t.position + 1.0 - at) < 2.0) tickOk = false;
    if (tickOk && isVertical && at > span + maxPos) tickOk = false;
    if (tickOk) {
      layer.add(CRulerTick{at, uint8_t(isFine ? 1 : 0)});
      if (isWaveform) layer.add(CRulerTick{minPos - at + maxPos, uint8_t(isFine ? 1 : 0)});
      prevTick = offset;
    }
    if (isFine) return;
    bool labelOk = std::fabs(prevLabel - offset) > minD && std::fabs(minOff - offset) > minD &&
                   std::fabs(maxOff - offset) > minD && std::fabs(zeroOff - offset) > minD;
    if (labelOk && isHideOverlappingLabels && !isCoarse)
      for (const CRulerLabel* l : labels)
        if (std::fabs(l->position - at) < minD) labelOk = false;
    if (labelOk) {
      addValueLabel(at, v);
      prevLabel = offset;
    }
  };

  // "Beyond" follows the direction from the maximum to the minimum.
  const bool descending = maxValue >= minValue;
  auto beyondMax = [&](double v) { return descending ? v > maxValue : v < maxValue; };
  auto beyondMin = [&](double v) { return descending ? v < minValue : v > minValue; };

  if (isLog) {
    const CLogGrid& grid = logGrid();
    bool prevAbove = false;
    for (int32_t i = 0; i < grid.count; ++i) {
      const double v = grid.values[i];
      const bool above = beyondMax(v);
      const bool dropped = !above && prevAbove &&
                           std::fabs(offsetOf(normalized(v, true)) - maxOff) <= minD;
      prevAbove = above;
      if (!above && !dropped) take(v);
    }
    return;
  }
  if (!(std::fabs(step) > 0.0) || !std::isfinite(step)) return;
  const double q = roundAway(maxValue / step);
  double v = (q + 2.0) * step;
  for (int32_t n = 0; n < kMaxCandidates; ++n, v -= step) {
    if (!std::isfinite(v)) return;
    if (beyondMax(v)) continue;
    if (equalWithin(v, minValue) || beyondMin(v)) return;
    take(v);
  }
}

void CRulerScale::mergeEqualLabels(int32_t firstIndex) {
  CPtrList<CRulerLabel> merged;
  for (int32_t i = 0; i < firstIndex && i < labels.count(); ++i) {
    merged.add(labels[i]);
    labels[i] = nullptr;
  }
  // Each label links to the next one of the same text, so every text's labels are visited
  // once however many there are (a scan of the rest per label grows with the square).
  const int32_t n = labels.count();
  CArray<int32_t> nextSame;
  nextSame.setCount(n);
  {
    CMap<CString, int32_t> lastOf;
    for (int32_t i = n - 1; i >= firstIndex; --i) {
      nextSame[i] = -1;
      if (!labels[i] || labels[i]->text.isEmpty()) continue;
      bool inserted = false;
      auto* node = lastOf.findOrInsert(labels[i]->text, &inserted);
      if (!inserted) nextSame[i] = node->value;
      node->value = i;
    }
  }
  for (int32_t i = firstIndex; i < n; ++i) {
    if (!labels[i] || labels[i]->text.isEmpty()) continue;
    const CString text = labels[i]->text;
    bool isEdge = false;
    for (int32_t e = 0; e < merged.count() && e < firstIndex; ++e)
      if (merged[e]->text == text) isEdge = true;
    if (isEdge) continue;
    const CString narrow = CString::copyAsNarrow(text);
    bool ok = false;
    double parsed = CString::parseDouble(narrow.narrowData(), &ok);
    if (!ok) parsed = -999.0;
    int32_t best = i;
    double bestDistance = 999.0;
    for (int32_t j = i; j >= 0; j = nextSame[j]) {
      if (j >= labelValues.count()) continue;
      const double d = std::fabs(labelValues[j] - parsed);
      if (d < bestDistance) {
        bestDistance = d;
        best = j;
      }
    }
    CRulerLabel* copy = poolNew<CRulerLabel>();
    copy->position = labels[best]->position;
    copy->text = text;
    merged.add(copy);
    for (int32_t j = i; j >= 0; j = nextSame[j]) labels[j]->text = CString();
  }
  CPtrList<CRulerLabel>::deleteRange(labels.data(), labels.count(), 0);
  labels.clear();
  for (CRulerLabel* l : merged) labels.add(l);
  merged.clear();
}

void CRulerScale::addEvenLabels(bool isFirstPass, double startT, double stepT) {
  if (lineCount > kMaxLineCount || !(stepT > 0.0)) return;
  for (int32_t pass = 0; pass < kMaxLineCountPasses; ++pass) {
    if (startT < 1.0001) {
      CPtrList<CRulerLabel> passLabels;
      int32_t candidates = 0;
      for (double t = startT; t < 1.0001; t += stepT) {
        if (++candidates > kMaxCandidates) return;
        const double position = (1.0 - t) * span + maxPos;
        if (position < visibleFrom - 0.1 || position > visibleTo + 0.1) continue;
        CString text;
        if (lineCountParam && lineCountParam->bridge())
          text = lineCountParam->bridge()->getNormalizedValueText(
              lineCountParam->getElementSize() == 2 ? 1 : 0, 0, t);
        CRulerLabel* label = poolNew<CRulerLabel>();
        label->position = position;
        label->text = text;
        passLabels.add(label);
        if (labels.count() + passLabels.count() > lineCount) return;  // passLabels frees them
      }
      CArray<CRulerTick, 4>& layer = tickLayers[isFirstPass ? 1 : 0];
      for (CRulerLabel* l : passLabels) {
        layer.add(CRulerTick{l->position, 0});
        labels.add(l);
      }
      passLabels.clear();
    }
    if (labels.count() >= lineCount) return;
    if (isFirstPass) {
      startT = stepT * 0.5;
    } else {
      startT *= 0.5;
      stepT *= 0.5;
    }
    isFirstPass = false;
  }
}

void CRulerScale::addTitleLabels() {
  CValueList* list = resolvedTitles();
  if (!list) return;
  const int32_t n = list->titles().count();
  if (n <= 0) return;
  if (n == 1) {
    addLabel(maxPos + span * 0.5, getLabelText(minValue));
    return;
  }
  const double d = visualScale * labelSize;
  double previous = 0.0;
  for (int32_t i = 0; i < n; ++i) {
    const double t = double(i) / double(n - 1);
    const double position = maxPos + span * t;
    const double value = minValue + (maxValue - minValue) * t;
    if (i != 0 && i != n - 1 && isHideOverlappingLabels &&
        (std::fabs(position - previous) < d || std::fabs(span * t) < d ||
         std::fabs(span - span * t) < d))
      continue;
    addLabel(position, getLabelText(value));
    previous = position;
  }
}

}  // namespace zun
