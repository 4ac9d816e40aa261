// Palette parameter data through the rebuild, and the texts of tones and
// "editable-features". Input: a mode byte, then the data. Even modes: the bytes are
// parameter data applied to a fresh palette; either the whole block is applied (every
// colour ready) or nothing is (every attribute as before), and the rebuild never stays open.
// Odd modes: the bytes are a tone text (its colour must print back to the same colour) and
// the "editable-features" of a colour, which is either accepted or refused with its message.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "CDynamicColorData.h"
#include "PaletteFuzzTree.h"

using namespace zun;

namespace {

std::vector<std::string> attributes(CDynamicPalette* p) {
  std::vector<std::string> out;
  for (auto& entry : p->colors())
    for (const char* name : {"brightness", "contrast", "opacity", "tone"}) {
      const CString text = CString::copyAsNarrow(entry.value->getAttrString(CString(name)));
      out.emplace_back(text.narrowData());
    }
  return out;
}

void params(const uint8_t* data, size_t size) {
  fuzzpalette::Tree tree(nullptr);
  CDynamicPalette* p = tree.palette;
  // A first rebuild, so that every colour starts ready from its defaults.
  CError::free(p->applyParamData(fuzzpalette::resetData()));
  const std::vector<std::string> before = attributes(p);
  CByteBuffer bytes;
  bytes.resize(uint32_t(size));
  if (size) std::memcpy(bytes.data(), data, size);
  for (auto& entry : p->colors()) entry.value->isReady = false;
  CError::free(p->applyParamData(bytes));
  if (p->rebuilding()) std::abort();
  bool allReady = true;
  for (auto& entry : p->colors()) allReady = allReady && entry.value->isReady;
  if (!allReady && attributes(p) != before) std::abort();
}

void texts(const uint8_t* data, size_t size) {
  CString text;
  text.setUTF8(data, int32_t(size));
  const int32_t color = hexTextToColor(text);
  if (color != -1 && hexTextToColor(colorToHexText(color)) != (color & 0xFFFFFF)) std::abort();

  fuzzpalette::Tree tree(nullptr);
  CObject* o = nullptr;
  if (CError* e = tree.palette->addChild(&o, CString("ui:dynamic-color"), CString("Fuzzed"), false))
    std::abort();
  CError* e = o->setAttr(CString("palette"), CString("ui.palette"), false);
  if (!e) e = o->setAttrLiteral(CString("editable-features"), text, false);
  if (!e) e = o->init();
  // No gradient size: a colour that passes its features fails on the size, unregistered.
  if (!e || tree.palette->colors().find(CString("Fuzzed"))) std::abort();
  const CString first = CString::copyAsNarrow(e->lines().at(0));
  const std::string message(first.narrowData());
  CError::free(e);
  if (message != "Gradient size not defined." &&
      message != "Invalid characters in editable-features attribute.")
    std::abort();
  o->destroy();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 1 << 16) return 0;
  fuzzpalette::ensureSetUp();
  if (data[0] % 2 == 0)
    params(data + 1, size - 1);
  else
    texts(data + 1, size - 1);
  return 0;
}
