#pragma once

// Fixtures of the history, preset selector and group controller tests: an editor whose
// audio end records every request (client "ui.client", a bridge "ui.bridge" of
// "param.gain"), a root view "ui.main" to hold the controls, the audio side's answers
// (undo history, registry updates, a preset for a request) and readers of the recorded
// requests.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "CAudioPreset.h"
#include "CView.h"
#include "ScratchFolder.h"
#include "support/ParamsTestSupport.h"
#include "support/ViewTestSupport.h"

namespace zun::test {

using CPairs = std::vector<std::pair<const char*, std::string>>;

struct PresetControlsRig : BridgeFixture {
  PresetControlsRig();
  ~PresetControlsRig();

  // The file dialog's scripted user: the next panel is answered with path (UTF-8; empty
  // cancels).
  static void answerDialog(const std::string& path);
  // Runs the main loop until nothing is queued (a bounded number of turns).
  static int turns();
  // The stored "alst" item of the local store: a list of banks (name, preset names).
  static void writeList(const char* item, const std::vector<std::pair<std::string, std::vector<std::string>>>& banks);
  // Raw payload bytes as the item (an empty payload removes nothing: it is stored empty).
  static void writeListBytes(const char* item, const std::vector<uint8_t>& payload);
  static std::vector<uint8_t> listBytes(const std::vector<std::pair<std::string, std::vector<std::string>>>& banks);
  // A fresh folder for this rig's files (removed with it), and its path ending with '/'.
  CScratchFolder scratch{"zunpresetctl"};
  std::string folder;

  // A child with attributes, fully initialised; before runs between initAttrs and
  // initChilds (to add children). Its first error line goes to *error when given, else
  // an error fails the test.
  static CObject* build(CObject* parent, const char* type, const char* name, CPairs attrs,
                        const std::function<void(CObject*)>& before = {}, std::string* error = nullptr);
  // Runs an event with text data (or the given map); the first error line or "".
  static std::string event(CObject* o, const char* name, CPairs data = {});

  // "update-undo-history" with that position and labels.
  void undoHistory(uint32_t position, const std::vector<std::string>& labels);
  // "update-registry" of a listen: the programs (or the factory names) and the current one.
  void registry(uint32_t listenId, bool factory, const std::vector<std::string>& names, uint32_t program);
  // "registry-data" carrying a preset for a request.
  std::string answerPreset(uint32_t listenId, uint32_t tag, const CAudioPreset& preset);
  // The u32 fields at the start of each recorded request of that name.
  std::vector<std::vector<uint32_t>> words(const char* name, size_t count) const;
  // The strings of create-undo-data requests (their labels), in order.
  std::vector<std::string> undoTitles() const;

  CView* main = nullptr;
};

}  // namespace zun::test
