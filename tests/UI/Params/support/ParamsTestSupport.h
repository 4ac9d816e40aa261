#pragma once

// Fixtures of the parameter-layer tests: an editor client whose audio end records every
// request (the interface tests' fixture), a bridge under it fed with descriptions and
// values made here, owners that record what their UI parameters tell them, a group
// selector with a settable index, and a reader of the recorded requests' fields.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "CAudioParamInfo.h"
#include "CLog.h"
#include "CParamBridge.h"
#include "CParamGroupSelector.h"
#include "CUIParam.h"
#include "CUIParamUpdateHandler.h"
#include "CViewBasePlacement.h"
#include "TestTree.h"
#include "support/InterfaceTestSupport.h"

namespace zun::test {

// What a test parameter looks like.
struct Desc {
  std::string name = "Gain";
  std::string visualName = "";  // empty: the name
  int32_t elementSize = 1;
  uint32_t dataType = 0;
  bool singleGroup = false;
  std::string converter = "audio.paramcvt.real";
  std::vector<double> minima{0.0};
  std::vector<double> maxima{1.0};
  std::vector<double> defaults{0.5};
  std::vector<std::string> stateNames{};
};

void fillInfo(CAudioParamInfo& info, const Desc& d);

// Little-endian fields of a recorded request, in order.
class Fields {
public:
  explicit Fields(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {}
  uint32_t u32();
  int32_t i32() { return int32_t(u32()); }
  double f64();
  std::string str();
  bool atEnd() const { return m_pos >= m_bytes.size(); }

private:
  std::vector<uint8_t> m_bytes;
  size_t m_pos = 0;
};

// A "change-param" request.
struct SentChange {
  uint32_t listen = 0, undo = 0, group = 0, first = 0;
  int32_t count = 0;
  bool replacing = false;
  std::vector<double> values;
};
SentChange readChange(const std::vector<uint8_t>& fields);

// Records every notification of its UI parameters as text.
class RecordingOwner : public CObject, public CUIParamUpdateHandler {
public:
  static CObject* create();
  void onUIParamAttach(CUIParam* p) override;
  void onUIParamActivate(CUIParam* p) override;
  void onUIParamDeactivate(CUIParam* p) override;
  CError* onUIParamChange(CUIParam* p, int32_t first, int32_t count) override;
  CError* onUIParamUpdate(const CUIParamUpdate& u) override;
  CError* onUIParamActivityChange(bool allActive) override;
  std::vector<std::string> calls;
};

// A root view that owns UI parameters and records its activity changes.
class ViewOwner : public CViewBasePlacement, public CUIParamUpdateHandler {
public:
  static CObject* create();
  static void registerHandlers(CClassInfo* info);
  CError* onViewShown(const CViewRect&, CViewBasePlacement*) override { return nullptr; }
  CError* updateMouseHover() override { return nullptr; }
  void ignoreMouseExit() {}
  CError* onUIParamActivityChange(bool allActive) override;
  CError* onUIParamUpdate(const CUIParamUpdate& u) override;
  std::vector<std::string> calls;
};

class TestGroupSelector : public CParamGroupSelector {
public:
  static CObject* create();
  int32_t getGroupIndex() override { return index; }
  int32_t index = 0;
};

void ensureParamsTestTypes();

// Takes the log lines while it lives.
class CaptureLog : public CConsole {
public:
  CaptureLog() { CConsole::setCurrent(this); }
  ~CaptureLog() override { CConsole::setCurrent(nullptr); }
  void clear() override { lines.clear(); }
  void writeLine(const char* line) override { lines.emplace_back(line); }
  std::vector<std::string> lines;
};

// Loads the run-time templates of the editor tests ("EditorTemplates.xml") into root, with
// the run loop of this thread as the main event loop (store notices and timers use it),
// and gives root's "ui" a palette for its root views (the view tests' stand-in) unless it
// has one.
void loadEditorTemplates(CObject* root);

// Creates, sets up and initialises a child (attributes with empty values are left out).
CObject* make(CObject* parent, const char* type, const char* name,
              std::vector<std::pair<const char*, std::string>> attrs = {});
// As make, returning the error instead of reporting it.
CError* tryMake(CObject*& out, CObject* parent, const char* type, const char* name,
                std::vector<std::pair<const char*, std::string>> attrs = {});

struct BridgeFixture : ClientFixture {
  // "ui.window-shared-data", which views need.
  CObject* windowData = nullptr;
  CParamBridge* bridge = nullptr;
  CAudioParamInfo info;

  // groupNamesParam: the client's group-names parameter (its listen is the client's first).
  explicit BridgeFixture(const char* param = "param.gain", const char* groupNamesParam = "",
                         const char* clientName = "client");
  // The group-names parameter's description and the names of groups 0, 1, ...
  void nameGroups(const std::vector<std::string>& names);
  // "update-param-info" with d's description and defaults (a replacing all-groups record).
  void describe(const Desc& d) { describe(d, bridge, info); }
  // The same for another bridge, keeping its description in info.
  void describe(const Desc& d, CParamBridge* target, CAudioParamInfo& targetInfo);
  // "update-param" with a record for one group.
  void values(uint32_t group, const std::vector<double>& v, uint32_t first = 0,
              bool replacing = true) {
    values(bridge, info, group, v, first, replacing);
  }
  void values(CParamBridge* target, const CAudioParamInfo& targetInfo, uint32_t group,
              const std::vector<double>& v, uint32_t first = 0, bool replacing = true);
  // "update-param" of string values for one group of a listen (a replacing record).
  void strings(uint32_t listenId, const CAudioParamFormat& format, uint32_t group,
               const std::vector<std::string>& values);
  // Another bridge under "ui", listening to param.
  CParamBridge* addBridge(const char* name, const char* param);
  // The recorded requests of one name, in order.
  std::vector<std::vector<uint8_t>> sent(const char* name) const;
  std::vector<SentChange> changes() const;
  void forget() { audio->seen.clear(); }

private:
  std::string m_clientPath;
};

}  // namespace zun::test
