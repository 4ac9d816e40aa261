#include "EditorChurn.h"

#include <atomic>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace hosttest {

namespace {

constexpr AudioUnitPropertyID kClientId = 64000, kRelease = 64001, kRequest = 65000,
                              kUpdate = 70000, kUpdateSize = 75000;

const char* const kNames[] = {"plugin.modMain.modSurgewinder.surgewind",
                              "plugin.modMain.modSurgewinder.mainalgo",
                              "plugin.modMain.oversampling", "plugin.modMain.modOutGain.gain"};

void u32(std::vector<uint8_t>& m, uint32_t v) {
  for (int i = 0; i < 4; ++i) m.push_back(uint8_t(v >> (8 * i)));
}
void f64(std::vector<uint8_t>& m, double v) {
  uint8_t b[8];
  std::memcpy(b, &v, 8);
  m.insert(m.end(), b, b + 8);
}
void str(std::vector<uint8_t>& m, const std::string& s) {
  u32(m, uint32_t(s.size()));
  m.insert(m.end(), s.begin(), s.end());
}

OSStatus request(AudioUnit unit, uint32_t client, const std::vector<uint8_t>& m) {
  return AudioUnitSetProperty(unit, kRequest + client, kAudioUnitScope_Global,
                              AudioUnitElement(m.size()), m.data(), UInt32(m.size()));
}

// Takes every update waiting for the client; false when a poll failed.
bool drain(AudioUnit unit, uint32_t client) {
  std::vector<uint8_t> buffer;
  for (;;) {
    uint32_t size = 0;
    UInt32 n = 4;
    if (AudioUnitGetProperty(unit, kUpdateSize + client, kAudioUnitScope_Global, 0, &size, &n))
      return false;
    if (size == 0) return true;
    buffer.resize(size);
    n = size;
    if (AudioUnitGetProperty(unit, kUpdate + client, kAudioUnitScope_Global, size, buffer.data(),
                             &n))
      return false;
  }
}

}  // namespace

OSStatus editorSetValues(zun::CHostUnit& unit, const std::string& name,
                         const std::vector<double>& values, uint32_t group) {
  AudioUnit au = unit.unit();
  uint32_t client = 0;
  UInt32 n = 4;
  if (OSStatus s = AudioUnitGetProperty(au, kClientId, kAudioUnitScope_Global, 0, &client, &n))
    return s;
  const uint32_t listenId = (client << 16) + 1;
  std::vector<uint8_t> listen;
  str(listen, "listen-param");
  str(listen, name);
  u32(listen, listenId);
  // Float elements from the first of one group: group, first, count, truncate, element size,
  // data type, single group, single element.
  const uint32_t count = uint32_t(values.size());
  std::vector<uint8_t> change;
  str(change, "change-param");
  u32(change, listenId);
  u32(change, 0);
  for (uint32_t field : {group, 0u, count, 0u, 1u, 0u, group == 0 ? 1u : 0u, count == 1 ? 1u : 0u})
    u32(change, field);
  for (double v : values) f64(change, v);
  OSStatus s = request(au, client, listen);
  if (s == noErr) s = request(au, client, change);
  if (s == noErr && !drain(au, client)) s = -1;
  const OSStatus released =
      AudioUnitSetProperty(au, kRelease, kAudioUnitScope_Global, 0, &client, 4);
  return s != noErr ? s : released;
}

OSStatus editorSetValue(zun::CHostUnit& unit, const std::string& name, double value) {
  return editorSetValues(unit, name, {value}, 0);
}

EditorChurn runEditorChurn(zun::CHostUnit& unit, int editors, int rounds, int blocks,
                           unsigned seed, bool crash) {
  EditorChurn result;
  AudioUnit au = unit.unit();
  {
    uint32_t probe = 0;
    UInt32 n = 4;
    if (AudioUnitGetProperty(au, kClientId, kAudioUnitScope_Global, 0, &probe, &n)) return result;
    AudioUnitSetProperty(au, kRelease, kAudioUnitScope_Global, 0, &probe, 4);
  }
  result.transport = true;
  zun::SHostParam algorithm, oversampling;
  const bool structural =
      unit.findParameter("Algorit", algorithm) && unit.findParameter("Oversmp", oversampling);

  std::atomic<bool> done{false};
  std::atomic<long> rendered{0}, changes{0}, attached{0}, listens{0}, refused{0}, failures{0};
  // One change per rendered block, as automation would bring them.
  std::thread changer([&] {
    std::mt19937 rng(seed);
    long seen = 0;
    while (structural && !done.load()) {
      if (rendered.load() == seen) {
        std::this_thread::yield();
        continue;
      }
      seen = rendered.load();
      const zun::SHostParam& p = rng() % 2 ? algorithm : oversampling;
      if (zun::CError* e = unit.setParameter(p.id, float(rng() % 5) / 4.0f)) {
        zun::CError::free(e);
        ++failures;
      }
      ++changes;
    }
  });
  std::vector<std::thread> threads;
  for (int t = 0; t < editors; ++t) {
    threads.emplace_back([&, t] {
      std::mt19937 rng(seed + 1 + unsigned(t));
      for (int r = 0; r < rounds; ++r) {
        uint32_t client = 0;
        UInt32 n = 4;
        if (AudioUnitGetProperty(au, kClientId, kAudioUnitScope_Global, 0, &client, &n)) {
          ++failures;
          continue;
        }
        ++attached;
        uint32_t sequence = 0;
        for (int k = 0; k < 6; ++k) {
          const bool invented = k % 2 == 1;
          const std::string name = invented ? "plugin.invented-" + std::to_string(rng())
                                            : kNames[rng() % 4];
          std::vector<uint8_t> m;
          str(m, "listen-param");
          str(m, name);
          u32(m, (client << 16) + ++sequence);
          const OSStatus s = request(au, client, m);
          if (invented) {
            if (s != noErr) ++refused;
            else ++failures;
          } else {
            if (s == noErr) ++listens;
            else ++failures;
          }
          if (!drain(au, client)) ++failures;
        }
        if ((r > 0 || !crash) &&
            AudioUnitSetProperty(au, kRelease, kAudioUnitScope_Global, 0, &client, 4) != noErr)
          ++failures;
      }
    });
  }
  std::vector<float> left(256), right(256), outLeft(256), outRight(256);
  for (size_t i = 0; i < left.size(); ++i) left[i] = right[i] = float((i % 64) / 64.0 - 0.5);
  const float* in[2] = {left.data(), right.data()};
  float* out[2] = {outLeft.data(), outRight.data()};
  for (int b = 0; b < blocks; ++b) {
    if (zun::CError* e = unit.render(in, out, 256)) {
      zun::CError::free(e);
      ++failures;
    }
    ++rendered;
  }
  // A loaded machine may not have run the changer yet: render on until it has changed
  // something, so the run always holds structural changes beside the editors.
  while (structural && changes.load() == 0) {
    if (zun::CError* e = unit.render(in, out, 256)) {
      zun::CError::free(e);
      ++failures;
    }
    ++rendered;
    std::this_thread::yield();
  }
  for (auto& t : threads) t.join();
  done = true;
  changer.join();
  result.structuralChanges = changes.load();
  result.attached = attached.load();
  result.listens = listens.load();
  result.refused = refused.load();
  result.failures = failures.load();
  return result;
}

}  // namespace hosttest
