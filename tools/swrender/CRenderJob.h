#pragma once

// The command-line host's work: options from the command line, then one run that loads
// the component, applies state, preset, processing mode and parameters, and renders an
// audio file through it (or lists parameters or presets).

#include <cstdio>
#include <string>
#include <vector>

#include "CHostUnit.h"

namespace zun {

struct SParamSetting {
  enum class EKind { name, id, normalised } kind = EKind::name;
  std::string key;    // parameter name, or id in decimal
  std::string value;  // text the parameter understands, or a normalised number
};

// Applies one setting of --param, --param-id or --norm to the unit as a run does, or gives
// the message the run would end with. A named value is taken whole (any case) or by its
// number where the names take numbers, never by its first characters.
CError* hostApplySetting(CHostUnit& unit, const SParamSetting& setting);

// The output's sample format: the input's (see outputFormat), or one asked for.
enum class ESampleFormat { input, int16, int24, int32, float32 };
// "16-bit integer", "24-bit integer", "32-bit integer", "32-bit float" ("the input's" for
// input).
const char* sampleFormatName(ESampleFormat format);

// The oversampling filters' phase: the user's stored preference, or one for this run only.
enum class EPhase { stored, minimum, linear };

struct SRenderOptions {
  std::string component;
  EHostEntry way = EHostEntry::factory;
  UInt32 blockSize = 512;
  std::vector<SParamSetting> params;
  std::string preset;
  std::string mode;
  std::string loadState;
  std::string saveState;
  bool compensate = false;
  EPhase phase = EPhase::stored;
  ESampleFormat sampleFormat = ESampleFormat::input;
  bool listParams = false;
  bool listPresets = false;
  bool quiet = false;
  std::string input;
  std::string output;
  // The editor's picture, written after the settings (and, with a file, after the render
  // with the editor open all along) at editorScale pixels per point.
  std::string editorPng;
  int editorScale = 1;
};

// Fills options from argv; false with a message for bad usage. help is set for --help.
bool parseRenderOptions(int argc, const char* const* argv, SRenderOptions& options, bool& help,
                        std::string& message);
const char* renderUsage();

// Runs the job; messages go to out (listings, latency, progress) and err. The output
// file and the saved state appear whole or not at all. Returns the process exit code.
int runRenderJob(const SRenderOptions& options, FILE* out, FILE* err);

// Whether the unit took a text as asked: its own text for the value it chose reads the
// same (ignoring case), or shows the same leading number to the precision it displays.
bool hostTextTaken(const std::string& asked, const std::string& shown);

// The command line as a whole: parse and run.
int swrenderMain(int argc, const char* const* argv, const char* defaultComponent, FILE* out,
                 FILE* err);

}  // namespace zun
