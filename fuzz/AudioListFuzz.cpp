// Channel counts, routing values and group names from the audio side reach audio value
// lists of every mode and every routing label mode. Input: three count bytes (inputs,
// groups, internal channels), then per routing parameter (in-routing, grouping, M/S
// pairs, side-chain, mute) a length byte and that many signed values, then group names
// separated by 0 bytes. Whatever arrives, the lists rebuild without failing.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "CAudioParamInfo.h"
#include "CMemoryReader.h"
#include "CParamBridge.h"
#include "CResourceReader.h"
#include "CValueListAudio.h"
#include "EditorFuzzTree.h"

extern const zun::CEmbeddedResource g_zunUIEditorTemplates[];

using namespace zun;
using fuzzeditor::child;

namespace {

const char* const kNumbers[] = {"in-routing", "grouping", "ms-pairs", "sidechain", "sidechain-mute"};

struct Lists {
  fuzzeditor::Tree tree;
  CParamBridge* numbers[5] = {};
  CParamBridge* names = nullptr;
  CAudioParamInfo numberInfo, nameInfo;

  static void describe(CParamBridge* b, CAudioParamInfo& info, const char* name, int32_t type,
                       const char* converter, double lo, double hi) {
    info.name = CString(name);
    info.visualName = info.name;
    info.elementCount = 1;
    info.dataType = type;
    info.singleGroup = true;
    info.converterNames.clear();
    info.converterNames.add(CString(converter));
    info.minima.clear();
    info.minima.add(lo);
    info.maxima.clear();
    info.maxima.add(hi);
    info.converters.clear();
    CError::free(info.parseConverterNames(CString()));
    // Defaults as a definition holds them: one element, group 0 made of it.
    const double zero = 0.0;
    CAudioParamChange all;
    all.group = kParamAllGroups;
    all.count = 1;
    all.truncate = 1;
    all.setFormat(info.format());
    all.values = &zero;
    info.defaultValues.reset(info.format());
    info.defaultValues.applyChange(all);
    CWriteSeqBuffer out;
    const uint32_t present = 1;
    CError::free(out.write(&present, 4));
    CError::free(info.save(out));
    CByteBuffer bytes;
    out.copyTo(bytes);
    CMemoryReader in(bytes.data(), int32_t(bytes.size()));
    if (CError* e = b->onUpdateParamInfo(in)) {
      CError::print(e);
      std::abort();
    }
  }

  Lists() {
    CEmbeddedResources::index(g_zunUIEditorTemplates);
    if (CError* e = tree.root->loadXMLData(CString("EditorTemplates.xml"), true)) {
      CError::print(e);
      std::abort();
    }
    CObject* ui = tree.ui;
    for (int i = 0; i < 5; ++i) {
      const std::string name = std::string(kNumbers[i]) + "-bridge";
      numbers[i] = dynamic_cast<CParamBridge*>(child(
          ui, "ui:param-bridge", name.c_str(),
          {{"interface-client", "ui.interface-client"}, {"param", kNumbers[i]}}));
      describe(numbers[i], numberInfo, kNumbers[i], 0, "shared::audio.paramcvt.real", -1e9, 1e9);
    }
    for (const char* n : {"group-names", "in-channel-names"}) {
      names = dynamic_cast<CParamBridge*>(
          child(ui, "ui:param-bridge", (std::string(n) + "-bridge").c_str(),
                {{"interface-client", "ui.interface-client"}, {"param", n}}));
      describe(names, nameInfo, n, 1, "shared::audio.paramcvt.text", 0, 8388608.0);
    }
    child(ui, "ui:param-bridge", "value-bridge",
          {{"interface-client", "ui.interface-client"}, {"param", "value"}});
    describe(dynamic_cast<CParamBridge*>(ui->findChild(CString("value-bridge"))), numberInfo,
             "value", 0, "shared::audio.paramcvt.enum", 0, 40);
    int n = 0;
    for (const char* mode : {"manual", "audio-groups", "audio-curgroup", "audio-channels",
                             "audio-ins", "audio-outs", "audio-enum-value", "audio-param-values"})
      child(ui, "ui:value-list", ("list" + std::to_string(n++)).c_str(),
            {{"mode", mode},
             {"bridge", "ui.value-bridge"},
             {"group-selector", "ui.groupsel"},
             {"ui-param-tag", "ui:ui-param"}});
    child(ui, "ui:value-list", "min-max",
          {{"mode", "audio-min-max"}, {"value-count", "5"}, {"format", "%.2f"}});
    for (const char* mode : {"full", "active-channels", "active-channel-names",
                             "active-in-channel-labels", "active-groups",
                             "active-groups-with-channels", "active-group-per-channel"}) {
      const int index = n++;
      child(ui, "ui:value-list", ("routing" + std::to_string(index)).c_str(),
            {{"mode", "audio-routing-labels"},
             {"routing-label-mode", mode},
             {"routing-label-show-all-groups", index % 2 ? "true" : ""},
             {"routing-label-disable-current", index % 3 ? "true" : ""},
             {"group-selector", "ui.groupsel"},
             {"ui-param-tag", "ui:ui-param"}});
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Lists lists;
  if (size < 3 || size > 1 << 16) return 0;
  const uint32_t inputs = data[0] % 24, groups = data[1] % 12, channels = data[2] % 12;
  const uint32_t io[3] = {inputs, inputs / 2, inputs / 3};
  lists.tree.deliver("update-io-channel-counts", reinterpret_cast<const uint8_t*>(io), 12);
  lists.tree.deliver("update-group-count", reinterpret_cast<const uint8_t*>(&groups), 4);
  lists.tree.deliver("update-internal-channel-count", reinterpret_cast<const uint8_t*>(&channels),
                     4);
  size_t at = 3;
  for (CParamBridge* b : lists.numbers) {
    if (at >= size) break;
    const size_t n = data[at++] % 24;
    std::vector<double> v;
    for (size_t i = 0; i < n && at < size; ++i) v.push_back(double(int8_t(data[at++])));
    CAudioParamChange c;
    c.count = int32_t(v.size());
    c.truncate = 1;
    c.setFormat(b->info()->format());
    c.values = v.data();
    b->onUpdateParam(c);
  }
  CAudioParamData items;
  std::vector<double> ids;
  std::string name;
  for (; at <= size; ++at) {
    if (at == size || data[at] == 0) {
      ids.push_back(items.addString(CString(name.c_str())));
      name.clear();
      if (ids.size() >= 32) break;
    } else {
      name.push_back(char(data[at]));
    }
  }
  CAudioParamChange c;
  c.count = int32_t(ids.size());
  c.truncate = 1;
  c.setFormat(lists.names->info()->format());
  c.values = ids.data();
  c.data = &items;
  for (const char* n : {"group-names-bridge", "in-channel-names-bridge"})
    dynamic_cast<CParamBridge*>(lists.tree.ui->findChild(CString(n)))->onUpdateParam(c);
  CAttrMap group;
  group.findOrInsert("index")->value.setInt(int32_t(data[1] % 5) - 1);
  for (CObject* o : lists.tree.ui->getChildren())
    if (dynamic_cast<CValueListAudio*>(o)) CError::free(o->runEvent(CString("group-change"), group));
  return 0;
}
