#include "support/RecordedMaterial.h"

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "support/SwrenderFiles.h"

namespace hosttest {

const char* const kDrumNames[drumCount] = {"kick",   "snare",  "tom",
                                           "floor tom", "hi-hat", "off-beat hi-hat"};

#define ZUN_KITS "/usr/share/hydrogen/data/drumkits/"
const Kit kKits[6] = {
    {"GMRockKit",
     ZUN_KITS "GMRockKit/",
     {"Kick-Hard.wav", "Snare-Hard.wav", "Tom1-Hard.wav", "TomFloor-Hard.wav", "HatClosed-Hard.wav",
      "HatClosed-Med.wav"},
     {"Kick-Soft.wav", "Snare-Soft.wav", "Tom1-Soft.wav", "TomFloor-Soft.wav", nullptr, nullptr}},
    {"TR808EmulationKit",
     ZUN_KITS "TR808EmulationKit/",
     {"808_Kick_Long.flac", "808_Snare_1.flac", "808_Tom_Mid.flac", "808_Tom_Low.flac",
      "808_Hat_Closed.flac", "808_Hat_Pedal.flac"},
     {}},
    {"Millo_MultiLayered2",
     ZUN_KITS "Millo_MultiLayered2/",
     {"bd_03.flac", "rsnare_03.flac", "tom_02.flac", "floortom_02.flac", "hhclosed_03.flac",
      "hhclosed_02.flac"},
     {}},
    {"Millo_MultiLayered3",
     ZUN_KITS "Millo_MultiLayered3/",
     {"bd_03.flac", "sd_03.flac", "t1_02.flac", "ft_02.flac", "hh_03.flac", "hh_02.flac"},
     {}},
    {"VariBreaks",
     ZUN_KITS "VariBreaks/",
     {"VP Kick 1.flac", "VP Snare 1.flac", "VP Tom Mid.flac", "VP Tom Low.flac", "VP Hat 1 Cl.flac",
      "VP Hat 2 Cl.flac"},
     {}},
    {"ElectricEmpireKit",
     ZUN_KITS "ElectricEmpireKit/",
     {"EE_Kick_Hard_1.flac", "EE_Snare_1.flac", "EE_Drum_1.flac", "EE_Drum_2.flac",
      "EE_Hat_Cl_Bs.flac", "EE_Hat_Cl_Dirty.flac"},
     {}},
};
#undef ZUN_KITS

void MeasuredSuite::SetUp() {
  HostSuite::SetUp();
  if (HasFatalFailure()) return;
  if (!GetParam().product) GTEST_SKIP() << "measured on the product";
#ifdef ZUN_SANITIZED_TESTS
  GTEST_SKIP() << "measured in the plain build";
#endif
  zun::CHostUnit probe;
  openUnit(probe, kMaterialRate, 1, 512);
  if (HasFatalFailure()) return;
  findControls(probe);
}

bool readMono(const std::string& path, std::vector<float>& out, std::string& why) {
  swrtest::Audio a;
  if (!swrtest::readAudio(path, a) || a.channels < 1 || a.channels > 2 ||
      a.rate != int(kMaterialRate)) {
    why = path + " cannot be read as 44.1 kHz mono or stereo audio";
    return false;
  }
  out.assign(a.frames(), 0.0f);
  for (size_t i = 0; i < out.size(); ++i) {
    float sum = 0.0f;
    for (int c = 0; c < a.channels; ++c) sum += a.samples[i * a.channels + c];
    out[i] = sum / float(a.channels);
  }
  return true;
}

bool readKit(const Kit& kit, Recordings& out, std::string& why) {
  for (const auto* files : {kit.hard, kit.soft})
    for (int d = 0; d < drumCount; ++d) {
      if (!files[d] || out.count(files[d])) continue;
      if (!readMono(std::string(kit.folder) + files[d], out[files[d]], why)) {
        why = "no recorded drums: " + why +
              " (Debian's hydrogen-data and hydrogen-drumkits install the kits)";
        return false;
      }
    }
  return true;
}

float peakOf(const std::vector<float>& s) {
  float peak = 0.0f;
  for (float v : s) peak = std::max(peak, std::fabs(v));
  return peak;
}

size_t onsetOf(const std::vector<float>& s) {
  const float floor = peakOf(s) * float(std::pow(10.0, -30.0 / 20.0));
  for (size_t i = 0; i < s.size(); ++i)
    if (std::fabs(s[i]) >= floor) return i;
  return 0;
}

void place(std::vector<float>& into, const std::vector<float>& hit, size_t at, float level) {
  for (size_t i = 0; i < hit.size() && at + i < into.size(); ++i) into[at + i] += level * hit[i];
}

double energy(const Planes& p, size_t from, size_t count) {
  double e = 0.0;
  for (const auto& c : p)
    for (size_t i = from; i < from + count && i < c.size(); ++i) e += double(c[i]) * c[i];
  return e;
}

double changeDb(const Planes& in, const Planes& out, size_t latency, size_t from, size_t count) {
  return changeDb(in, out, latency, std::vector<size_t>{from}, count);
}

double changeDb(const Planes& in, const Planes& out, size_t latency,
                const std::vector<size_t>& from, size_t count) {
  double o = 0.0, i = 0.0;
  for (size_t f : from) {
    o += energy(out, f + latency, count);
    i += energy(in, f, count);
  }
  return 10.0 * std::log10(o / i);
}

std::vector<size_t> noteOnsets(const std::vector<float>& clip, double tail) {
  const size_t ms = size_t(0.001 * kMaterialRate);
  auto energyAt = [&](size_t at) {
    double e = 0.0;
    for (size_t i = at; i < at + ms && i < clip.size(); ++i) e += double(clip[i]) * clip[i];
    return e;
  };
  std::vector<size_t> onsets;
  for (int note = 0;; ++note) {
    const size_t at = size_t((0.1 + 0.25 * note) * kMaterialRate);
    if (double(at) + tail * kMaterialRate > double(clip.size())) break;
    if (double(at) < kMaterialRate) continue;
    const double before = energyAt(at);
    size_t onset = at;
    for (size_t k = 0; k <= 30; ++k)
      if (energyAt(at + k * ms) > 4.0 * before) {
        onset = at + k * ms;
        break;
      }
    onsets.push_back(onset);
  }
  return onsets;
}

void readInstrument(const std::string& file, double levelDb, std::vector<float>& out) {
  std::string why;
  ASSERT_TRUE(readMono(std::string(ZUN_HOST_DATA_DIR) + "/instruments/" + file, out, why)) << why;
  const float scale = float(std::pow(10.0, levelDb / 20.0)) / peakOf(out);
  for (float& v : out) v *= scale;
}

Strikes strikes(const std::vector<float>& s, double spacing, double levelDb, double after) {
  const size_t before = size_t(0.1 * kMaterialRate), step = size_t(spacing * kMaterialRate);
  const size_t last = before + size_t(std::ceil(1.0 / spacing)) * step;
  std::vector<float> m(last + size_t(after * kMaterialRate));
  const float level = float(std::pow(10.0, levelDb / 20.0)) / peakOf(s);
  for (size_t at = before; at <= last; at += step) place(m, s, at, level);
  const size_t onset = onsetOf(s);
  return {{m}, before + onset, last + onset};
}

}  // namespace hosttest
