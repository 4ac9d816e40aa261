#include "support/PresetRig.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>

#include "CAppData.h"
#include "CAudioParamStorage.h"
#include "CClassInfo.h"
#include "CClassRegistration.h"
#include "CFileDialog.h"
#include "NSPanel.h"
#include "CRunLoop.h"
#include "CTextView.h"
#include "CTextWrapper.h"
#include "CWriteSeqBuffer.h"
#include "CZunMemAllocator.h"
#include "TestTree.h"
#include "palette/PaletteSupport.h"
#include "support/ViewTestSupport.h"

namespace zun::test {

namespace {

const char* const kErrorEvents[] = {"error-bank-load", "error-bank-save", "error-preset-load",
                                    "error-preset-save", "error-preset-type"};
const char* const kErrorMessages[] = {"Unsupported file or file read error.", "File write error.",
                                      "Unsupported file or file read error.", "File write error.",
                                      "Unsupported preset type."};

// "ptest:error-recorder": notes each error command a window runs.
class ErrorRecorder : public CObject {
public:
  static CObject* create() { return poolNew<ErrorRecorder>(); }
  template <int I>
  void note(CAttrMap& data) {
    PresetRig::errorsRun().push_back(kErrorEvents[I]);
    CAttrMap::CNode* message = data.find(CString("title-message"));
    PresetRig::errorMessages().push_back(message ? str(message->value.getString()) : std::string());
  }
  static void registerHandlers(CClassInfo* info) {
    CObject::registerHandlers(info);
    CClassRegistration<ErrorRecorder, kUnlocatedPath, CRegErrors::kPassed> r(info);
    r.dataHandler<&ErrorRecorder::note<0>>(kErrorEvents[0]);
    r.dataHandler<&ErrorRecorder::note<1>>(kErrorEvents[1]);
    r.dataHandler<&ErrorRecorder::note<2>>(kErrorEvents[2]);
    r.dataHandler<&ErrorRecorder::note<3>>(kErrorEvents[3]);
    r.dataHandler<&ErrorRecorder::note<4>>(kErrorEvents[4]);
  }
};

const CCreatorEntry kTypes[] = {
    {"ptest:error-recorder", &ErrorRecorder::create, &ErrorRecorder::registerHandlers},
    {nullptr, nullptr, nullptr},
};

// Children of the rigs: empty texts leave attributes unset; before runs ahead of the
// children's initialisation.
CChildWay rigWay(const std::function<void(CObject*)>& before) {
  CChildWay way = madeWay();
  way.skipEmpty = true;
  way.beforeChilds = before;
  return way;
}

CObject* child(CObject* parent, const char* type, const char* name, const CAttrPairs& attrs = {},
               const std::function<void(CObject*)>& before = {}) {
  return makeChild(parent, type, name, attrs, nullptr, rigWay(before));
}

template <typename F>
std::vector<uint8_t> written(F write) {
  CWriteSeqBuffer out;
  if (CError* e = write(out)) {
    ADD_FAILURE() << str(e->lines().at(0));
    CError::free(e);
  }
  CByteBuffer b;
  out.copyTo(b);
  return bytesOf(b);
}

CAttrPairs listAttrs(const std::string& manager, const std::string& source, const char* maxLength,
                     const char* renameEvent) {
  return {{"text-source", source},
          {"text-source-single-value", "-1"},
          {"dynamic-list-parent-id", "-1"},
          {"selected-paragraph", "-1"},
          {"is-paragraph-selectable", "true"},
          {"font-name", "shared::font.base"},
          {"text-color", "/Text"},
          {"paragraph-select-color", "/Sel"},
          {"paragraph-hover-color", "/Sel"},
          {"text-alignment", "left"},
          {"inner-border", "l3 r3"},
          {"no-items-title", "(none)"},
          {"active-paragraph-prefix", "> "},
          {"max-paragraph-length", maxLength},
          {"editbox-can-rename-event", renameEvent},
          {"editbox-can-rename-target", manager}};
}

NSPanelStandInAnswer g_dialogAnswer;
NSPanelStandInAnswer scriptedDialog(const NSPanelStandInRequest&) {
  return g_dialogAnswer;
}

}  // namespace

void PresetRig::answerDialog(const std::string& path) {
  g_dialogAnswer = NSPanelStandInAnswer{!path.empty(), path.empty() ? std::vector<std::string>{}
                                                                    : std::vector<std::string>{path}};
}

int PresetRig::turns() {
  int n = 0;
  for (; n < 20 && CRunLoop::current()->pendingCount() > 0; ++n) CRunLoop::current()->runPending();
  return n;
}

CAudioPreset makePreset(const std::string& name, std::vector<std::pair<std::string, uint8_t>> values) {
  CAudioPreset p;
  p.name = CString(name.c_str());
  for (const auto& [key, byte] : values) {
    CByteBuffer& b = p.values.findOrInsert(CString(key.c_str()))->value;
    b.resize(1);
    b.data()[0] = byte;
  }
  return p;
}

CAudioPreset midSidePreset(const std::string& name) {
  CAudioPreset p = makePreset(name);
  CWriteSeqBuffer out;
  CError::free(out.writeString(CString("value")));
  const CAudioParamFormat format{1, kParamDataFloat, false, false};
  CAudioParamStorage storage;
  storage.reset(format);
  std::vector<double> values{1, 1};
  CAudioParamChange c;
  c.group = 0;
  c.count = 2;
  c.truncate = 1;
  c.setFormat(format);
  c.values = values.data();
  storage.applyChange(c);
  CError::free(storage.save(out, 0));
  out.copyTo(p.values.findOrInsert(CString("ms-pairs"))->value);
  return p;
}

std::vector<uint8_t> itemFileBytes(const std::vector<uint8_t>& payload) {
  CByteBuffer b;
  b.resize(uint32_t(payload.size()));
  if (!payload.empty()) std::memcpy(b.data(), payload.data(), payload.size());
  return written([&](COutputStream& out) { return out.writeCompressedData(b, kBankListTag); });
}

void fillBank(CAudioPresetBank& bank, const std::string& name, const std::vector<std::string>& names) {
  bank.name = CString(name.c_str());
  bank.setCount(0);
  for (const auto& n : names) *bank.addPreset() = makePreset(n, {{"gain", 1}});
}

std::vector<uint8_t> bankListPayload(
    const std::vector<std::pair<std::string, std::vector<std::string>>>& banks) {
  CAudioPresetBankList list;
  for (const auto& [name, presets] : banks) {
    auto* b = poolNew<CAudioPresetBank>();
    fillBank(*b, name, presets);
    list.banks.add(b);
  }
  return written([&](COutputStream& out) { return list.save(out); });
}

std::vector<uint8_t> bytesOfBank(const CAudioPresetBank& bank) {
  return written([&](COutputStream& out) { return bank.save(out); });
}

std::vector<uint8_t> bytesOfPreset(const CAudioPreset& preset) {
  return written([&](COutputStream& out) { return preset.save(out); });
}

std::vector<std::string>& PresetRig::errorsRun() {
  static std::vector<std::string> seen;
  return seen;
}

std::vector<std::string>& PresetRig::errorMessages() {
  static std::vector<std::string> seen;
  return seen;
}

PresetRig::PresetRig() {
  preparePresetEditor(ui);
  computeDefaultColors(addPalette(ui, {"Panel", "Text", "Sel", "Button"}));
  loadEditorTemplates(root);
  CObject* data = nullptr;
  CError::free(ui->addChild(&data, CString("ui:window-shared-data"), CString("window-shared-data"), false));
  errorsRun().clear();
  errorMessages().clear();
  std::error_code ignored;
  for (const char* item : {kItem, "preset-manager-selection", "default-preset"}) {
    std::filesystem::remove(itemPath(item), ignored);
    std::filesystem::remove(itemPath(item) + "-damaged", ignored);
    std::filesystem::remove(itemPath(item) + "-damaged-2", ignored);
  }
  // Drop what the stores cached of earlier rigs.
  CAppData::teardown();
  CAppData::startup(CString("Tembrik"), CString("Audio Plug-Ins"), CString("Surgewinder"));
  if (!scratch.made()) ADD_FAILURE() << "no scratch folder";
  folder = scratch.slashed();
  if (!CFileDialog::global()) CFileDialog::startup();
  NSSavePanel::s_backend = &scriptedDialog;
  NSSavePanel::standInRequests().clear();
  answerDialog("");
}

PresetRig::~PresetRig() {
  NSSavePanel::s_backend = nullptr;
}

CPresetManager* PresetRig::open(const char* name, CAttrPairs attrs, bool withBankList,
                                std::string* error) {
  return openManager(ui, name, std::move(attrs), withBankList, error);
}

void preparePresetEditor(CObject* ui) {
  static const bool done = [] {
    ensureParamsTestTypes();
    CError::free(CTypeRegistry::registerCreators(kTypes));
    return true;
  }();
  (void)done;
  if (!ui->findChild(CString("errors"))) child(ui, "ptest:error-recorder", "errors");
}

CPresetManager* openManager(CObject* ui, const char* name, CAttrPairs attrs, bool withBankList,
                            std::string* error) {
  const std::string self = std::string("ui.") + name;
  CAttrPairs all = {{"is-root-view", "true"},
                    {"window", ui->findChild(CString("win")) ? "ui.win" : ""},
                    {"width", "300"},
                    {"height", "220"},
                    {"interface-client", "ui.client"},
                    {"param-registry", "plugin.param-registry"},
                    {"store-name", PresetRig::kItem},
                    {"is-mid-side", "true"},
                    {"bank-list-path", "c.banks.frame.list"},
                    {"preset-list-path", "c.presets.frame.list"},
                    {"bank-buttons-path", "c.banks.buttons"},
                    {"preset-buttons-path", "c.presets.buttons"},
                    {"defbankname", "Bank"},
                    {"defpresetname", "Preset"},
                    {"filename-prefix", "Surgewinder_"}};
  for (const auto& a : attrs) {
    bool replaced = false;
    for (auto& b : all)
      if (std::string(b.first) == a.first) {
        b.second = a.second;
        replaced = true;
      }
    if (!replaced) all.push_back(a);
  }
  // Two columns (banks, presets) of 150 x 220: a list frame of 150 x 160 over a row of
  // 30 x 24 buttons.
  const CAttrPairs full = {{"placement", "overlay"}, {"width", "full-simple"}, {"height", "full-simple"}};
  auto children = [&](CObject* pm) {
    child(pm, "ui:value-list-manual", "bank-values");
    child(pm, "ui:value-list-manual", "preset-values");
    // Each error command with its window's own message, as the description gives them.
    for (size_t i = 0; i < std::size(kErrorEvents); ++i) {
      const char* e = kErrorEvents[i];
      const std::string params = std::string(e) + "-params";
      child(pm, "core:object", params.c_str(), {}, [&](CObject* o) {
        child(o, "ui:param-data", "message", {{"attr", "title-message"}, {"value", kErrorMessages[i]}});
      });
      child(pm, "ui:view-command", e,
            {{"on-event", e}, {"run-event", e}, {"run-event-target", "ui.errors"},
             {"run-event-params", "^." + params}, {"run-event-forward-params", "title-message"}});
    }
    CAttrPairs backdrop = full;
    backdrop.push_back({"color", "Panel"});
    child(pm, "ui:color-fill", "backdrop", backdrop);
    auto column = [&](CObject* c, const char* side, const char* values, const char* maxLength,
                      const char* renameEvent, std::vector<const char*> buttons) {
      child(c, "ui:view", side, {{"placement", "left"}, {"width", "150"}, {"height", "full-simple"}}, [&](CObject* col) {
        child(col, "ui:view", "frame", {{"placement", "top"}, {"width", "full-simple"}, {"height", "160"}}, [&](CObject* f) {
          CAttrPairs list = listAttrs(self, self + "." + values, maxLength, renameEvent);
          list.insert(list.end(), full.begin(), full.end());
          child(f, "ui:textview", "list", list);
        });
        child(col, "ui:view", "buttons", {{"placement", "top"}, {"width", "full-simple"}, {"height", "24"}}, [&](CObject* b) {
          for (const char* n : buttons)
            child(b, "ui:color-fill", n, {{"placement", "left"}, {"width", "20"}, {"height", "full-simple"},
                                          {"outer-border", "r1"}, {"color", "Button"}});
        });
      });
    };
    child(pm, "ui:view", "c", full, [&](CObject* c) {
      if (withBankList)
        column(c, "banks", "bank-values", "15", "bank-can-rename", {"add", "delete", "load", "save"});
      column(c, "presets", "preset-values", "28", "preset-can-rename",
             {"add", "delete", "replace", "load", "save", "activate", "set-default"});
    });
  };
  return dynamic_cast<CPresetManager*>(makeChild(ui, "ui:preset-manager", name, all, error, rigWay(children)));
}

void PresetRig::close(CPresetManager*& manager) {
  if (!manager) return;
  manager->deinit();
  manager->destroy();
  manager = nullptr;
}

void PresetRig::updateRegistry(CPresetManager* m, const std::vector<std::string>& programs,
                               uint32_t current, const std::vector<std::string>& factory,
                               const std::string& registryId) {
  for (int kind = 0; kind < 2; ++kind) {
    const auto& names = kind == 0 ? programs : factory;
    Bytes b;
    b.str("update-registry").u32(m->listenId()).u32(uint32_t(kind)).str(registryId)
        .u32(kind == 0 ? current : 0xFFFFFFFFu).u32(uint32_t(names.size()));
    for (const auto& n : names) b.str(n);
    ClientFixture::run(b);
  }
}

void PresetRig::selectBank(CPresetManager* m, int32_t row) {
  m->bankList()->getWrapper()->setSelectedParagraph(row);
  CError::free(m->bankList()->sendEvent(CString("selected-paragraph-changed"), false));
}

void PresetRig::selectPreset(CPresetManager* m, int32_t row) {
  m->presetList()->getWrapper()->setSelectedParagraph(row);
  CError::free(m->presetList()->sendEvent(CString("selected-paragraph-changed"), false));
}

std::vector<std::string> PresetRig::rows(CTextView* list) {
  std::vector<std::string> out;
  if (!list || list->isNoItems) return out;
  for (int32_t i = 0; i < list->getWrapper()->paragraphCount(); ++i)
    out.push_back(str(list->getWrapper()->paragraph(i).rawText));
  return out;
}

std::vector<std::pair<std::string, std::vector<std::string>>> PresetRig::banks(CPresetManager* m) {
  std::vector<std::pair<std::string, std::vector<std::string>>> out;
  for (const CAudioPresetBank* b : m->userBanks()) {
    std::vector<std::string> names;
    for (const CAudioPreset* p : b->presets) names.push_back(str(p->name));
    out.emplace_back(str(b->name), names);
  }
  return out;
}

std::string PresetRig::command(CPresetManager* m, const char* event, CAttrPairs data) {
  CAttrMap map;
  for (const auto& [k, v] : data) map.findOrInsert(CString(k))->value.setFromString(CString(v.c_str()));
  CError* e = m->runEvent(CString(event), map);
  std::string text = e ? str(e->lines().at(0)) : std::string();
  CError::free(e);
  return text;
}

int PresetRig::runPending() {
  return CRunLoop::current()->runPending();
}

void PresetRig::answerPreset(CPresetManager* m, uint32_t tag, const CAudioPreset& preset) {
  ClientFixture::run(Bytes().str("registry-data").u32(m->listenId()).u32(tag).u32(1).raw(bytesOfPreset(preset)));
}

void PresetRig::answerBank(CPresetManager* m, uint32_t tag, const CAudioPresetBank& bank) {
  ClientFixture::run(Bytes().str("registry-data").u32(m->listenId()).u32(tag).u32(0).raw(bytesOfBank(bank)));
}

std::vector<std::vector<uint8_t>> PresetRig::sent(const char* name) const {
  std::vector<std::vector<uint8_t>> out;
  for (const auto& s : audio->seen)
    if (s.name == name) out.push_back(s.fields);
  return out;
}

std::string PresetRig::itemPath(const char* item) {
  return str(CAppData::local()->storeFolder()) + item;
}

void PresetRig::writeItem(const std::vector<uint8_t>& payload, const char* item) {
  CByteBuffer b;
  b.resize(uint32_t(payload.size()));
  if (!payload.empty()) std::memcpy(b.data(), payload.data(), payload.size());
  if (!CAppData::local()->write(CString(item), b, nullptr, kBankListTag)) ADD_FAILURE() << "item not written";
}

std::vector<uint8_t> PresetRig::readFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void PresetRig::writeFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

}  // namespace zun::test
