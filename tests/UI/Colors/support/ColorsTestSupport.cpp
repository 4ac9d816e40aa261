#include "ColorsTestSupport.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>

#include "CAppData.h"
#include "CAudioParamDef.h"
#include "CMemoryReader.h"
#include "CNotifyServer.h"
#include "CResourceReader.h"
#include "support/ViewTestSupport.h"
#include "CStreamFields.h"
#include "CWriteSeqBuffer.h"
#include "CZunMemAllocator.h"
#include "ColorTypeRows.h"
#include "ScratchFolder.h"
#include "TestTree.h"
#include "TestTypes.h"
#include "UIParamTypeRows.h"

extern const zun::CEmbeddedResource g_zunUIColorsTestResources[];

namespace zun::test {

namespace {

// Every fresh set of stores gets a folder of its own, kept until exit.
auto* g_scratch = new std::vector<std::unique_ptr<CScratchFolder>>;

void removeScratch() {
  g_scratch->clear();
}

const CCreatorEntry kTypes[] = {
    {"ctest:view", &TestRootView::create, &CViewBasePlacement::registerHandlers},
    {"ctest:window", &CObject::create, &CObject::registerHandlers},
    {nullptr, nullptr, nullptr},
};

// The environment of every colour test: the loop environment, this program's
// resources and types.
void ensureEnvironment() {
  static const bool done = [] {
    ensureViewTypes();
    registerTypes({&uiParamTypeRows, &colorTypeRows});
    ensureLoopEnvironment();
    CEmbeddedResources::index(g_zunUIColorsTestResources);
    CError::free(CTypeRegistry::registerCreators(kTypes));
    std::atexit(removeScratch);
    return true;
  }();
  (void)done;
}

}  // namespace

int LogCapture::count(const std::string& part) const {
  int n = 0;
  for (const std::string& l : lines)
    if (l.find(part) != std::string::npos) ++n;
  return n;
}

std::string message(CError* e) {
  std::string text = e && e->lines().count() ? str(e->lines().at(0)) : std::string();
  CError::free(e);
  return text;
}

void ensureColorTestTypes() {
  ensureEnvironment();
}

void freshStores() {
  ensureEnvironment();
  CAppData::teardown();
  const CScratchFolder& folder = *g_scratch->emplace_back(std::make_unique<CScratchFolder>("zuncolors"));
  if (folder.made()) ::setenv("ZUN_USER_LIBRARY_DIR", (folder.path() + "/Library").c_str(), 1);
  CAppData::startup(CString("Tembrik"), CString("Audio Plug-Ins"), CString("Surgewinder"));
}

CByteBuffer bufferOf(const std::vector<uint8_t>& v) {
  CByteBuffer b;
  b.resize(uint32_t(v.size()));
  if (!v.empty()) std::memcpy(b.data(), v.data(), v.size());
  return b;
}

void writeLocalItem(const char* name, const std::vector<uint8_t>& bytes) {
  CAppData::local()->write(CString(name), bufferOf(bytes), nullptr, kAppDataRaw);
}

std::vector<uint8_t> readLocalItem(const char* name) {
  CByteBuffer out;
  CAppData::local()->read(CString(name), out, kAppDataRaw, false);
  return bytesOf(out);
}

std::vector<uint8_t> paramData(const std::vector<ParamRecord>& records, uint32_t version) {
  CWriteSeqBuffer out;
  CError::free(CStreamFields::writeU32(out, version));
  for (const ParamRecord& r : records) {
    CError::free(out.writeString(CString(r.name.c_str())));
    for (double v : {r.brightness, r.contrast, r.opacity})
      CError::free(CStreamFields::writeF64(out, v));
    for (int32_t v : {r.tone, r.tone2, r.tone3})
      CError::free(CStreamFields::writeU32(out, uint32_t(v)));
  }
  CError::free(out.writeString(CString()));
  CByteBuffer b;
  out.copyTo(b);
  return bytesOf(b);
}

CError* tryMake(CObject*& out, CObject* parent, const char* type, const char* name,
                const std::vector<std::pair<const char*, std::string>>& attrs) {
  ensureEnvironment();
  return buildChild(out, parent, type, name, attrPairs(attrs), madeWay());
}

CObject* TestRootView::create() {
  return poolNew<TestRootView>();
}

// --- Editors ----------------------------------------------------------------------------

ColorEditor::ColorEditor(const char* description, bool recordedPalette) {
  ensureEnvironment();
  in = std::make_unique<LoopInstance>();
  // The colour scheme's registry, which captures the global palette parameter for undo.
  CObject* registry = nullptr;
  EXPECT_EQ(message(tryMake(registry, in->root, "audio:param-registry", "uicolor",
                            {{"param-collector", "param-collector"},
                             {"param-undo", "interface"},
                             {"id", "uicolor"},
                             {"hierarchy", "plugin.modMain.uicolor-params"},
                             {"def-name-remap", "plugin=audio"},
                             {"is-global-param-storable", "true"}})),
            "");
  // The palette parameter as the product binds it: its definition and the local item.
  auto* def = dynamic_cast<CAudioParamDef*>(
      CObject::sharedObject()->findObject(CString("audio.modMain.uicolor-params.palette")));
  EXPECT_NE(def, nullptr);
  const CAudioParamInfo* info = def ? &def->info() : nullptr;
  if (info && recordedPalette) {
    CWriteSeqBuffer out;
    CError::free(info->save(out));
    CByteBuffer b;
    out.copyTo(b);
    CMemoryReader reader(b.data(), int32_t(b.size()));
    EXPECT_EQ(message(loadParamInfo(&recordedInfo, reader)), "");
    if (recordedInfo) {
      recordedInfo->persistent = true;
      info = recordedInfo;
    }
  }
  if (info) in->collector->acquireParam(CString(kPaletteParam))->setDef(info, nullptr, nullptr);
  in->collector->addSharedParam(CString(kPaletteParam), CAppData::local(),
                                CString("uicolor-palette"));
  in->collector->bindParams();
  EXPECT_EQ(in->poll(), "");
  ui = in->client->getParent();
  CObject* data = nullptr;
  CError::free(tryMake(data, ui, "ui:window-shared-data", "window-shared-data", {}));
  windows = dynamic_cast<CWindowSharedData*>(data);
  loadError = message(ui->loadXMLData(CString(description), false));
  EXPECT_EQ(in->poll(), "");
}

ColorEditor::~ColorEditor() {
  for (Tree& t : extra) destroyEditor(t);
  in.reset();
  poolDelete(recordedInfo);
}

void ColorEditor::closeFirst() {
  in->editorRoot->destroy();
  in->editorRoot = poolNew<CObject>(poolNew<CNotifyServer>());
  ui = nullptr;
}

ColorEditor::Tree ColorEditor::addEditor(const char* description) {
  const LoopInstance::EditorTree joined = in->joinEditor();
  Tree t{joined.root, joined.ui, joined.client, joined.connector};
  CObject* o = nullptr;
  EXPECT_EQ(message(tryMake(o, t.ui, "ui:window-shared-data", "window-shared-data", {})), "");
  EXPECT_EQ(message(t.ui->loadXMLData(CString(description), false)), "");
  extra.push_back(t);
  EXPECT_EQ(poll(), "");
  return t;
}

void ColorEditor::destroyEditor(Tree& tree) {
  if (tree.root) tree.root->destroy();
  tree.root = nullptr;
}

std::string ColorEditor::poll() {
  std::string first;
  for (int round = 0; round < 3; ++round) {
    std::string e = in->poll();
    if (first.empty()) first = e;
    for (Tree& t : extra) {
      if (!t.root) continue;
      std::string x = message(t.connector->onTimer());
      if (first.empty()) first = x;
    }
  }
  return first;
}

CDynamicPalette* ColorEditor::palette(CObject* where) const {
  CObject* base = where ? where : ui;
  return base ? dynamic_cast<CDynamicPalette*>(base->findChild(CString("palette"))) : nullptr;
}

CDynamicColor* ColorEditor::color(const char* name, CObject* where) const {
  CDynamicPalette* p = palette(where);
  if (!p) return nullptr;
  auto* n = p->colors().find(CString(name));
  return n ? n->value : nullptr;
}

CStyle* ColorEditor::style() const {
  return dynamic_cast<CStyle*>(ui->findChild(CString("style")));
}

std::vector<int32_t> rampVersions(CDynamicPalette* palette) {
  std::vector<int32_t> out;
  for (auto& entry : palette->colorData()) {
    for (const CColorRamp* r : entry.value->ramps) out.push_back(r->version);
    if (entry.value->hoverRamp) out.push_back(entry.value->hoverRamp->version);
  }
  return out;
}

std::string top(const CColorRamp* ramp) {
  if (!ramp || !ramp->shades) return "none";
  const CPixel32& p = ramp->shades[255];
  return std::to_string(p.red) + "," + std::to_string(p.green) + "," + std::to_string(p.blue);
}

}  // namespace zun::test
