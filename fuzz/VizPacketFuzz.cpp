// "viz-data" packets and "export-slot-names" bodies from the audio side reach the editor's
// visualisation exchange, with listeners registered under two names and timer ticks in
// between. Input: chunks of {kind byte, u16 length, body}; kind bit 0 chooses the slot
// names, bit 1 a tick after the chunk, bit 2 a clear of the exchange.

#include <cstddef>
#include <cstdint>

#include "CAudioVizData.h"
#include "CMemoryReader.h"
#include "CVizExchange.h"
#include "CVizListener.h"
#include "EditorFuzzTree.h"

using namespace zun;

namespace {

// Reads what it is given.
class Reader : public CVizListener {
public:
  void onVizInactive() override { ++inactive; }
  void onVizData(const CString& name, CAudioVizData* r) override {
    sum += double(name.length()) + r->time + double(r->channelIndex);
  }
  int inactive = 0;
  double sum = 0.0;
};

struct Exchange {
  fuzzeditor::Tree tree;
  CVizExchange* exchange = nullptr;
  Reader a, b;
  Exchange() {
    exchange = dynamic_cast<CVizExchange*>(fuzzeditor::child(
        tree.ui, "ui:viz-exchange", "viz-exchange",
        {{"interface-client", "ui.interface-client"}, {"inactive-timeout", "0.1"}}));
    if (!exchange) std::abort();
    exchange->addListener(&a, CString("m"), -1, -1, -1);
    exchange->addListener(&b, CString("levels"), -1, 0, 1);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Exchange x;
  if (size > 1 << 20) return 0;
  size_t at = 0;
  while (at + 3 <= size) {
    const uint8_t kind = data[at];
    const size_t n = size_t(data[at + 1]) | size_t(data[at + 2]) << 8;
    at += 3;
    if (n > size - at) break;
    CMemoryReader in(data + at, int32_t(n));
    CError* e = kind & 1 ? x.exchange->onExportSlotNames(in) : x.exchange->processVizData(in);
    CError::free(e);
    at += n;
    if (kind & 2) CError::free(x.exchange->onTimer());
    if (kind & 4) x.exchange->clearViz();
  }
  if (x.exchange->queuedCount() > CVizExchange::kMaxQueued) std::abort();
  // The next input starts from an empty queue.
  x.exchange->clearViz();
  return 0;
}
