// Ruler texts from descriptions and parameters: stepping texts, hairline lengths, label
// formats and title lists, then an axis laid out with them from fuzzed ranges, ends and
// flags. Nothing may crash, overread, run without end or grow without bound.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "CError.h"
#include "CNumberFormat.h"
#include "CObject.h"
#include "CRuler.h"
#include "CRulerScale.h"
#include "CStringList.h"
#include "CValueList.h"
#include "CZunMemAllocator.h"
#include "FuzzBytes.h"
#include "SystemTypes.h"

using namespace zun;

namespace {

// The next line of the input (up to a line feed) as text.
CString nextLine(CFuzzBytes& in) {
  size_t n = 0;
  while (n < in.size && in.data[n] != '\n') ++n;
  CString line;
  line.setUTF8(in.data, int32_t(n));
  const size_t used = n < in.size ? n + 1 : n;
  in.data += used;
  in.size -= used;
  return line;
}

double number(CFuzzBytes& in) {
  static const double kSpecial[] = {0.0, 1.0, -1.0, 20.0, 20000.0, -60.0, 6.0, 1e-300, 1e300, 0.5};
  const uint8_t kind = in.byte();
  if (kind < 40) return kSpecial[kind % 10];
  int64_t raw = 0;
  for (int i = 0; i < 4; ++i) raw = (raw << 8) | in.byte();
  return double(int32_t(raw)) / double(1 + in.byte());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CObject* root = [] {
    CError::free(registerSystemTypes());
    return poolNew<CObject>(nullptr);
  }();
  CFuzzBytes in{data, size};
  CRulerScale scale;
  CRuler::parseStepping(nextLine(in), scale.steppings);
  CArray<int32_t, 4> lengths;
  if (CRuler::parseHairlineLengths(nextLine(in), lengths) && lengths.count() != 4) std::abort();
  CString format = nextLine(in);
  if (!CNumberFormat::isValid(format)) format = CString("%g");
  scale.labelFormat = format;

  CObject* list = nullptr;
  CError::free(root->addChild(&list, CString("ui:value-list-manual"), CString("titles"), false));
  if (list) {
    CError::free(list->init());
    CStringList titles;
    nextLine(in).split(titles, '|', false, true);
    while (titles.count() > 64) titles.removeAt(titles.count() - 1);  // a description's size
    CError::free(static_cast<CValueList*>(list)->setValues(titles));
    scale.titles.init(root, CString("titles"), CString(), nullptr, CString());
  }

  scale.minValue = number(in);
  scale.maxValue = number(in);
  scale.scalePower = in.byte() & 1 ? number(in) : 1.0;
  const double pixels = double(in.byte()) * (1 + (in.byte() & 3));
  const bool vertical = in.byte() & 1;
  scale.maxPos = vertical ? 0.0 : pixels - 1.0;
  scale.minPos = vertical ? pixels - 1.0 : 0.0;
  scale.visibleFrom = number(in);
  scale.visibleTo = number(in);
  const uint8_t flags = in.byte();
  scale.isLog = flags & 1;
  scale.isWaveform = (flags >> 1) & 1;
  scale.isLabelsLinear = (flags >> 2) & 1;
  scale.isHideOverlappingLabels = (flags >> 3) & 1;
  if (!((flags >> 4) & 1)) scale.titles.unlistenAll();
  scale.lineCount = (flags >> 5) & 1 ? in.small() : 0;
  scale.labelSize = double(in.byte()) / 8.0;
  scale.minLabelPitch = 1.6 * scale.labelSize;
  scale.visualScale = 1 + (in.byte() & 1);
  scale.rebuild(vertical);
  scale.rebuild(vertical);  // a second layout replaces the first
  // A bounded layout: the candidates of each pass and the line-count passes are capped.
  if (scale.labels.count() > 5 * 4096 + 16) std::abort();
  for (const CRulerLabel* l : scale.labels) (void)l->text.length();
  for (int i = 0; i < 8; ++i) (void)scale.getPosition(number(in), i & 1, i & 2);
  if (list) list->destroy();
  return 0;
}
