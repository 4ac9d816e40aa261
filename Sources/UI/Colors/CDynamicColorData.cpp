#include "CDynamicColorData.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "CStreamFields.h"
#include "CWriteSeqBuffer.h"
#include "CZunMemAllocator.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/UI/CDynamicColor";

CError* colorDataLocated(CError* e, int line) {
  return CError::make(e, CString(kPath), line, CString::empty(), CString::empty());
}

void toneBytes(int32_t tone, int32_t rgb[3]) {
  rgb[0] = (tone >> 16) & 0xFF;
  rgb[1] = (tone >> 8) & 0xFF;
  rgb[2] = tone & 0xFF;
}

int32_t blend(int32_t start, int32_t end, double u) {
  return int32_t(CColor::roundHalfAway(double(end - start) * u + double(start)));
}

CError* readColorI32(CInputStream& in, int32_t& value) {
  uint32_t u = 0;
  if (CError* e = CStreamFields::readU32(in, u)) return e;
  value = int32_t(u);
  return nullptr;
}

// A ramp read from the stream into a new ramp {opacity 1, no table, version 0}.
CError* readRamp(CInputStream& in, CColorRamp*& out) {
  out = poolNew<CColorRamp>();
  if (CError* e = CColor::readColorData(*out, in)) {
    poolDelete(out);
    out = nullptr;
    return e;
  }
  return nullptr;
}

}  // namespace

bool colorValuesEqual(double a, double b) {
  return std::fabs(a - b) <= (std::fabs(a) + std::fabs(b)) * 2.2204461e-16;
}

int32_t hexTextToColor(const CString& text) {
  return (CString("$") + text).toInt(-1);
}

CString colorToHexText(int32_t color) {
  if (color == -1) return CString();
  char text[8];
  std::snprintf(text, sizeof text, "%02x%02x%02x", unsigned(color >> 16) & 0xFF,
                unsigned(color >> 8) & 0xFF, unsigned(color) & 0xFF);
  return CString(text);
}

CDynamicColorData::CDynamicColorData(int32_t gradientCount, bool hasHover) {
  for (int32_t i = 0; i < gradientCount; ++i) ramps.add(poolNew<CColorRamp>());
  if (hasHover) hoverRamp = poolNew<CColorRamp>();
}

CDynamicColorData::~CDynamicColorData() {
  poolDelete(hoverRamp);
}

uint32_t CDynamicColorData::storedBytes(int32_t rampCount, bool hasHover) {
  return 4 * 8 + 4 * 4 + uint32_t(rampCount) * CColor::kStoredRampBytes + 1 +
         (hasHover ? CColor::kStoredRampBytes : 0);
}

bool CDynamicColorData::compute(int32_t newTone, int32_t newTone2, int32_t newTone3,
                                double newBrightness, double newContrast, double newOpacity,
                                double newHoverBrightness) {
  if (colorValuesEqual(newBrightness, brightness) && colorValuesEqual(newContrast, contrast) &&
      colorValuesEqual(newHoverBrightness, hoverBrightness) &&
      colorValuesEqual(newOpacity, opacity) && newTone == tone && newTone2 == tone2 &&
      newTone3 == tone3)
    return false;
  brightness = newBrightness;
  contrast = newContrast;
  hoverBrightness = newHoverBrightness;
  opacity = newOpacity;
  tone = newTone;
  tone2 = newTone2;
  tone3 = newTone3;
  int32_t c1[3], c2[3], c3[3];
  toneBytes(tone, c1);
  toneBytes(tone2, c2);
  toneBytes(tone3, c3);
  const int32_t n = ramps.count();
  if (n >= 2) {
    const double step = 1.0 / double(n - 1);
    for (int32_t i = 0; i < n; ++i) {
      const double t = double(i) * step;
      const int32_t* start = c1;
      const int32_t* end = c2;
      double u = t;
      if (tone3 != -1) {
        if (t < 0.5) {
          u = 2.0 * t;
        } else {
          start = c2;
          end = c3;
          u = 2.0 * (t - 0.5);
        }
      }
      CColor::buildShadeRamp(*ramps[i], blend(start[0], end[0], u), blend(start[1], end[1], u),
                             blend(start[2], end[2], u), contrast, opacity, brightness);
    }
  } else if (n == 1) {
    CColor::buildShadeRamp(*ramps[0], c1[0], c1[1], c1[2], contrast, opacity, brightness);
  }
  if (hoverRamp)
    CColor::buildShadeRamp(*hoverRamp, c1[0], c1[1], c1[2], contrast, opacity,
                           brightness + hoverBrightness);
  return true;
}

bool CDynamicColorData::matchesInputs() const {
  CDynamicColorData fresh(ramps.count(), hoverRamp != nullptr);
  fresh.compute(tone, tone2, tone3, brightness, contrast, opacity, hoverBrightness);
  CWriteSeqBuffer mine, made;
  CError* e = write(mine);
  if (!e) e = fresh.write(made);
  if (e) {
    CError::free(e);
    return false;
  }
  CByteBuffer a, b;
  mine.copyTo(a);
  made.copyTo(b);
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size()) == 0;
}

CColorRamp* CDynamicColorData::gradientRamp(double t) const {
  const int32_t n = ramps.count();
  if (n < 1) return nullptr;
  const double index = CColor::roundHalfAway(double(n - 1) * t);
  // Written so that a position that is not a number fails the test too.
  if (!(index >= 0.0 && index <= double(n - 1))) return ramps[0];
  return ramps[int32_t(index)];
}

CError* CDynamicColorData::read(CInputStream& in) {
  double values[4];
  for (double& v : values)
    if (CError* e = CStreamFields::readF64(in, v)) return colorDataLocated(e, __LINE__);
  int32_t tones[3];
  for (int32_t& t : tones)
    if (CError* e = readColorI32(in, t)) return colorDataLocated(e, __LINE__);
  int32_t count = 0;
  if (CError* e = readColorI32(in, count)) return colorDataLocated(e, __LINE__);
  const int64_t left = CStreamFields::remaining(in);
  if (count < 0 || (left >= 0 && int64_t(count) * CColor::kStoredRampBytes + 1 > left))
    return CError::make(nullptr, CString(kPath), __LINE__, CString::empty(),
                        CString("@zunstr_CDynamicColorData_read_BadRampCount Invalid ramp "
                                "count %1."),
                        CString::fromInt(count));
  CPtrList<CColorRamp> read;
  CColorRamp* hover = nullptr;
  for (int32_t i = 0; i < count; ++i) {
    CColorRamp* ramp = nullptr;
    if (CError* e = readRamp(in, ramp)) return colorDataLocated(e, __LINE__);
    read.add(ramp);
  }
  uint8_t flag = 0;
  if (CError* e = CStreamFields::readU8(in, flag)) return colorDataLocated(e, __LINE__);
  if (flag)
    if (CError* e = readRamp(in, hover)) return colorDataLocated(e, __LINE__);

  // The whole record is here: take it over.
  brightness = values[0];
  contrast = values[1];
  hoverBrightness = values[2];
  opacity = values[3];
  tone = tones[0];
  tone2 = tones[1];
  tone3 = tones[2];
  CPtrList<CColorRamp>::deleteRange(ramps.data(), ramps.count(), 0);
  ramps.clear();
  for (CColorRamp* r : read) ramps.add(r);
  read.clear();
  poolDelete(hoverRamp);
  hoverRamp = hover;
  return nullptr;
}

CError* CDynamicColorData::write(COutputStream& out) const {
  for (double v : {brightness, contrast, hoverBrightness, opacity})
    if (CError* e = CStreamFields::writeF64(out, v)) return colorDataLocated(e, __LINE__);
  for (int32_t v : {tone, tone2, tone3, ramps.count()})
    if (CError* e = CStreamFields::writeU32(out, uint32_t(v))) return colorDataLocated(e, __LINE__);
  for (const CColorRamp* r : ramps)
    if (CError* e = CColor::writeColorData(*r, out)) return colorDataLocated(e, __LINE__);
  if (CError* e = CStreamFields::writeU8(out, hoverRamp ? 1 : 0))
    return colorDataLocated(e, __LINE__);
  if (hoverRamp)
    if (CError* e = CColor::writeColorData(*hoverRamp, out)) return colorDataLocated(e, __LINE__);
  return nullptr;
}

}  // namespace zun
