// Meter records from the audio side reach a level-meter listener and its base (with a
// channel list, surround names and an output list). Input: framed visualisation records
// {u32 type, u32 size, payload}, each preceded by one control byte that may also resize,
// lock, freeze or reset the listener. Indices, counts and values are whatever arrives.

#include <cstddef>
#include <cstdint>

#include "CAudioVizData.h"
#include "CLevelMeterBase.h"
#include "CLevelMeterListener.h"
#include "CMemoryReader.h"
#include "CValueList.h"
#include "EditorFuzzTree.h"

using namespace zun;
using fuzzeditor::child;

namespace {

struct Meter {
  fuzzeditor::Tree tree;
  CLevelMeterBase* base = nullptr;
  CLevelMeterListener* listener = nullptr;

  Meter() {
    CObject* ui = tree.ui;
    auto* channels = dynamic_cast<CValueList*>(child(ui, "ui:value-list-manual", "channels", {}));
    auto* names = dynamic_cast<CValueList*>(child(ui, "ui:value-list-manual", "names", {}));
    child(ui, "ui:value-list-manual", "out", {});
    CStringList c, n;
    for (const char* s : {"1", "2", ":", "3"}) c.add(CString(s));
    for (const char* s : {"L", "LFE", "Ls", "Rs"}) n.add(CString(s));
    CError::free(channels->setValues(c));
    CError::free(names->setValues(n));
    CObject* b = child(ui, "ui:level-meter-base", "meter",
                       {{"is-root-view", "true"},
                        {"combo-mode", "rms"},
                        {"combo-mode-peak", "max"},
                        {"accept-single-band", "-1"},
                        {"is-surround-combo", "true"},
                        {"use-channel-routing", "true"},
                        {"audio-channels-names", "ui.names"},
                        {"out-value-list", "ui.out"},
                        {"out-format", "%.3f"}},
                       false);
    child(b, "ui:level-meter-listener", "listener",
          {{"viz-name", "m"}, {"group-selector", "ui.groupsel"}});
    if (CError* e = b->initChilds()) {
      CError::print(e);
      std::abort();
    }
    base = dynamic_cast<CLevelMeterBase*>(b);
    if (!base || base->listeners.isEmpty()) std::abort();
    listener = base->listeners[0];
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Meter meter;
  if (size > 1 << 16) return 0;
  CLevelMeterListener* l = meter.listener;
  l->setFrozen(false);
  l->onVizInactive();
  size_t at = 0;
  while (at < size) {
    const uint8_t control = data[at++];
    switch (control >> 5) {
      case 0:
        l->setBandCount(control & 0x1F, control & 0x10);
        break;
      case 1:
        l->setChannelCount(control & 0x1F);
        break;
      case 2:
        l->setFrozen(control & 1);
        break;
      case 3:
        l->onVizInactive();
        break;
      case 4:
        meter.base->acceptedBand = int32_t(control & 0x7) - 1;
        break;
      default:
        break;
    }
    CMemoryReader in(data + at, int32_t(size - at));
    CAudioVizData* record = nullptr;
    if (CError* e = CAudioVizData::createFromStream(in, record)) {
      CError::free(e);
      break;
    }
    int64_t used = 0;
    CError::free(in.getPosition(used));
    at += size_t(used);
    if (!record) continue;
    l->onVizData(CString(control & 0x80 ? "other" : "m"), record);
    CAudioVizData::releaseRef(record);
  }
  double v = 0.0;
  for (int32_t c = 0; c < l->channelCount(); ++c) (void)l->getChannelLevel(c, c & 1, &v);
  (void)l->getCombinedLevel(true, 1);
  CError::free(l->onUpdateTimer());
  return 0;
}
