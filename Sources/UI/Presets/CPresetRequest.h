#pragma once

// One request of the preset manager to the audio side ("request-preset", "request-bank")
// and what to do with its answer. The bank (index and name) and the preset the command
// worked on are recorded, so an answer that arrives after the banks changed goes where
// the user meant or nowhere.

#include <cstdint>

#include "CString.h"

namespace zun {

struct CPresetRequest {
  uint8_t presetToFile = 0;
  uint8_t bankToFile = 0;
  uint8_t addPreset = 0;
  uint8_t insert = 0;
  uint8_t replace = 0;
  uint8_t setDefault = 0;
  // Full path of the file to write (preset or bank to file).
  CString path;
  // User bank to add to, its name when the request went out, and the preset row then
  // selected with that preset's name (-1 and empty: none).
  int32_t bankIndex = -1;
  CString bankName;
  int32_t presetRow = -1;
  CString presetName;
};

}  // namespace zun
