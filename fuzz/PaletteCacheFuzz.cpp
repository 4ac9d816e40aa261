// Cache item bytes through the palette's cache loading and a rebuild: a fresh palette
// takes the bytes as its start-up cache (before its colours register, as at start-up),
// then its colours register and the scheme is rebuilt from their defaults. Whatever the
// bytes, loading must not crash or overread, a damaged cache must be dropped whole, every
// colour must end up with its own shape of record, and the rebuild must not stay open.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "CClassInfo.h"
#include "CDynamicColor.h"
#include "CDynamicColorData.h"
#include "CDynamicPalette.h"
#include "CNotifyServer.h"
#include "CStreamFields.h"
#include "CWriteSeqBuffer.h"
#include "PaletteFuzzTree.h"

using namespace zun;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  CByteBuffer bytes;
  bytes.resize(uint32_t(size));
  if (size) std::memcpy(bytes.data(), data, size);
  fuzzpalette::Tree tree(&bytes);
  CDynamicPalette* p = tree.palette;
  for (const fuzzpalette::Shape& s : fuzzpalette::kShapes) {
    auto* n = p->colorData().find(CString(s.name.c_str()));
    if (!n || n->value->rampCount() != s.gradient || (n->value->hoverRamp != nullptr) != s.hover)
      std::abort();
  }
  if (CError* e = p->applyParamData(fuzzpalette::resetData())) std::abort();
  if (p->rebuilding()) std::abort();
  for (const fuzzpalette::Shape& s : fuzzpalette::kShapes) {
    CColorRamp* r = p->getColor(CString(s.name.c_str()), 0.5);
    if (!r || !r->shades) std::abort();
  }
  return 0;
}
