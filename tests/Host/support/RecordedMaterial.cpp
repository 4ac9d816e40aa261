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
const Kit kMoreKits[10] = {
    {"Audiophob",
     ZUN_KITS "Audiophob/",
     {"86335__zgump__tom-0105.wav", "25671__walter-odington__garage-city-snare-snappy.wav",
      "99931__menegass__noise-tom1.wav", "99930__menegass__noise-tom0.wav",
      "116973__cbeeching__hat-light.wav", "156272__dayvonjersen__fxshake5.wav"},
     {}},
    {"BJA_Pacific",
     ZUN_KITS "BJA_Pacific/",
     {"BD_08.aiff", "SN_08.aiff", "TM_08.aiff", "TM2_08.aiff", "HH_08.aiff", "HH_05.aiff"},
     {}},
    {"ColomboAcousticDrumkit",
     ZUN_KITS "ColomboAcousticDrumkit/",
     {"bassdrum-4mics-br-stereo-normal3.flac", "snare-opaque-normal-mic-normal_shot2.flac",
      "tom-mid-1.flac", "tom-low-1.flac", "hihat-closed-6.flac", "hihat-closed-1.flac"},
     {}},
    {"ForzeeStereo",
     ZUN_KITS "ForzeeStereo/",
     {"Kick-4.wav", "Snare-4.wav", "TomMid-4.wav", "TomLow-4.wav", "HiHatClosed-3.wav",
      "HiHatClosed-1.wav"},
     {}},
    {"Gimme A Hand",
     ZUN_KITS "Gimme A Hand 1.0/",
     {"CajonThumps-Hard.wav", "CajonSlaps-Hard.wav", "BongoHi-Hard.wav", "BongoLo-Hard.wav",
      "Tambourine-Hard.wav", "Maraca-Hard.wav"},
     {}},
    {"HardElectro1",
     ZUN_KITS "HardElectro1/",
     {"HardHse_K_02.flac", "PowR_SN_1.flac", "HardHse_K_03_B.flac", "PowR_BD_1.flac",
      "Hard_CHH_01.flac", "CHH_1.flac"},
     {}},
    {"Millo-Drums_v.1",
     ZUN_KITS "Millo-Drums_v.1/",
     {"bd1.flac", "snare3.flac", "tom1_1.flac", "tom2_1.flac", "closehihat3.flac",
      "pedalhihat.flac"},
     {}},
    {"The Black Pearl",
     ZUN_KITS "The Black Pearl 1.0/",
     {"PearlKick-Hard.wav", "PearlSnare-Hard.wav", "PearlTom1-Hard.wav", "PearlTomFloor-Hard.wav",
      "SabianHatClosed-Hard.wav", "SabianHatClosed-Med.wav"},
     {}},
    {"circAfrique v4",
     ZUN_KITS "circAfrique v4/",
     {"Dununba1 Head Hit.wav", "Djembe1 Slap.wav", "Djembe1 Tone.wav", "Sangban1 Head Hit.wav",
      "Kenkeni1 Bell Hit.wav", "Sangban1 Bell Hit.wav"},
     {}},
    {"rumpf_kit_z01_h2",
     ZUN_KITS "rumpf_kit_z01_h2/",
     {"beats_06-38.flac", "beats_01-21.flac", "beats_08-18.flac", "beats_08-17.flac",
      "beats_09-10.flac", "beats_06-28.flac"},
     {}},
};
#undef ZUN_KITS

namespace {
// v, sampled at `from` Hz, at 44.1 kHz: a Blackman-windowed sinc, 32 input samples either
// side, cut off a little below the lower of the two Nyquist frequencies.
std::vector<float> resampled(const std::vector<float>& v, double from) {
  const double step = from / kMaterialRate;
  const double cutoff = 0.5 * std::min(1.0, 1.0 / step) * 0.95;  // cycles per input sample
  const int half = 32;
  std::vector<float> out(size_t(double(v.size()) / step));
  for (size_t j = 0; j < out.size(); ++j) {
    const double t = double(j) * step;
    const long centre = long(std::floor(t));
    double sum = 0.0;
    for (long k = centre - half + 1; k <= centre + half; ++k) {
      if (k < 0 || k >= long(v.size())) continue;
      const double x = t - double(k);
      const double w = 0.42 + 0.5 * std::cos(M_PI * x / half) + 0.08 * std::cos(2.0 * M_PI * x / half);
      const double a = 2.0 * M_PI * cutoff * x;
      sum += v[size_t(k)] * 2.0 * cutoff * (x == 0.0 ? 1.0 : std::sin(a) / a) * w;
    }
    out[j] = float(sum);
  }
  return out;
}
}  // namespace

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
  if (!swrtest::readAudio(path, a) || a.channels < 1 || a.channels > 2 || a.rate < 8000 ||
      a.rate > 192000) {
    why = path + " cannot be read as mono or stereo audio";
    return false;
  }
  out.assign(a.frames(), 0.0f);
  for (size_t i = 0; i < out.size(); ++i) {
    float sum = 0.0f;
    for (int c = 0; c < a.channels; ++c) sum += a.samples[i * a.channels + c];
    out[i] = sum / float(a.channels);
  }
  if (a.rate != int(kMaterialRate)) out = resampled(out, a.rate);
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

Planes groove(const Kit& kit, const Recordings& r, double bpm, double peakDb) {
  const double sixteenth = 60.0 / bpm / 4.0 * kMaterialRate;
  auto at = [&](int step) { return size_t(std::lround(step * sixteenth)); };
  std::vector<float> m(at(32) + size_t(kMaterialRate));
  for (int step = 0; step < 28; ++step)
    place(m, r.at(kit.hard[step % 2 ? hatOffBeat : hat]), at(step), step % 2 ? 0.35f : 0.5f);
  for (int step : {0, 10, 16, 26}) place(m, r.at(kit.hard[kick]), at(step), 0.7f);
  for (int step : {4, 12, 20}) place(m, r.at(kit.hard[snare]), at(step), 0.7f);
  place(m, r.at(kit.hard[tom]), at(28), 0.7f);
  place(m, r.at(kit.hard[floorTom]), at(30), 0.7f);
  const float scale = float(std::pow(10.0, peakDb / 20.0)) / peakOf(m);
  for (float& v : m) v *= scale;
  return {m};
}

Roll roll(const Kit& kit, const Recordings& r, double bpm, bool inGroove, double peakDb) {
  const double thirtySecond = 60.0 / bpm / 8.0 * kMaterialRate;
  auto at = [&](int step) { return size_t(std::lround(0.1 * kMaterialRate + step * thirtySecond)); };
  const int rollFrom = inGroove ? 48 : 0, downbeat = rollFrom + 16;
  std::vector<float> m(at(downbeat) + size_t(0.25 * kMaterialRate));
  if (inGroove) {
    for (int step = 0; step < rollFrom; step += 2)
      place(m, r.at(kit.hard[step % 4 ? hatOffBeat : hat]), at(step), step % 4 ? 0.35f : 0.5f);
    for (int step : {0, 20, 32}) place(m, r.at(kit.hard[kick]), at(step), 0.7f);
    place(m, r.at(kit.hard[snare]), at(8), 0.7f);
    place(m, r.at(kit.hard[snare]), at(24) - size_t(0.03 * kMaterialRate), 0.25f);
    place(m, r.at(kit.hard[snare]), at(24), 0.7f);
    place(m, r.at(kit.hard[snare]), at(40), 0.7f);
  }
  for (int step = rollFrom; step < downbeat; ++step)
    place(m, r.at(kit.hard[snare]), at(step), step % 4 ? 0.4f : 0.6f);
  place(m, r.at(kit.hard[kick]), at(downbeat), 0.7f);
  place(m, r.at(kit.hard[snare]), at(downbeat), 0.7f);
  const float scale = float(std::pow(10.0, peakDb / 20.0)) / peakOf(m);
  for (float& v : m) v *= scale;
  const size_t onset = onsetOf(r.at(kit.hard[snare]));
  return {{m}, at(rollFrom) + onset, at(downbeat) + onset, at(downbeat) + onset};
}

}  // namespace hosttest
