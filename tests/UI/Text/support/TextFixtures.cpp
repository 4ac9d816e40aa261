#include "support/TextFixtures.h"

#include <cstdio>

#include "CClassInfo.h"
#include "CImageSetObject.h"
#include "CMemoryReader.h"
#include "CNotifyServer.h"
#include "support/ImageSetFixtures.h"
#include "ObjectTypeRows.h"
#include "ResourceObjectTypeRows.h"
#include "TestTypes.h"

namespace zun::textfixtures {

using fixtures::FixtureFont;
using fixtures::FixtureImage;
using fixtures::FixtureLayer;
using fixtures::FixtureSet;

namespace {

FixtureLayer layer(int16_t w, int16_t h, int16_t extraW, int16_t extraH, double advance) {
  FixtureLayer l;
  l.record.scale = 2.0;
  l.record.width = w;
  l.record.height = h;
  l.record.extraWidth = extraW;
  l.record.extraHeight = extraH;
  l.record.advance = advance;
  l.record.bytesPerPixel = 1;
  l.record.pixels.assign(size_t(w) * size_t(h), 0xFF);
  return l;
}

FixtureFont fontBytes(double advance) {
  FixtureFont f;
  f.ascent = 10;
  f.descent = 3;
  f.height = 13;
  for (uint32_t c = 32; c <= 255; ++c) {
    if (c > 126 && c < 160) continue;
    FixtureImage glyph;
    glyph.index = c;
    glyph.layers = {layer(8, 12, 0, 0, c == 'w' && advance == 16 ? 17 : advance)};
    f.set.images.push_back(glyph);
  }
  return f;
}

template <typename T>
T* readBytes(const std::vector<uint8_t>& bytes) {
  T* object = poolNew<T>();
  CMemoryReader reader(bytes.data(), int32_t(bytes.size()));
  if (CError* e = object->read(reader)) {
    std::fprintf(stderr, "fixture read failed: %s\n", utf8(CError::getText(e)).c_str());
    CError::free(e);
  }
  return object;
}

CObject* addChild(CObject* parent, const char* tag, const char* name) {
  CObject* child = nullptr;
  if (CError* e = parent->addChild(&child, CString(tag), CString(name), false)) {
    std::fprintf(stderr, "fixture object failed: %s\n", utf8(CError::getText(e)).c_str());
    CError::free(e);
  }
  return child;
}

std::string number(double v) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%g", v);
  return buffer;
}

}  // namespace

std::string utf8(const CString& s) {
  const CByteBuffer bytes = s.toUTF8();
  return std::string(reinterpret_cast<const char*>(bytes.data()));
}

CString text(const char* s) {
  CString out;
  out.setUTF8(s);
  return out;
}

CTextWorld::CTextWorld(bool allFaces) {
  test::registerTypes({&objectTypeRows, &resourceObjectTypeRows});
  shared = poolNew<CObject>(poolNew<CNotifyServer>());
  CObject::setSharedObject(shared);

  FixtureSet button;
  button.ranges = {{"HR", 1, 1}, {"ListArrow", 2, 2}, {"DynListArrow", 3, 3}, {"Color", 4, 4}};
  const FixtureLayer layers[] = {layer(8, 8, 0, 0, 0), layer(40, 4, 0, 0, 0),
                                 layer(16, 36, 2, 4, 0), layer(14, 10, 0, 0, 0),
                                 layer(20, 20, 0, 0, 0)};
  for (uint32_t i = 0; i < 5; ++i) {
    FixtureImage image;
    image.index = i;
    image.layers = {layers[i]};
    button.images.push_back(image);
  }
  CObject* is = addChild(shared, "core:object", "is");
  auto* set = dynamic_cast<CImageSetObject*>(addChild(is, "imageset", "button"));
  if (set) set->imageSet = readBytes<CImageSet>(button.bytes());

  CObject* fonts = addChild(shared, "core:object", "font");
  font = dynamic_cast<CFontObject*>(addChild(fonts, "font", "base"));
  if (!font) return;
  font->faces.setCapacity(0);
  const double advances[CFontObject::kFaceCount] = {20, 22, 18, 16, 12};
  for (int32_t face = 0; face < CFontObject::kFaceCount; ++face) {
    const bool wanted = allFaces || face == CFontObject::kRegular;
    font->faces.add(wanted ? readBytes<CFont>(fontBytes(advances[face]).bytes()) : nullptr);
  }
}

CTextWorld::~CTextWorld() {
  shared->destroy();
  CObject::setSharedObject(nullptr);
}

void CRecordingOwner::updateRegions() {
  calls.push_back("regions");
}

void CRecordingOwner::invalidateRect(double x, double y, double width, double height) {
  calls.push_back("rect " + number(x) + " " + number(y) + " " + number(width) + " " +
                  number(height));
}

void CRecordingOwner::invalidate() {
  calls.push_back("invalidate");
}

void CRecordingOwner::requestLayoutUpdate() {
  calls.push_back("layout");
}

namespace {
CColorRamp* solidRamp(uint8_t grey) {
  CColorRamp* ramp = poolNew<CColorRamp>();
  ramp->ensureShades();
  for (int32_t i = 0; i < 256; ++i) ramp->shades[i] = {grey, grey, grey, 255};
  return ramp;
}
}  // namespace

CRecordingCaptionOwner::CRecordingCaptionOwner() {
  for (int32_t i = 0; i < 4; ++i) table[i] = solidRamp(uint8_t(40 + 50 * i));
  action = solidRamp(250);
}

CRecordingCaptionOwner::~CRecordingCaptionOwner() {
  for (CColorRamp* ramp : table) poolDelete(ramp);
  poolDelete(action);
  for (CImageDrawItem* item : prepared) poolDelete(item);
}

const CColorRamp* CRecordingCaptionOwner::getTableColor(int32_t index) {
  return index >= 0 && index < 4 ? table[index] : table[0];
}

const CColorRamp* CRecordingCaptionOwner::getPaletteColor(const CString& name) {
  if (!hasPalette) return nullptr;
  return name == CString("Action") ? action : table[0];
}

CImageDrawItem* CRecordingCaptionOwner::prepareImageLayer(CImageLayerData* layer,
                                                          const CColorRamp* colour,
                                                          double opacity) {
  CImageDrawItem* item = poolNew<CImageDrawItem>();
  CImageDrawItem::init(*item, layer->getScaled(scale), colour, false, opacity);
  item->ramp = colour;
  layers.push_back(layer);
  prepared.push_back(item);
  return item;
}

}  // namespace zun::textfixtures
