#include "CDynamicPalette.h"

#include <ctime>
#include <cstdio>

#include "CAppData.h"
#include "CDynamicColor.h"
#include "CDynamicColorData.h"
#include "CLog.h"
#include "CMemoryReader.h"
#include "CStreamFields.h"
#include "CUIParam.h"
#include "CValueList.h"
#include "CWriteSeqBuffer.h"
#include "CXMLData.h"
#include "ClockNsec.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/UI/CDynamicPalette";
// Smallest cache record: an empty name and a record without ramps.
constexpr uint32_t kMinCacheRecord = 4 + 4 * 8 + 4 * 4 + 1;

CError* located(CError* e, int line, const CString& context) {
  return CError::make(e, CString(kPath), line, context, CString::empty());
}

std::string narrow(const CString& s) {
  return std::string(CString::copyAsNarrow(s).narrowData());
}

std::string firstLine(CError* e) {
  std::string text = e && e->lines().count() ? narrow(e->lines().at(0)) : std::string();
  CError::free(e);
  return text;
}

CError* readI32(CInputStream& in, int32_t& value) {
  uint32_t u = 0;
  if (CError* e = CStreamFields::readU32(in, u)) return e;
  value = int32_t(u);
  return nullptr;
}

// One record of the parameter data.
struct CParamRecord {
  double brightness, contrast, opacity;
  int32_t tone, tone2, tone3;
};

// Parses a version-1 block whole into names and records.
CError* parseParamData(CInputStream& in, CStringList& names, CArray<CParamRecord>& records) {
  for (;;) {
    CString name;
    if (CError* e = in.readString(name)) return e;
    if (name.isEmpty()) return nullptr;
    CParamRecord r{};
    for (double* v : {&r.brightness, &r.contrast, &r.opacity})
      if (CError* e = CStreamFields::readF64(in, *v)) return e;
    for (int32_t* v : {&r.tone, &r.tone2, &r.tone3})
      if (CError* e = readI32(in, *v)) return e;
    names.add(name);
    records.add(r);
  }
}

}  // namespace

CDynamicPalette::CDynamicPalette() = default;

CDynamicPalette::~CDynamicPalette() {
  for (auto& entry : dataByName) poolDelete(entry.value);
}

CObject* CDynamicPalette::create() {
  return poolNew<CDynamicPalette>();
}

void CDynamicPalette::logLine(const char* line) {
  const CString& full = getFullName();
  if (full.isEmpty()) {
    CConsole::print(line, true);
    return;
  }
  CConsole::printLine("%s // %s", line, narrow(full).c_str());
}

void CDynamicPalette::logTime(int stage, uint64_t since) {
  const uint64_t now = clock_gettime_nsec_np(CLOCK_UPTIME_RAW);
  char line[CConsole::kLineBytes];
  std::snprintf(line, sizeof line, "Dynamic palette init time %d: %.4f s @ %.4f s", stage,
                double(now - since) * 1e-9, double(now - CXMLData::startTime()) * 1e-9);
  logLine(line);
}

CError* CDynamicPalette::init() {
  if (CError* e = CObject::init()) return located(e, __LINE__, getFullName());
  const uint64_t start = clock_gettime_nsec_np(CLOCK_UPTIME_RAW);
  isChanged = false;
  isRebuilding = false;
  if (CError* e = loadCache()) return located(e, __LINE__, getFullName());
  paramIndex = registerUIParam(CString(".ui-param-palette"), true);
  logTime(1, start);
  CColor::buildShadeRamp(defaultRamp, 69, 69, 69, 0.5, 1.0, 0.0);
  return nullptr;
}

CError* CDynamicPalette::initChilds() {
  if (CError* e = CObject::initChilds()) return located(e, __LINE__, getFullName());
  const uint64_t start = clock_gettime_nsec_np(CLOCK_UPTIME_RAW);
  if (CError* e = rebuild()) return located(e, __LINE__, getFullName());
  if (CError* e = buildColorList()) return located(e, __LINE__, getFullName());
  logTime(2, start);
  return nullptr;
}

void CDynamicPalette::detach() {
  saveCache();
  CObject::detach();
}

// --- Colours ------------------------------------------------------------------------------

void CDynamicPalette::retire(CDynamicColorData* record) {
  if (record) m_retired.add(record);
}

CDynamicColorData* CDynamicPalette::findOrAddColorData(const CString& name, int32_t gradientCount,
                                                       bool hasHover) {
  auto* entry = dataByName.findOrInsert(name);
  CDynamicColorData* record = entry->value;
  if (!record || record->rampCount() != gradientCount ||
      (record->hoverRamp != nullptr) != hasHover) {
    retire(record);
    entry->value = poolNew<CDynamicColorData>(gradientCount, hasHover);
  }
  return entry->value;
}

void CDynamicPalette::registerColor(CDynamicColor* colour, const CString& name,
                                    const CString& hoverName) {
  colorsByName.findOrInsert(name)->value = colour;
  if (!hoverName.isEmpty()) colorsByHoverName.findOrInsert(hoverName)->value = colour;
}

CColorRamp* CDynamicPalette::getColor(const CString& name, double t) {
  CColorRamp* ramp = nullptr;
  bool found = false;
  if (auto* n = colorsByName.find(name)) {
    found = true;
    ramp = n->value->getGradientColor(t);
  } else if (auto* h = colorsByHoverName.find(name)) {
    found = true;
    ramp = h->value->getGradientColorAlt(t);
  }
  if (!found) {
    char line[CConsole::kLineBytes];
    std::snprintf(line, sizeof line, "Color not found: '%s'", narrow(name).c_str());
    logLine(line);
  }
  if (!ramp) return &defaultRamp;
  if (!ramp->shades) {
    // Never computed and not cached: an opaque grey until the first rebuild.
    ramp->ensureShades();
    for (int i = 0; i < 256; ++i) ramp->shades[i] = CPixel32{64, 64, 64, 255};
  }
  return ramp;
}

CError* CDynamicPalette::onColorChanged() {
  isChanged = true;
  if (isRebuilding || getPhase() < 4) return nullptr;
  if (CError* e = applyColorParams()) return located(e, __LINE__, getFullName());
  if (CError* e = sendEvent(CString("dynamic-palette-updated"), false))
    return located(e, __LINE__, getFullName());
  return nullptr;
}

// --- Parameter ----------------------------------------------------------------------------

CError* CDynamicPalette::onUIParamUpdate(const CUIParamUpdate& update) {
  if (getPhase() < 4) return nullptr;
  if (update.index == paramIndex)
    if (CError* e = rebuild()) return located(e, __LINE__, getFullName());
  if (CError* e = sendEvent(CString("palette-updated-from-param"), false))
    return located(e, __LINE__, getFullName());
  return nullptr;
}

CError* CDynamicPalette::rebuild() {
  CUIParam* param = registeredParam(paramIndex);
  if (!isAllActive() || !param) return nullptr;
  CByteBuffer data;
  if (!param->getRawValue(0, 0, data) || data.size() < 1) return nullptr;
  if (CError* e = applyParamData(data)) return located(e, __LINE__, getFullName());
  return nullptr;
}

CError* CDynamicPalette::applyParamData(const CByteBuffer& data) {
  // The whole block is read before any colour changes: a block cut short applies nothing.
  CMemoryReader in(data.data(), int32_t(data.size()));
  uint32_t version = 0;
  CStringList names;
  CArray<CParamRecord> records;
  CError* fault = CStreamFields::readU32(in, version);
  if (!fault && version == kParamVersion) fault = parseParamData(in, names, records);
  if (fault) {
    const std::string why = firstLine(fault);
    char line[CConsole::kLineBytes];
    std::snprintf(line, sizeof line, "Palette parameter data not applied: %s", why.c_str());
    logLine(line);
    return nullptr;
  }

  struct Rebuilding {
    bool& flag;
    explicit Rebuilding(bool& f) : flag(f) { flag = true; }
    ~Rebuilding() { flag = false; }
  } rebuilding(isRebuilding);

  for (auto& entry : colorsByName) {
    entry.value->isReady = false;
    entry.value->isInPaletteParam = false;
  }
  for (int32_t i = 0; i < names.count(); ++i) {
    auto* n = colorsByName.find(names.at(i));
    if (!n) continue;
    CDynamicColor* c = n->value;
    const CParamRecord& r = records[i];
    c->isInPaletteParam = true;
    CError* e = nullptr;
    if (!e && c->isBrightnessEditable)
      e = c->setAttrDouble(CString("brightness"), r.brightness, true);
    if (!e && c->isContrastEditable) e = c->setAttrDouble(CString("contrast"), r.contrast, true);
    if (!e && c->isOpacityEditable) e = c->setAttrDouble(CString("opacity"), r.opacity, true);
    if (!e && c->isToneEditable) e = c->setAttr(CString("tone"), colorToHexText(r.tone), true);
    if (e) return located(e, __LINE__, getFullName());
  }
  for (auto& entry : colorsByName) {
    CDynamicColor* c = entry.value;
    if (!c->isInPaletteParam && c->hasStoredFeatures()) {
      CDynamicColor* from = nullptr;
      if (!c->copyDefaultFrom.isEmpty())
        if (auto* s = colorsByName.find(c->copyDefaultFrom)) from = s->value;
      CError* e = nullptr;
      if (!e && c->isBrightnessEditable)
        e = c->setAttrDouble(CString("brightness"),
                             from ? from->getAttrDouble("brightness") : c->defaultBrightness, true);
      if (!e && c->isContrastEditable)
        e = c->setAttrDouble(CString("contrast"),
                             from ? from->getAttrDouble("contrast") : c->defaultContrast, true);
      if (!e && c->isOpacityEditable)
        e = c->setAttrDouble(CString("opacity"),
                             from ? from->getAttrDouble("opacity") : c->defaultOpacity, true);
      if (!e && c->isToneEditable)
        e = c->setAttr(CString("tone"),
                       from ? CString(from->getAttrString("tone")) : colorToHexText(c->defaultTone),
                       true);
      if (e) return located(e, __LINE__, getFullName());
    }
    c->isReady = true;
    if (CError* e = c->recompute()) return located(e, __LINE__, getFullName());
  }
  isRebuilding = false;
  if (CError* e = sendEvent(CString("dynamic-palette-updated"), false))
    return located(e, __LINE__, getFullName());
  return nullptr;
}

CError* CDynamicPalette::writeColorParams(COutputStream& out) {
  if (CError* e = CStreamFields::writeU32(out, kParamVersion))
    return located(e, __LINE__, getFullName());
  for (auto& entry : colorsByName) {
    CDynamicColor* c = entry.value;
    if (!c->hasStoredFeatures()) continue;
    CError* e = out.writeString(entry.key);
    if (!e) e = CStreamFields::writeF64(out, c->getAttrDouble("brightness"));
    if (!e) e = CStreamFields::writeF64(out, c->getAttrDouble("contrast"));
    if (!e) e = CStreamFields::writeF64(out, c->getAttrDouble("opacity"));
    if (!e) e = CStreamFields::writeU32(out, uint32_t(hexTextToColor(c->getAttrString("tone"))));
    if (!e) e = CStreamFields::writeU32(out, uint32_t(hexTextToColor(c->getAttrString("tone2"))));
    if (!e) e = CStreamFields::writeU32(out, uint32_t(hexTextToColor(c->getAttrString("tone3"))));
    if (e) return located(e, __LINE__, getFullName());
  }
  if (CError* e = out.writeString(CString())) return located(e, __LINE__, getFullName());
  return nullptr;
}

CError* CDynamicPalette::applyColorParams() {
  CUIParam* param = registeredParam(paramIndex);
  if (!isAllActive() || !param) return nullptr;
  CByteBuffer current;
  if (!param->getRawValue(0, 0, current) || current.size() < 1) return nullptr;
  CWriteSeqBuffer out;
  if (CError* e = writeColorParams(out)) return located(e, __LINE__, getFullName());
  CByteBuffer bytes;
  out.copyTo(bytes);
  param->beginChange(true, CUIParam::kNoMerge, nullptr, false);
  param->setRawValue(0, 0, bytes);
  param->endChange(false);
  return nullptr;
}

// --- Colour list ----------------------------------------------------------------------------

CError* CDynamicPalette::buildColorList() {
  CValueList* list = nullptr;
  if (CError* e = findObjectByAttr<CValueList>(&list, CString("color-list"), true))
    return located(e, __LINE__, getFullName());
  CStringList items;
  for (CObject* child : getChildren()) {
    if (auto* c = dynamic_cast<CDynamicColor*>(child)) {
      if (!c->hasStoredFeatures()) continue;
      items.add(CString("[IMG=is.button#Color:") + c->colorName + CString("] ") +
                child->getAttrString("title") + CString(";") + c->colorName);
    } else if (child->getTypeTag() == CString("core:object")) {
      const CString& title = child->getAttrString("title");
      if (title.isEmpty()) continue;
      items.add(CValueList::setTitleAvailable(CString("[IMG=is.button#Color:Invisible] [B]") +
                                                  title +
                                                  CString("[/B][IMG=is.button#IconCMD:Invisible]"),
                                              false));
    }
  }
  if (CError* e = list->setValues(items)) return located(e, __LINE__, getFullName());
  return nullptr;
}

// --- Cache ----------------------------------------------------------------------------------

CError* CDynamicPalette::loadCache() {
  CAppData* store = CAppData::local();
  if (!store) return nullptr;
  CByteBuffer bytes;
  store->read(CString(kCacheItem), bytes, kAppDataRaw, false);
  return loadCacheData(bytes);
}

CError* CDynamicPalette::loadCacheData(const CByteBuffer& bytes) {
  if (bytes.size() == 0) return nullptr;
  CMemoryReader in(bytes.data(), int32_t(bytes.size()));
  uint32_t version = 0;
  CError* fault = CStreamFields::readU32(in, version);
  if (!fault && version != kCacheVersion) return nullptr;
  // Everything is read into records of this load first; a fault drops them all.
  CMap<CString, CDynamicColorData*> loaded;
  uint32_t count = 0;
  if (!fault) fault = CStreamFields::readU32(in, count);
  if (!fault && uint64_t(count) * kMinCacheRecord > uint64_t(CStreamFields::remaining(in)))
    fault = CError::make(nullptr, CString(kPath), __LINE__, getFullName(),
                         CString("@zunstr_CDynamicPalette_loadCache_BadCount Invalid record "
                                 "count %1."),
                         CString::fromInt64(count));
  for (uint32_t i = 0; !fault && i < count; ++i) {
    CString name;
    fault = in.readString(name);
    if (fault) break;
    auto* record = poolNew<CDynamicColorData>(0, false);
    fault = record->read(in);
    if (!fault && !record->matchesInputs())
      fault = CError::make(nullptr, CString(kPath), __LINE__, getFullName(),
                           CString("@zunstr_CDynamicPalette_loadCache_Mismatch The ramps of "
                                   "'%1' do not match its settings."),
                           name);
    if (fault) {
      poolDelete(record);
      break;
    }
    auto* entry = loaded.findOrInsert(name);
    poolDelete(entry->value);
    entry->value = record;
  }
  if (fault) {
    for (auto& entry : loaded) poolDelete(entry.value);
    const std::string why = firstLine(fault);
    char line[CConsole::kLineBytes];
    std::snprintf(line, sizeof line, "Palette cache damaged and dropped: %s", why.c_str());
    logLine(line);
    // Written again, whole, at detach.
    isChanged = true;
    return nullptr;
  }
  for (auto& entry : loaded) {
    auto* target = dataByName.findOrInsert(entry.key);
    retire(target->value);
    target->value = entry.value;
  }
  return nullptr;
}

void CDynamicPalette::writeCache(COutputStream& out) {
  CError* e = CStreamFields::writeU32(out, kCacheVersion);
  if (!e) e = CStreamFields::writeU32(out, uint32_t(dataByName.count()));
  for (auto& entry : dataByName) {
    if (!e) e = out.writeString(entry.key);
    if (!e) e = entry.value->write(out);
    if (e) {
      CError::log(e);
      CError::free(e);
      e = nullptr;
    }
  }
  if (e) {
    CError::log(e);
    CError::free(e);
  }
}

void CDynamicPalette::saveCache() {
  if (!isChanged) return;
  isChanged = false;
  CAppData* store = CAppData::local();
  if (!store) return;
  CWriteSeqBuffer out;
  writeCache(out);
  CByteBuffer bytes;
  out.copyTo(bytes);
  store->write(CString(kCacheItem), bytes, this, kAppDataRaw);
}

}  // namespace zun
