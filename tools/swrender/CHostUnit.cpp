#include "CHostUnit.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "CFArray.h"
#include "CFData.h"
#include "CFDictionary.h"
#include "CFString.h"
#include "CoreAudioTypes.h"

namespace zun {

namespace {

const char* const kPath = "tools/swrender/CHostUnit.cpp";

CError* fail(int line, const std::string& text) {
  return CError::make(nullptr, kPath, line, CString(), "@zunstr_CHostUnit_call_Failed %1",
                      CString(text.c_str()));
}

CError* failStatus(int line, const char* what, OSStatus status) {
  return fail(line, std::string(what) + " failed (status " + std::to_string(status) + ")");
}

std::string fromCF(CFStringRef s) {
  if (!s) return {};
  const CFIndex length = CFStringGetLength(s);
  std::string out(static_cast<size_t>(length) * 4 + 1, '\0');
  if (!CFStringGetCString(s, out.data(), static_cast<CFIndex>(out.size()), kCFStringEncodingUTF8))
    return {};
  out.resize(std::strlen(out.c_str()));
  return out;
}

bool sameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

CFStringRef makeKey(const char* text) {
  return CFStringCreateWithCString(nullptr, text, kCFStringEncodingASCII);
}

constexpr const char* kStateKey = "ZunPluginState";
// The items of the class info that travel with a loaded state blob.
constexpr const char* kClassInfoKeys[] = {"version",      "type", "subtype",
                                          "manufacturer", "name", "data"};

}  // namespace

std::string hostPlainNumber(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", v);
  return text;
}

std::string hostTakeErrorText(CError* error) {
  CString text;
  if (!CError::takeText(error, text, false)) return {};
  std::string out;
  for (int32_t i = 0; i < text.length(); ++i) {
    const uint32_t c = text.at(i);
    if (c == '\n') continue;
    if (c < 0x100) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::string hostComponentPath(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  std::vector<char> folder(256);
  while (!::getcwd(folder.data(), folder.size())) {
    // Without a working folder to name, the path is loaded as given.
    if (errno != ERANGE || folder.size() >= (1u << 20)) return path;
    folder.resize(folder.size() * 2);
  }
  const std::string base = folder.data();
  // Without a slash the loader would search its library folders instead: the name is a file
  // in the working folder, as for every other file the host is given.
  return base + (base.back() == '/' ? "" : "/") + path;
}

CError* hostLoadComponent(const std::string& typed, EHostEntry way, AudioComponent& out) {
  const std::string path = hostComponentPath(typed);
  static std::mutex mutex;
  static std::map<std::pair<std::string, EHostEntry>, AudioComponent> loaded;
  std::lock_guard<std::mutex> lock(mutex);
  out = nullptr;
  auto it = loaded.find({path, way});
  if (it != loaded.end()) {
    out = it->second;
    return nullptr;
  }
  // Never closed: a component keeps process-wide tables alive once loaded.
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char* why = dlerror();
    return fail(__LINE__, "cannot load component '" + typed + "': " + (why ? why : "unknown"));
  }
  // Effect that takes MIDI; the codes only tie saved class info to this registration.
  const AudioComponentDescription desc{kAudioUnitType_MusicEffect, 0x5377696E /* 'Swin' */,
                                       0x54656D62 /* 'Temb' */, 0, 0};
  CFStringRef name =
      CFStringCreateWithCString(nullptr, "Tembrik: Surgewinder", kCFStringEncodingASCII);
  AudioComponent component = nullptr;
  if (way == EHostEntry::factory) {
    auto factory =
        reinterpret_cast<AudioComponentFactoryFunction>(dlsym(library, "CAudioWrapperAUFactory"));
    if (factory)
      component = AudioComponentRegister(&desc, name, 0, factory);
    else {
      CFRelease(name);
      return fail(__LINE__, "component '" + typed + "' has no CAudioWrapperAUFactory");
    }
  } else {
    auto entry = reinterpret_cast<ComponentRoutine>(dlsym(library, "CAudioWrapperAUEntry"));
    if (entry)
      component = RegisterComponent(&desc, entry, name);
    else {
      CFRelease(name);
      return fail(__LINE__, "component '" + typed + "' has no CAudioWrapperAUEntry");
    }
  }
  CFRelease(name);
  if (!component) return fail(__LINE__, "cannot register component '" + typed + "'");
  loaded[{path, way}] = component;
  out = component;
  return nullptr;
}

void* hostComponentSymbol(const std::string& path, const char* name) {
  // Loaded already: this only finds the handle (and keeps the library, as loading does).
  void* library = dlopen(hostComponentPath(path).c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
  return library ? dlsym(library, name) : nullptr;
}

AudioChannelLayoutTag hostLayoutTag(const std::vector<AudioChannelLayoutTag>& supported,
                                    UInt32 channels) {
  // The tags that name no channel count (descriptions, bitmap) carry 0 in their low bits.
  for (AudioChannelLayoutTag tag : supported) {
    if ((tag & 0xFFFF) == channels) return tag;
  }
  return kAudioChannelLayoutTag_DiscreteInOrder | channels;
}

CHostUnit::~CHostUnit() {
  close();
}

CError* CHostUnit::open(AudioComponent component) {
  close();
  const OSStatus status = AudioComponentInstanceNew(component, &m_unit);
  if (status != noErr) return failStatus(__LINE__, "opening an instance", status);
  return nullptr;
}

void CHostUnit::close() {
  if (!m_unit) return;
  unconfigure();
  AudioComponentInstanceDispose(m_unit);
  m_unit = nullptr;
}

CError* CHostUnit::configure(double sampleRate, UInt32 channels, UInt32 maxFrames) {
  if (!m_unit) return fail(__LINE__, "no instance is open");
  unconfigure();
  std::vector<UInt32> counts;
  const std::string allowed = equalChannelCounts(counts);
  if (!allowed.empty() && std::find(counts.begin(), counts.end(), channels) == counts.end())
    return fail(__LINE__, "the effect takes " + allowed + " channels, not " +
                              std::to_string(channels));
  if (channels == 0 || channels > 64) return fail(__LINE__, "unsupported channel count");
  AudioStreamBasicDescription f{};
  f.mSampleRate = sampleRate;
  f.mFormatID = kAudioFormatLinearPCM;
  f.mFormatFlags =
      kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked | kAudioFormatFlagIsNonInterleaved;
  f.mBytesPerPacket = f.mBytesPerFrame = sizeof(float);
  f.mFramesPerPacket = 1;
  f.mChannelsPerFrame = channels;
  f.mBitsPerChannel = 32;
  OSStatus s = AudioUnitSetProperty(m_unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input,
                                    0, &f, sizeof f);
  if (s != noErr) {
    return fail(__LINE__, "the effect does not accept " + std::to_string(channels) +
                              " input channels at " + hostPlainNumber(sampleRate) + " Hz (status " +
                              std::to_string(s) + ")");
  }
  s = AudioUnitSetProperty(m_unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0, &f,
                           sizeof f);
  if (s != noErr) {
    return fail(__LINE__, "the effect does not accept " + std::to_string(channels) +
                              " output channels (status " + std::to_string(s) + ")");
  }
  for (AudioUnitScope scope : {kAudioUnitScope_Input, kAudioUnitScope_Output}) {
    if (CError* e = setLayout(scope, channels)) return e;
  }
  s = AudioUnitSetProperty(m_unit, kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global,
                           0, &maxFrames, sizeof maxFrames);
  if (s != noErr) return failStatus(__LINE__, "setting the block size", s);
  AURenderCallbackStruct callback{feed, this};
  s = AudioUnitSetProperty(m_unit, kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 0,
                           &callback, sizeof callback);
  if (s != noErr) return failStatus(__LINE__, "setting the input callback", s);
  s = AudioUnitInitialize(m_unit);
  if (s != noErr) return failStatus(__LINE__, "initialising the effect", s);
  m_initialised = true;
  m_sampleRate = sampleRate;
  m_channels = channels;
  m_maxFrames = maxFrames;
  m_sampleTime = 0;
  m_outList.assign(AUBufferListSize(channels), 0);
  return nullptr;
}

std::string CHostUnit::equalChannelCounts(std::vector<UInt32>& counts) const {
  counts.clear();
  UInt32 size = 0;
  Boolean writable = false;
  if (AudioUnitGetPropertyInfo(m_unit, kAudioUnitProperty_SupportedNumChannels,
                               kAudioUnitScope_Global, 0, &size, &writable) != noErr ||
      size < sizeof(AUChannelInfo))
    return {};
  std::vector<AUChannelInfo> table(size / sizeof(AUChannelInfo));
  if (AudioUnitGetProperty(m_unit, kAudioUnitProperty_SupportedNumChannels,
                           kAudioUnitScope_Global, 0, table.data(), &size) != noErr)
    return {};
  table.resize(std::min<size_t>(table.size(), size / sizeof(AUChannelInfo)));
  for (const AUChannelInfo& pair : table) {
    // A negative count stands for "any": nothing to tell a host from that table.
    if (pair.inChannels < 0 || pair.outChannels < 0) {
      counts.clear();
      return {};
    }
    if (pair.inChannels == pair.outChannels && pair.inChannels > 0)
      counts.push_back(UInt32(pair.inChannels));
  }
  std::sort(counts.begin(), counts.end());
  counts.erase(std::unique(counts.begin(), counts.end()), counts.end());
  if (counts.empty()) return {};
  if (counts.size() > 2 && counts.back() - counts.front() + 1 == counts.size())
    return std::to_string(counts.front()) + " to " + std::to_string(counts.back());
  std::string text;
  for (size_t i = 0; i < counts.size(); ++i) {
    text += (i == 0 ? "" : i + 1 == counts.size() ? " or " : ", ") + std::to_string(counts[i]);
  }
  return text;
}

CError* CHostUnit::setLayout(AudioUnitScope scope, UInt32 channels) {
  // A unit that lists no layouts takes its channels from the stream format alone.
  UInt32 size = 0;
  Boolean writable = false;
  OSStatus s = AudioUnitGetPropertyInfo(m_unit, kAudioUnitProperty_SupportedChannelLayoutTags,
                                        scope, 0, &size, &writable);
  if (s != noErr || size < sizeof(AudioChannelLayoutTag)) return nullptr;
  std::vector<AudioChannelLayoutTag> tags(size / sizeof(AudioChannelLayoutTag));
  s = AudioUnitGetProperty(m_unit, kAudioUnitProperty_SupportedChannelLayoutTags, scope, 0,
                           tags.data(), &size);
  if (s != noErr) return failStatus(__LINE__, "reading the channel layouts", s);
  tags.resize(std::min<size_t>(tags.size(), size / sizeof(AudioChannelLayoutTag)));
  AudioChannelLayout layout{};
  layout.mChannelLayoutTag = hostLayoutTag(tags, channels);
  s = AudioUnitSetProperty(m_unit, kAudioUnitProperty_AudioChannelLayout, scope, 0, &layout,
                           UInt32(AUChannelLayoutSize(0)));
  if (s != noErr) {
    return fail(__LINE__, "the effect does not accept a layout of " + std::to_string(channels) +
                              (scope == kAudioUnitScope_Input ? " input" : " output") +
                              " channels (status " + std::to_string(s) + ")");
  }
  return nullptr;
}

void CHostUnit::unconfigure() {
  if (m_unit && m_initialised) AudioUnitUninitialize(m_unit);
  m_initialised = false;
}

CError* CHostUnit::parameters(std::vector<SHostParam>& out) const {
  out.clear();
  if (!m_unit) return fail(__LINE__, "no instance is open");
  UInt32 size = 0;
  Boolean writable = false;
  OSStatus s = AudioUnitGetPropertyInfo(m_unit, kAudioUnitProperty_ParameterList,
                                        kAudioUnitScope_Global, 0, &size, &writable);
  if (s != noErr) return failStatus(__LINE__, "reading the parameter list", s);
  std::vector<AudioUnitParameterID> ids(size / sizeof(AudioUnitParameterID));
  if (!ids.empty()) {
    s = AudioUnitGetProperty(m_unit, kAudioUnitProperty_ParameterList, kAudioUnitScope_Global, 0,
                             ids.data(), &size);
    if (s != noErr) return failStatus(__LINE__, "reading the parameter list", s);
  }
  for (AudioUnitParameterID id : ids) {
    AudioUnitParameterInfo info{};
    UInt32 infoSize = sizeof info;
    s = AudioUnitGetProperty(m_unit, kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global, id,
                             &info, &infoSize);
    if (s != noErr) return failStatus(__LINE__, "reading parameter information", s);
    SHostParam p;
    p.id = id;
    if (info.flags & kAudioUnitParameterFlag_HasCFNameString) {
      p.name = fromCF(info.cfNameString);
    } else {
      p.name.assign(info.name, strnlen(info.name, sizeof info.name));
    }
    p.unit = fromCF(info.unitName);
    if (info.flags & kAudioUnitParameterFlag_CFNameRelease) {
      if (info.flags & kAudioUnitParameterFlag_HasCFNameString) CFRelease(info.cfNameString);
      CFRelease(info.unitName);
    }
    p.minValue = info.minValue;
    p.maxValue = info.maxValue;
    p.defaultValue = info.defaultValue;
    p.flags = info.flags;
    out.push_back(std::move(p));
  }
  return nullptr;
}

CError* CHostUnit::fullName(AudioUnitParameterID id, std::string& out) const {
  out.clear();
  if (!m_unit) return fail(__LINE__, "no instance is open");
  UInt32 size = 0;
  Boolean writable = false;
  if (AudioUnitGetPropertyInfo(m_unit, kAudioUnitProperty_ParameterIDName, kAudioUnitScope_Global,
                               0, &size, &writable) != noErr ||
      size < sizeof(AudioUnitParameterIDName))
    return nullptr;  // a unit without the property has one name only
  AudioUnitParameterIDName request{id, kAudioUnitParameterName_Full, nullptr};
  size = sizeof request;
  const OSStatus s = AudioUnitGetProperty(m_unit, kAudioUnitProperty_ParameterIDName,
                                          kAudioUnitScope_Global, 0, &request, &size);
  if (s != noErr) return failStatus(__LINE__, "reading a parameter's name", s);
  out = fromCF(request.outName);
  if (request.outName) CFRelease(request.outName);
  return nullptr;
}

bool CHostUnit::findParameter(const std::string& name, SHostParam& out) const {
  std::vector<SHostParam> all;
  if (CError* e = parameters(all)) {
    CError::free(e);
    return false;
  }
  for (auto& p : all) {
    if (sameName(p.name, name)) {
      out = p;
      return true;
    }
  }
  return false;
}

CError* CHostUnit::setParameter(AudioUnitParameterID id, float value, UInt32 offset) {
  const OSStatus s = AudioUnitSetParameter(m_unit, id, kAudioUnitScope_Global, 0, value, offset);
  if (s != noErr) return failStatus(__LINE__, "setting a parameter", s);
  return nullptr;
}

CError* CHostUnit::getParameter(AudioUnitParameterID id, float& value) const {
  const OSStatus s = AudioUnitGetParameter(m_unit, id, kAudioUnitScope_Global, 0, &value);
  if (s != noErr) return failStatus(__LINE__, "reading a parameter", s);
  return nullptr;
}

CError* CHostUnit::valueToText(AudioUnitParameterID id, float value, std::string& out) const {
  out.clear();
  AudioUnitParameterStringFromValue request{id, &value, nullptr};
  UInt32 size = sizeof request;
  const OSStatus s = AudioUnitGetProperty(m_unit, kAudioUnitProperty_ParameterStringFromValue,
                                          kAudioUnitScope_Global, 0, &request, &size);
  if (s != noErr) return failStatus(__LINE__, "converting a value to text", s);
  out = fromCF(request.outString);
  CFRelease(request.outString);
  return nullptr;
}

CError* CHostUnit::textToValue(AudioUnitParameterID id, const std::string& text, float& out) const {
  CFStringRef s =
      CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(text.data()),
                              static_cast<CFIndex>(text.size()), kCFStringEncodingUTF8, false);
  if (!s) return fail(__LINE__, "the text '" + text + "' is not valid UTF-8");
  AudioUnitParameterValueFromString request{id, s, 0.0f};
  UInt32 size = sizeof request;
  const OSStatus status = AudioUnitGetProperty(m_unit, kAudioUnitProperty_ParameterValueFromString,
                                               kAudioUnitScope_Global, 0, &request, &size);
  CFRelease(s);
  if (status != noErr) return failStatus(__LINE__, "converting text to a value", status);
  out = request.outValue;
  return nullptr;
}

CError* CHostUnit::presets(std::vector<std::string>& out) const {
  out.clear();
  CFArrayRef array = nullptr;
  UInt32 size = sizeof array;
  const OSStatus s = AudioUnitGetProperty(m_unit, kAudioUnitProperty_FactoryPresets,
                                          kAudioUnitScope_Global, 0, &array, &size);
  if (s == kAudioUnitErr_InvalidProperty) return nullptr;  // no factory presets
  if (s != noErr) return failStatus(__LINE__, "reading the factory presets", s);
  if (!array) return nullptr;
  const CFIndex count = CFArrayGetCount(array);
  for (CFIndex i = 0; i < count; ++i) {
    const auto* preset = static_cast<const AUPreset*>(CFArrayGetValueAtIndex(array, i));
    out.push_back(preset ? fromCF(preset->presetName) : std::string());
  }
  CFRelease(array);
  return nullptr;
}

CError* CHostUnit::applyPreset(const std::string& name) {
  std::vector<std::string> names;
  if (CError* e = presets(names)) return e;
  for (size_t i = 0; i < names.size(); ++i) {
    if (sameName(names[i], name)) return applyPreset(static_cast<SInt32>(i));
  }
  return fail(__LINE__, "unknown preset '" + name + "' (list them with --list-presets)");
}

CError* CHostUnit::applyPreset(SInt32 number) {
  CFArrayRef array = nullptr;
  UInt32 size = sizeof array;
  OSStatus s = AudioUnitGetProperty(m_unit, kAudioUnitProperty_FactoryPresets,
                                    kAudioUnitScope_Global, 0, &array, &size);
  if (s != noErr || !array) return failStatus(__LINE__, "reading the factory presets", s);
  if (number < 0 || number >= CFArrayGetCount(array)) {
    CFRelease(array);
    return fail(__LINE__, "preset number " + std::to_string(number) + " is out of range");
  }
  AUPreset preset = *static_cast<const AUPreset*>(CFArrayGetValueAtIndex(array, number));
  s = AudioUnitSetProperty(m_unit, kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0,
                           &preset, sizeof preset);
  CFRelease(array);
  if (s != noErr) return failStatus(__LINE__, "applying a factory preset", s);
  return nullptr;
}

CError* CHostUnit::saveState(std::vector<uint8_t>& out) const {
  out.clear();
  CFPropertyListRef list = nullptr;
  UInt32 size = sizeof list;
  const OSStatus s = AudioUnitGetProperty(m_unit, kAudioUnitProperty_ClassInfo,
                                          kAudioUnitScope_Global, 0, &list, &size);
  if (s != noErr || !list) return failStatus(__LINE__, "saving the state", s);
  CError* error = nullptr;
  CFStringRef key = makeKey(kStateKey);
  const void* value = CFGetTypeID(list) == CFDictionaryGetTypeID()
                          ? CFDictionaryGetValue(static_cast<CFDictionaryRef>(list), key)
                          : nullptr;
  if (value && CFGetTypeID(value) == CFDataGetTypeID()) {
    auto data = static_cast<CFDataRef>(value);
    const UInt8* bytes = CFDataGetBytePtr(data);
    out.assign(bytes, bytes + CFDataGetLength(data));
  } else {
    error = fail(__LINE__, "the effect saved no state blob");
  }
  CFRelease(key);
  CFRelease(list);
  return error;
}

CError* CHostUnit::loadState(const std::vector<uint8_t>& blob) {
  // The blob goes into the unit's own current class info, so the identifying items
  // match this registration.
  CFPropertyListRef list = nullptr;
  UInt32 size = sizeof list;
  OSStatus s = AudioUnitGetProperty(m_unit, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0,
                                    &list, &size);
  if (s != noErr || !list) return failStatus(__LINE__, "reading the current state", s);
  if (CFGetTypeID(list) != CFDictionaryGetTypeID()) {
    CFRelease(list);
    return fail(__LINE__, "the effect's class info is not a dictionary");
  }
  CFMutableDictionaryRef dict = CFDictionaryCreateMutable(
      nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  CFDataRef data = CFDataCreate(nullptr, blob.data(), static_cast<CFIndex>(blob.size()));
  CFStringRef stateKey = makeKey(kStateKey);
  if (!dict || !data || !stateKey) {
    if (dict) CFRelease(dict);
    if (data) CFRelease(data);
    if (stateKey) CFRelease(stateKey);
    CFRelease(list);
    return fail(__LINE__, "out of memory");
  }
  for (const char* name : kClassInfoKeys) {
    CFStringRef key = makeKey(name);
    const void* value = CFDictionaryGetValue(static_cast<CFDictionaryRef>(list), key);
    if (value) CFDictionarySetValue(dict, key, value);
    CFRelease(key);
  }
  CFDictionarySetValue(dict, stateKey, data);
  CFPropertyListRef in = dict;
  s = AudioUnitSetProperty(m_unit, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &in,
                           sizeof in);
  CFRelease(stateKey);
  CFRelease(data);
  CFRelease(dict);
  CFRelease(list);
  if (s == kAudioUnitErr_InvalidPropertyValue)
    return fail(__LINE__, "the effect refused it as damaged or not its own");
  if (s != noErr) return failStatus(__LINE__, "restoring the state", s);
  return nullptr;
}

CError* CHostUnit::viewFactoryClass(std::string& out) const {
  out.clear();
  AudioUnitCocoaViewInfo info{};
  UInt32 size = sizeof info;
  const OSStatus status =
      AudioUnitGetProperty(m_unit, kAudioUnitProperty_CocoaUI, kAudioUnitScope_Global, 0, &info,
                           &size);
  if (status != noErr) return failStatus(__LINE__, "reading the editor's view class", status);
  if (size < sizeof info) return fail(__LINE__, "the effect names no editor view class");
  out = fromCF(info.mCocoaAUViewClass[0]);
  if (info.mCocoaAUViewClass[0]) CFRelease(info.mCocoaAUViewClass[0]);
  if (info.mCocoaAUViewBundleLocation) CFRelease(info.mCocoaAUViewBundleLocation);
  if (out.empty()) return fail(__LINE__, "the effect names no editor view class");
  return nullptr;
}

CError* CHostUnit::latencyFrames(UInt32& out) const {
  out = 0;
  Float64 seconds = 0;
  UInt32 size = sizeof seconds;
  const OSStatus s = AudioUnitGetProperty(m_unit, kAudioUnitProperty_Latency,
                                          kAudioUnitScope_Global, 0, &seconds, &size);
  if (s != noErr) return failStatus(__LINE__, "reading the latency", s);
  if (!std::isfinite(seconds) || seconds < 0 || seconds > 60)
    return fail(__LINE__, "the effect reports an impossible latency");
  out = static_cast<UInt32>(std::lround(seconds * m_sampleRate));
  return nullptr;
}

CError* CHostUnit::setFlag(AudioUnitPropertyID id, bool on, int line, const char* what) {
  const UInt32 flag = on ? 1 : 0;
  const OSStatus s =
      AudioUnitSetProperty(m_unit, id, kAudioUnitScope_Global, 0, &flag, sizeof flag);
  if (s != noErr) return failStatus(line, what, s);
  return nullptr;
}

CError* CHostUnit::setBypass(bool on) {
  return setFlag(kAudioUnitProperty_BypassEffect, on, __LINE__, "switching bypass");
}

CError* CHostUnit::setOffline(bool on) {
  return setFlag(kAudioUnitProperty_OfflineRender, on, __LINE__, "switching offline rendering");
}

OSStatus CHostUnit::feed(void* self, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32,
                         UInt32 frames, AudioBufferList* io) {
  auto* host = static_cast<CHostUnit*>(self);
  if (frames > host->m_inFrames) return kAudioUnitErr_TooManyFramesToProcess;
  for (UInt32 b = 0; b < io->mNumberBuffers; ++b) {
    const float* src = b < host->m_channels ? host->m_in[b] : nullptr;
    auto& buffer = io->mBuffers[b];
    if (!buffer.mData) {
      // The unit asks for our memory; it only reads it.
      buffer.mData = const_cast<float*>(src);
      continue;
    }
    if (src)
      std::memcpy(buffer.mData, src, frames * sizeof(float));
    else
      std::memset(buffer.mData, 0, frames * sizeof(float));
  }
  return noErr;
}

CError* CHostUnit::render(const float* const* in, float* const* out, UInt32 frames) {
  if (!m_initialised) return fail(__LINE__, "the effect is not initialised");
  m_in = in;
  m_inFrames = frames;
  auto* list = reinterpret_cast<AudioBufferList*>(m_outList.data());
  list->mNumberBuffers = m_channels;
  for (UInt32 c = 0; c < m_channels; ++c)
    list->mBuffers[c] = AudioBuffer{1, frames * UInt32(sizeof(float)), out[c]};
  AudioUnitRenderActionFlags flags = 0;
  AudioTimeStamp ts{};
  ts.mSampleTime = m_sampleTime;
  ts.mFlags = kAudioTimeStampSampleTimeValid;
  const OSStatus s = AudioUnitRender(m_unit, &flags, &ts, 0, frames, list);
  m_in = nullptr;
  if (s != noErr) return failStatus(__LINE__, "rendering", s);
  // A unit may hand back its own buffers: copy them into the host's.
  for (UInt32 c = 0; c < m_channels; ++c) {
    if (list->mBuffers[c].mData != out[c] && list->mBuffers[c].mData)
      std::memcpy(out[c], list->mBuffers[c].mData, frames * sizeof(float));
  }
  m_sampleTime += frames;
  return nullptr;
}

}  // namespace zun
