#pragma once

// The computed record of one dynamic colour: one 256-shade ramp per gradient position and,
// for hoverable colours, a hover ramp, with the seven inputs of the last computation.
// Owned by the palette, which keeps it in its start-up cache in the stream form below.

#include <cstdint>

#include "CArray.h"
#include "CColor.h"
#include "CError.h"
#include "CStream.h"

namespace zun {

class CDynamicColorData {
public:
  CDynamicColorData(int32_t gradientCount, bool hasHover);
  ~CDynamicColorData();
  CDynamicColorData(const CDynamicColorData&) = delete;
  CDynamicColorData& operator=(const CDynamicColorData&) = delete;

  // Rebuilds every ramp from the inputs; false (and nothing touched) when all seven equal
  // the stored ones.
  bool compute(int32_t tone, int32_t tone2, int32_t tone3, double brightness, double contrast,
               double opacity, double hoverBrightness);

  // Stream form: f64 brightness, contrast, hover brightness, opacity; i32 tone, tone2, tone3;
  // i32 ramp count and the ramps (776 bytes each); u8 hover flag and the hover ramp. A
  // record is read whole before it replaces anything: on a fault this record is unchanged,
  // and a ramp count the stream cannot hold is refused before anything is allocated.
  CError* read(CInputStream& in);
  CError* write(COutputStream& out) const;

  // Whether the ramps are those the stored inputs make: a cache can be damaged in ways its
  // checksums do not see, and its records must never be drawn then.
  bool matchesInputs() const;

  // Bytes a record of n ramps takes in the stream (825 + 776 (n - 1) without hover ramp).
  static uint32_t storedBytes(int32_t rampCount, bool hasHover);

  int32_t rampCount() const { return ramps.count(); }
  // Ramp of gradient position t (0..1): index (N - 1) t rounded half away from zero; an
  // index outside the ramps, or a t that is not a number, gives ramp 0. Null without ramps.
  CColorRamp* gradientRamp(double t) const;

  double brightness = -1.0;
  double contrast = -1.0;
  double hoverBrightness = 0.0;
  double opacity = -1.0;
  int32_t tone = -1;
  int32_t tone2 = -1;
  int32_t tone3 = -1;
  CPtrList<CColorRamp> ramps;
  CColorRamp* hoverRamp = nullptr;
};

// "rrggbb" (any case) to 0xRRGGBB; empty or unparsable text gives -1.
int32_t hexTextToColor(const CString& text);
// Six lower-case hexadecimal digits; the empty text for -1.
CString colorToHexText(int32_t color);
// The change test of the colour inputs: equal within 2.2204461e-16 of their magnitudes.
bool colorValuesEqual(double a, double b);

}  // namespace zun
