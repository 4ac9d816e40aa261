#pragma once

// Fixtures of the preset manager tests: an editor (the recording audio end, its client,
// the editor templates and fresh stores) in which preset manager windows are built with
// the lists and buttons of the description's windows, helpers that drive the lists as a
// user does, answers of the audio side, and bank, preset and item bytes made here.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "CAudioPreset.h"
#include "CPresetManager.h"
#include "ScratchFolder.h"
#include "support/ParamsTestSupport.h"

namespace zun::test {

using CAttrPairs = std::vector<std::pair<const char*, std::string>>;

// A preset named name with one entry per (parameter, value byte) pair.
CAudioPreset makePreset(const std::string& name, std::vector<std::pair<std::string, uint8_t>> values = {});
// A preset whose stored routing uses mid/side.
CAudioPreset midSidePreset(const std::string& name);
// A bank of presets named by names.
void fillBank(CAudioPresetBank& bank, const std::string& name, const std::vector<std::string>& names);
// The payload of a user-bank item: each bank (name, preset names).
std::vector<uint8_t> bankListPayload(
    const std::vector<std::pair<std::string, std::vector<std::string>>>& banks);
// The bytes of an "alst" item holding that payload, as the store writes them.
std::vector<uint8_t> itemFileBytes(const std::vector<uint8_t>& payload);
std::vector<uint8_t> bytesOfBank(const CAudioPresetBank& bank);
std::vector<uint8_t> bytesOfPreset(const CAudioPreset& preset);

// A manager window "name" under ui (which holds the window shared data, a palette with
// "Panel", and the interface client "client"), as PresetRig::open builds it.
CPresetManager* openManager(CObject* ui, const char* name, CAttrPairs attrs, bool withBankList,
                            std::string* error);
// The editor types of the rig and an error recorder "errors" under ui.
void preparePresetEditor(CObject* ui);

// The files of the stores of this process live in a scratch folder; each rig starts with
// the items it uses removed.
struct PresetRig : ClientFixture {
  // The stores' items this rig's windows use.
  static constexpr const char* kItem = "test-shared-banks";

  PresetRig();
  ~PresetRig();

  // A manager window "name" under "ui" with its lists and buttons; attrs override the
  // main window's attributes. withBankList false builds the routing window's children
  // (no bank list, no bank buttons).
  CPresetManager* open(const char* name = "pm", CAttrPairs attrs = {}, bool withBankList = true,
                       std::string* error = nullptr);
  void close(CPresetManager*& manager);

  // The registry's two first updates (programs with the current one, then factory).
  void updateRegistry(CPresetManager* m, const std::vector<std::string>& programs,
                      uint32_t current, const std::vector<std::string>& factory,
                      const std::string& registryId = "reg");
  // A list row chosen as a click does: the selection and its "selected-paragraph-changed".
  void selectBank(CPresetManager* m, int32_t row);
  void selectPreset(CPresetManager* m, int32_t row);
  // The rows a list shows (raw paragraph texts).
  static std::vector<std::string> rows(CTextView* list);
  static std::vector<std::string> bankRows(CPresetManager* m) { return rows(m->bankList()); }
  static std::vector<std::string> presetRows(CPresetManager* m) { return rows(m->presetList()); }
  // The user banks as (name, preset names).
  static std::vector<std::pair<std::string, std::vector<std::string>>> banks(CPresetManager* m);

  // Runs an event on the manager; the first line of its error or "".
  static std::string command(CPresetManager* m, const char* event, CAttrPairs data = {});
  // Runs what the event bridge and the run loop hold.
  static int runPending();

  // The audio side's answer "registry-data" with a preset or a bank.
  void answerPreset(CPresetManager* m, uint32_t tag, const CAudioPreset& preset);
  void answerBank(CPresetManager* m, uint32_t tag, const CAudioPresetBank& bank);
  // Fields of the recorded requests of that name, in order.
  std::vector<std::vector<uint8_t>> sent(const char* name) const;

  // The item's file in the local store, and writes of it from outside.
  static std::string itemPath(const char* item = kItem);
  static void writeItem(const std::vector<uint8_t>& payload, const char* item = kItem);
  static std::vector<uint8_t> readFileBytes(const std::string& path);
  static void writeFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);
  // A fresh folder for files of this rig (removed with it), and its path ending with '/'.
  CScratchFolder scratch{"zunpresets"};
  std::string folder;

  // The file dialog's scripted user: the next panel is answered with path (UTF-8; empty
  // cancels). The panels' requests are NSSavePanel::standInRequests().
  static void answerDialog(const std::string& path);
  // Runs the main loop until nothing is queued (a bounded number of turns).
  static int turns();

  // The error commands the windows ran, in order (event names).
  static std::vector<std::string>& errorsRun();
  // Beside each, the message the window gave it in place of its own ("" when none).
  static std::vector<std::string>& errorMessages();
};

}  // namespace zun::test
