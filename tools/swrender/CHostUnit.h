#pragma once

// The host side of one effect instance, driven only through the component calls a host
// makes: load the component's shared library, register its factory (or entry point) with
// the component registry, open an instance, negotiate formats, read parameters and
// presets, move state blobs and render blocks of non-interleaved float audio.

#include <cstdint>
#include <string>
#include <vector>

#include "AudioComponent.h"
#include "CError.h"

namespace zun {

// How the host reaches the component.
enum class EHostEntry { factory, entry };

struct SHostParam {
  AudioUnitParameterID id = 0;
  std::string name;
  std::string unit;  // unit text, may be empty
  float minValue = 0, maxValue = 1, defaultValue = 0;
  UInt32 flags = 0;
};

// The path a component's library is loaded by: a relative path as the working folder gives
// it meaning, so the component finds its own folder (its portable settings beside it) as
// for an absolute path.
std::string hostComponentPath(const std::string& path);

// Loads the shared library at path (kept loaded for the rest of the process), finds
// "CAudioWrapperAUFactory" or "CAudioWrapperAUEntry" and registers it. Loading the same
// library and way again returns the registration made the first time.
CError* hostLoadComponent(const std::string& path, EHostEntry way, AudioComponent& out);

// A symbol of a component library loaded by hostLoadComponent (null when it has none or
// the library is not loaded).
void* hostComponentSymbol(const std::string& path, const char* name);

// A figure as a person writes it: 48000, 0.5, 1e-07 (no trailing zeros).
std::string hostPlainNumber(double v);

// UTF-8 text of an error record's lines (the record is freed).
std::string hostTakeErrorText(CError* error);

// The layout a host gives a bus of that many channels: the first tag the unit lists for
// that count, else the channels in order with no roles.
AudioChannelLayoutTag hostLayoutTag(const std::vector<AudioChannelLayoutTag>& supported,
                                    UInt32 channels);

class CHostUnit {
public:
  CHostUnit() = default;
  ~CHostUnit();
  CHostUnit(const CHostUnit&) = delete;
  CHostUnit& operator=(const CHostUnit&) = delete;

  CError* open(AudioComponent component);
  void close();
  AudioUnit unit() const { return m_unit; }

  // Sets both stream formats (non-interleaved 32-bit float) and, when the unit lists
  // layouts, the channel layout of both buses (hostLayoutTag), the largest block the host
  // will ask for and the input callback, then initialises the unit. A count the unit's
  // channel pairings leave out is refused first, naming the counts it takes.
  CError* configure(double sampleRate, UInt32 channels, UInt32 maxFrames);
  // Uninitialises (formats can then change); configure again to render.
  void unconfigure();
  double sampleRate() const { return m_sampleRate; }
  UInt32 channels() const { return m_channels; }

  CError* parameters(std::vector<SHostParam>& out) const;
  // The parameter's name in full, as the effect's editor shows it; empty when the unit
  // gives none.
  CError* fullName(AudioUnitParameterID id, std::string& out) const;
  // Case-insensitive name match; false when no parameter has that name.
  bool findParameter(const std::string& name, SHostParam& out) const;
  CError* setParameter(AudioUnitParameterID id, float value, UInt32 offset = 0);
  CError* getParameter(AudioUnitParameterID id, float& value) const;
  CError* valueToText(AudioUnitParameterID id, float value, std::string& out) const;
  CError* textToValue(AudioUnitParameterID id, const std::string& text, float& out) const;

  CError* presets(std::vector<std::string>& out) const;
  CError* applyPreset(const std::string& name);
  CError* applyPreset(SInt32 number);

  // The instance's own state blob (the "ZunPluginState" item of the class info).
  CError* saveState(std::vector<uint8_t>& out) const;
  CError* loadState(const std::vector<uint8_t>& blob);

  // The class name of the editor's view factory from the Cocoa view property; an error
  // when the unit has no editor.
  CError* viewFactoryClass(std::string& out) const;

  // Reported latency in whole frames at the configured rate.
  CError* latencyFrames(UInt32& out) const;
  CError* setBypass(bool on);
  // Tells the unit it renders offline, not in real time: a structural change (another
  // algorithm, oversampling) then takes effect in the block that follows it.
  CError* setOffline(bool on);

  // Renders frames frames: in[c] is read by the unit's input pull, out[c] receives the
  // output. The sample time advances by frames on every call.
  CError* render(const float* const* in, float* const* out, UInt32 frames);
  double sampleTime() const { return m_sampleTime; }

private:
  CError* setLayout(AudioUnitScope scope, UInt32 channels);
  // The unit's pairings with as many outputs as inputs, as the counts they allow ("1 to 8",
  // "1, 2 or 6"); empty when it lists none, or one that takes any count.
  std::string equalChannelCounts(std::vector<UInt32>& counts) const;
  // A global 4-byte on/off property.
  CError* setFlag(AudioUnitPropertyID id, bool on, int line, const char* what);
  static OSStatus feed(void* self, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32,
                       UInt32 frames, AudioBufferList* io);

  AudioUnit m_unit = nullptr;
  bool m_initialised = false;
  double m_sampleRate = 0;
  UInt32 m_channels = 0;
  UInt32 m_maxFrames = 0;
  double m_sampleTime = 0;
  const float* const* m_in = nullptr;
  UInt32 m_inFrames = 0;
  std::vector<unsigned char> m_outList;  // AudioBufferList of m_channels buffers
};

}  // namespace zun
