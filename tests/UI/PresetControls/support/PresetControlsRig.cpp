#include "support/PresetControlsRig.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>

#include "CAppData.h"
#include "CFileDialog.h"
#include "CNotifyServer.h"
#include "CRunLoop.h"
#include "CWriteSeqBuffer.h"
#include "CZunMemAllocator.h"
#include "NSPanel.h"
#include "support/ControlsTestSupport.h"
#include "support/LoopInstance.h"
#include "palette/PaletteSupport.h"
#include "support/ViewTestSupport.h"

namespace zun::test {

namespace {

NSPanelStandInAnswer g_answer;

NSPanelStandInAnswer scripted(const NSPanelStandInRequest&) {
  return g_answer;
}

}  // namespace

void PresetControlsRig::answerDialog(const std::string& path) {
  g_answer = NSPanelStandInAnswer{!path.empty(), path.empty() ? std::vector<std::string>{}
                                                              : std::vector<std::string>{path}};
}

int PresetControlsRig::turns() {
  int n = 0;
  for (; n < 20 && CRunLoop::current()->pendingCount() > 0; ++n) CRunLoop::current()->runPending();
  return n;
}

std::vector<uint8_t> PresetControlsRig::listBytes(
    const std::vector<std::pair<std::string, std::vector<std::string>>>& banks) {
  CAudioPresetBankList list;
  for (const auto& [name, presets] : banks) {
    auto* bank = poolNew<CAudioPresetBank>();
    bank->name = CString(name.c_str());
    for (const auto& p : presets) {
      CAudioPreset* preset = bank->addPreset();
      preset->name = CString(p.c_str());
      preset->values.findOrInsert(CString("gain"))->value.resize(1);
    }
    list.banks.add(bank);
  }
  CWriteSeqBuffer out;
  CError::free(list.save(out));
  CByteBuffer bytes;
  out.copyTo(bytes);
  return std::vector<uint8_t>(bytes.data(), bytes.data() + bytes.size());
}

void PresetControlsRig::writeListBytes(const char* item, const std::vector<uint8_t>& payload) {
  CByteBuffer b;
  b.resize(uint32_t(payload.size()));
  if (!payload.empty()) std::memcpy(b.data(), payload.data(), payload.size());
  if (!CAppData::local()->write(CString(item), b, nullptr, kBankListTag)) ADD_FAILURE() << "item not written";
}

void PresetControlsRig::writeList(const char* item,
                                  const std::vector<std::pair<std::string, std::vector<std::string>>>& banks) {
  writeListBytes(item, listBytes(banks));
}

PresetControlsRig::~PresetControlsRig() {
  NSSavePanel::s_backend = nullptr;
  root->destroy();
  root = poolNew<CObject>(poolNew<CNotifyServer>());  // the base destroys it again
  turns();
  SetMainEventLoop(nullptr);
}

PresetControlsRig::PresetControlsRig() {
  // Objects initialised without a shared object turn read-only, and descriptions find
  // their converters there; picture fixtures leave none behind: the product's comes back.
  ensureLoopEnvironment();
  SetMainEventLoop(CRunLoop::current());
  freshStores();
  if (!scratch.made()) ADD_FAILURE() << "no scratch folder";
  folder = scratch.slashed();
  if (!CFileDialog::global()) CFileDialog::startup();
  NSSavePanel::s_backend = &scripted;
  answerDialog("");
  addPalette(ui, {"Panel", "Button"});
  main = dynamic_cast<CView*>(
      build(ui, "ui:view", "main", {{"is-root-view", "true"}, {"width", "200"}, {"height", "100"}}));
  forget();
}

CObject* PresetControlsRig::build(CObject* parent, const char* type, const char* name, CPairs attrs,
                                  const std::function<void(CObject*)>& before, std::string* error) {
  CChildWay way = madeWay();
  way.phaseOnSuccess = false;
  way.beforeChilds = before;
  return makeChild(parent, type, name, attrs, error, way);
}

std::string PresetControlsRig::event(CObject* o, const char* name, CPairs data) {
  CAttrMap map;
  for (const auto& [k, v] : data) map.findOrInsert(CString(k))->value.setFromString(CString(v.c_str()));
  return takeMessage(o->runEvent(CString(name), map));
}

void PresetControlsRig::undoHistory(uint32_t position, const std::vector<std::string>& labels) {
  Bytes b;
  b.str("update-undo-history").u32(position).u32(uint32_t(labels.size()));
  for (const auto& l : labels) b.str(l);
  run(b);
}

void PresetControlsRig::registry(uint32_t listenId, bool factory, const std::vector<std::string>& names,
                                 uint32_t program) {
  Bytes b;
  b.str("update-registry").u32(listenId).u32(factory ? 1 : 0).str("reg").u32(program).u32(uint32_t(names.size()));
  for (const auto& n : names) b.str(n);
  run(b);
}

std::string PresetControlsRig::answerPreset(uint32_t listenId, uint32_t tag, const CAudioPreset& preset) {
  CByteBuffer bytes;
  Bytes b;
  b.str("registry-data").u32(listenId).u32(tag).u32(7);
  CWriteSeqBuffer out;
  CError::free(preset.save(out));
  out.copyTo(bytes);
  b.raw(bytes);
  return takeMessage(deliver(b));
}

std::vector<std::vector<uint32_t>> PresetControlsRig::words(const char* name, size_t count) const {
  std::vector<std::vector<uint32_t>> out;
  for (const auto& fields : sent(name)) {
    Fields f(fields);
    std::vector<uint32_t> w;
    for (size_t i = 0; i < count; ++i) w.push_back(f.u32());
    out.push_back(w);
  }
  return out;
}

std::vector<std::string> PresetControlsRig::undoTitles() const {
  std::vector<std::string> out;
  for (const auto& fields : sent("create-undo-data")) {
    Fields f(fields);
    f.u32();
    out.push_back(f.str());
  }
  return out;
}

}  // namespace zun::test
