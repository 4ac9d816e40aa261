// Writes the bundled input: a short stereo drum loop (kick, snare, hi-hats) at 48 kHz,
// made from sine sweeps and seeded noise so every build writes the same file.
#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kRate = 48000;
constexpr double kPi = 3.14159265358979323846;

struct Noise {
  uint32_t state = 0x2545F491u;
  float next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<float>(state) / 2147483648.0f - 1.0f;
  }
};

void kick(std::vector<float>& mono, size_t at) {
  double phase = 0;
  for (size_t i = 0; i < kRate / 3 && at + i < mono.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double freq = 50.0 + 110.0 * std::exp(-t * 30.0);
    phase += 2 * kPi * freq / kRate;
    mono[at + i] += static_cast<float>(0.9 * std::sin(phase) * std::exp(-t * 9.0));
  }
}

void snare(std::vector<float>& mono, size_t at, Noise& noise) {
  for (size_t i = 0; i < kRate / 4 && at + i < mono.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double body = 0.35 * std::sin(2 * kPi * 185.0 * t) * std::exp(-t * 25.0);
    mono[at + i] += static_cast<float>(body + 0.45 * noise.next() * std::exp(-t * 18.0));
  }
}

void hat(std::vector<float>& mono, size_t at, Noise& noise, float level) {
  float last = 0;
  for (size_t i = 0; i < kRate / 20 && at + i < mono.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    const float n = noise.next();
    mono[at + i] += static_cast<float>(level * (n - last) * std::exp(-t * 70.0));  // bright
    last = n;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: drumloop OUTPUT.wav [BARS]\n");
    return 2;
  }
  const int bars = argc == 3 ? std::atoi(argv[2]) : 2;
  if (bars < 1 || bars > 64) {
    std::fprintf(stderr, "drumloop: BARS must be 1 to 64\n");
    return 2;
  }
  // 120 beats per minute, four beats a bar, eighth-note hats.
  const size_t eighth = kRate / 4;
  const size_t frames = static_cast<size_t>(bars) * 8 * eighth;
  std::vector<float> drums(frames), hats(frames);
  Noise noise;
  for (size_t step = 0; step < static_cast<size_t>(bars) * 8; ++step) {
    const size_t at = step * eighth;
    const size_t inBar = step % 8;
    if (inBar == 0 || inBar == 5) kick(drums, at);
    if (inBar == 2 || inBar == 6) snare(drums, at, noise);
    hat(hats, at, noise, inBar % 2 ? 0.12f : 0.2f);
  }
  std::vector<float> stereo(frames * 2);
  for (size_t i = 0; i < frames; ++i) {
    stereo[2 * i] = 0.8f * (drums[i] + 0.8f * hats[i]);
    stereo[2 * i + 1] = 0.8f * (drums[i] + 1.2f * hats[i]);  // hats a little to the right
  }
  SF_INFO info{};
  info.samplerate = kRate;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
  SNDFILE* out = sf_open(argv[1], SFM_WRITE, &info);
  if (!out) {
    std::fprintf(stderr, "drumloop: cannot write '%s': %s\n", argv[1], sf_strerror(nullptr));
    return 1;
  }
  const bool ok = sf_writef_float(out, stereo.data(), static_cast<sf_count_t>(frames)) ==
                  static_cast<sf_count_t>(frames);
  if (sf_close(out) != 0 || !ok) {
    std::fprintf(stderr, "drumloop: cannot write '%s'\n", argv[1]);
    return 1;
  }
  return 0;
}
