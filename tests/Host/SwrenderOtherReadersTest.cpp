// The offline host's files as other tools read them, and theirs as the host reads them: a
// FLAC output's channel layout through the reference decoder (`flac -d`, `flac -t`,
// `metaflac --list`) for every channel count; outputs of no frame and of one in every
// format, sample format and channel count through `soxi`, `flac -t` and the sound-file
// library; inputs of no frame written by sox, flac and the library, and a FLAC stream
// that leaves its length unsaid.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "CChannelLayout.h"
#include "support/HostWrittenFile.h"
#include "support/InstalledTools.h"
#include "support/SoundFileBytes.h"
#include "support/SwrenderProduct.h"

namespace {

using swrtest::Audio;
using swrtest::runTool;
using swrtest::toolInstalled;

const std::string kFlac = "/usr/bin/flac";
const std::string kMetaflac = "/usr/bin/metaflac";
const std::string kSox = "/usr/bin/sox";
const std::string kSoxi = "/usr/bin/soxi";

// Runs of the host: on the test component for one or two channels (unity gain), on the
// product, bypassed, for more; the input comes out as it went in, its latency compensated.
class SwrenderOtherReaders : public testing::Test {
protected:
  swrtest::RunResult run(int channels, std::vector<std::string> args) {
    args.insert(args.begin(), {"--quiet", "--compensate"});
    if (channels <= 2) return swrtest::runInProcess(ZUN_TEST_COMPONENT_PATH, args);
    args.insert(args.begin(), {"--param", "Bypass=On"});
    return swrtest::runInProcess(ZUN_PRODUCT_COMPONENT_PATH, args);
  }

  zun::test::CScratchFolder dir{"swrender-readers"};
};

// The mask of the layout the host reads of a file (0 for none).
uint32_t hostReads(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  SF_INFO info{};
  SNDFILE* f = fd >= 0 ? sf_open_fd(fd, SFM_READ, &info, SF_FALSE) : nullptr;
  EXPECT_NE(f, nullptr) << path;
  std::string warning;
  const uint32_t mask = f ? zun::hostLayoutMask(zun::hostInputLayout(f, info, fd, warning)) : 0;
  EXPECT_EQ(warning, "");
  if (f) sf_close(f);
  if (fd >= 0) ::close(fd);
  return mask;
}

// A different level in each channel, so a channel out of place shows.
Audio levels(int channels, size_t frames) {
  Audio a;
  a.rate = 48000;
  a.channels = channels;
  for (size_t i = 0; i < frames; ++i) {
    for (int c = 0; c < channels; ++c)
      a.samples.push_back(float(0.5 * std::sin(0.01 * double(i + 1)) * (c + 1) / channels));
  }
  return a;
}

// Samples as 16-bit little-endian integers, interleaved, as a raw file holds them.
std::string raw16(const Audio& a) {
  std::string raw;
  for (const float x : a.samples) {
    const int v = int(std::lround(x * 32767.0));
    raw += char(v & 0xFF);
    raw += char((v >> 8) & 0xFF);
  }
  return raw;
}

// The channel mask a WAV file names: its WAVE_FORMAT_EXTENSIBLE mask, else plain.
uint32_t maskIn(const std::string& path, uint32_t plain) {
  uint32_t tag = 0, mask = 0;
  swrtest::wavFormat(swrtest::readBytes(path), tag, mask);
  return tag == 0xFFFE ? mask : plain;
}

// A FLAC output's channel layout as the reference decoder reads it, for every channel count
// and every mask of a table (FLAC's own layouts as the decoder reads a stream without a mask
// comment and as they were once taken, 5.0 and 5.1 with back surrounds, the layouts of the
// host's other layout tests, odd masks of one and two channels, two seeded random masks of
// each count), written by the host's writer: the mask comment is there exactly where the
// decoder would read another layout without it; `flac -t` passes; `flac -d` and the host
// give the input's mask back. The decoder's reading of a stream without a comment is
// learned from one (the host's of no layout), at 24 bits, where it always writes a mask;
// at 16 bits it writes mono and stereo as plain WAV, which then stands for that mask. A
// stream the reference encoder writes without a comment reads in the host as the decoder
// reads it. Whole runs of the host give the same for 5.0 and 5.1 in both forms.
TEST_F(SwrenderOtherReaders, TheReferenceFlacDecoderReadsEveryLayoutBack) {
  ASSERT_TRUE(toolInstalled(kFlac, "flac") && toolInstalled(kMetaflac, "flac"));
  const std::string d = dir.slashed();
  const std::string in = d + "in.wav", out = d + "out.flac", decoded = d + "decoded.wav",
                    back = d + "back.wav";
  auto commented = [&](const std::string& flac) {
    const swrtest::ToolRun list =
        runTool({kMetaflac, "--list", "--block-type=VORBIS_COMMENT", flac});
    EXPECT_EQ(list.status, 0) << list.err;
    return list.out.find("WAVEFORMATEXTENSIBLE_CHANNEL_MASK=") != std::string::npos;
  };
  auto decode = [&](const std::string& flac) {
    const swrtest::ToolRun test = runTool({kFlac, "-t", "-s", flac});
    EXPECT_EQ(test.status, 0) << test.err;
    const swrtest::ToolRun wav = runTool({kFlac, "-d", "-f", "-s", "-o", decoded, flac});
    EXPECT_EQ(wav.status, 0) << wav.err;
  };
  uint32_t reference[9] = {};
  uint32_t plainMeans[9] = {};  // what a plain WAV of 16 bits from the decoder stands for
  for (int channels = 1; channels <= 8; ++channels) {
    SCOPED_TRACE(std::to_string(channels) + " channels, no layout");
    bool plain16 = false;
    for (const int bits : {SF_FORMAT_PCM_16, SF_FORMAT_PCM_24}) {
      swrtest::throughFile(out, SF_FORMAT_FLAC | bits, channels, {}, std::nullopt, true);
      EXPECT_FALSE(commented(out));
      decode(out);
      uint32_t tag = 0, mask = 0;
      swrtest::wavFormat(swrtest::readBytes(decoded), tag, mask);
      if (bits == SF_FORMAT_PCM_24) {
        ASSERT_EQ(tag, 0xFFFEu);
        ASSERT_EQ(__builtin_popcount(mask), channels);
        reference[channels] = mask;
      } else {
        plain16 = tag != 0xFFFE;
      }
    }
    if (plain16) plainMeans[channels] = reference[channels];
    // The host reads it as the decoder does.
    uint32_t host = hostReads(out);
    EXPECT_EQ(host ? host : plainMeans[channels], reference[channels]);
    // A stream the reference encoder writes of raw samples has no comment, and reads in the
    // host as the decoder reads it.
    swrtest::writeBytes(d + "in.raw", raw16(levels(channels, 64)));
    const swrtest::ToolRun encode =
        runTool({kFlac, "-f", "-s", "--force-raw-format", "--endian=little", "--sign=signed",
                 "--channels=" + std::to_string(channels), "--bps=16", "--sample-rate=48000", "-o",
                 out, d + "in.raw"});
    ASSERT_EQ(encode.status, 0) << encode.err;
    EXPECT_FALSE(commented(out));
    host = hostReads(out);
    EXPECT_EQ(host ? host : plainMeans[channels], reference[channels]);
  }
  std::set<uint32_t> masks = {0x1,  0x2,   0x3,  0x4,   0x5,   0x100, 0x7,  0x103, 0x33,
                              0x37, 0x607, 0x3F, 0x60F, 0x70F, 0x63F, 0xFF, 0x13F, 0x3FF00};
  for (int channels = 1; channels <= 8; ++channels) masks.insert(reference[channels]);
  std::mt19937 random(103);
  for (int channels = 1; channels <= 8; ++channels) {
    for (int k = 0; k < 2; ++k) {
      uint32_t mask = 0;
      while (__builtin_popcount(mask) < channels) mask |= 1u << (random() % 18);
      masks.insert(mask);
    }
  }
  int walked = 0;
  for (const uint32_t mask : masks) {
    const int channels = __builtin_popcount(mask);
    if (channels > 8) continue;
    for (const int bits : {SF_FORMAT_PCM_16, SF_FORMAT_PCM_24}) {
      // The bit depth changes the decoder's output only for mono and stereo.
      if (channels > 2 && bits == SF_FORMAT_PCM_24) continue;
      char name[64];
      std::snprintf(name, sizeof name, "mask 0x%X, %d bits", mask,
                    bits == SF_FORMAT_PCM_16 ? 16 : 24);
      SCOPED_TRACE(name);
      const swrtest::SThroughFile f = swrtest::throughFile(
          out, SF_FORMAT_FLAC | bits, channels, swrtest::positionsOf(mask), std::nullopt, true);
      EXPECT_TRUE(f.kept);
      EXPECT_EQ(commented(out), mask != reference[channels]);
      decode(out);
      EXPECT_EQ(maskIn(decoded, plainMeans[channels]), mask);
      const uint32_t read = zun::hostLayoutMask(f.layout);
      EXPECT_EQ(read ? read : plainMeans[channels], mask);
      ++walked;
    }
  }
  EXPECT_GE(walked, 30);
  // Whole runs: a WAV of 5.0 or 5.1, with back or side surrounds, to FLAC and back.
  for (const uint32_t mask : {0x37u, 0x607u, 0x3Fu, 0x60Fu}) {
    char name[32];
    std::snprintf(name, sizeof name, "a run, mask 0x%X", mask);
    SCOPED_TRACE(name);
    const int channels = __builtin_popcount(mask);
    ASSERT_TRUE(swrtest::writeAudio(in, levels(channels, 64), SF_FORMAT_WAVEX | SF_FORMAT_PCM_16,
                                    swrtest::positionsOf(mask)));
    swrtest::RunResult r = run(channels, {in, out});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(commented(out), mask != reference[channels]);
    decode(out);
    EXPECT_EQ(maskIn(decoded, 0), mask);
    r = run(channels, {out, back});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(maskIn(back, 0), mask);
  }
}

// The forms of output: every container and sample format the host writes.
struct SForm {
  const char* extension;
  const char* sampleFormat;  // --sample-format
  int format;
};
const SForm kForms[] = {{"wav", "16", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
                        {"wav", "24", SF_FORMAT_WAV | SF_FORMAT_PCM_24},
                        {"wav", "32", SF_FORMAT_WAV | SF_FORMAT_PCM_32},
                        {"wav", "float", SF_FORMAT_WAV | SF_FORMAT_FLOAT},
                        {"aiff", "16", SF_FORMAT_AIFF | SF_FORMAT_PCM_16},
                        {"aiff", "24", SF_FORMAT_AIFF | SF_FORMAT_PCM_24},
                        {"aiff", "32", SF_FORMAT_AIFF | SF_FORMAT_PCM_32},
                        {"aiff", "float", SF_FORMAT_AIFF | SF_FORMAT_FLOAT},
                        {"flac", "16", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
                        {"flac", "24", SF_FORMAT_FLAC | SF_FORMAT_PCM_24}};

// The quantisation step of a format's samples (0 for float).
double stepOf(int format) {
  const int sub = format & SF_FORMAT_SUBMASK;
  return sub == SF_FORMAT_PCM_16   ? 1.0 / 32768
         : sub == SF_FORMAT_PCM_24 ? 1.0 / 8388608
         : sub == SF_FORMAT_PCM_32 ? 1.0 / 2147483648.0
                                   : 0.0;
}

// `soxi` reads a file as holding that many channels and frames, with no warning (it names
// no length for a file of none).
void expectSoxiReads(const std::string& path, int channels, size_t frames) {
  const swrtest::ToolRun info = runTool({kSoxi, path});
  EXPECT_EQ(info.status, 0) << info.err;
  EXPECT_EQ(info.err, "");
  EXPECT_NE(info.out.find("Channels       : " + std::to_string(channels) + "\n"), std::string::npos)
      << info.out;
  const size_t length = info.out.find(" samples ~");
  const size_t equals = info.out.rfind("= ", length);
  const std::string said = length == std::string::npos || equals == std::string::npos
                               ? "0"
                               : info.out.substr(equals + 2, length - equals - 2);
  EXPECT_EQ(said, std::to_string(frames)) << info.out;
}

// A file the host wrote of frames frames as other tools read it: `soxi` (channels, frames,
// no warning), `flac -t` for FLAC, and the sound-file library, sample for sample to the
// format's step. A FLAC stream of no frames counts none, which the format takes for a
// length it leaves unsaid: the library then gives its largest count, and reads no frame.
void expectOthersRead(const std::string& path, int format, const Audio& input) {
  expectSoxiReads(path, input.channels, input.frames());
  const bool flac = (format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC;
  if (flac) {
    const swrtest::ToolRun test = runTool({kFlac, "-t", "-s", path});
    EXPECT_EQ(test.status, 0) << test.err;
  }
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  if (!f) {
    ADD_FAILURE() << "the sound-file library reads no " << path << ": " << sf_strerror(nullptr);
    return;
  }
  EXPECT_EQ(info.channels, input.channels);
  EXPECT_EQ(info.format, format);
  if (flac && input.frames() == 0 && info.frames == SF_COUNT_MAX) info.frames = 0;
  EXPECT_EQ(info.frames, sf_count_t(input.frames()));
  std::vector<float> read(size_t(input.channels) * 4, 9.0f);
  EXPECT_EQ(sf_readf_float(f, read.data(), 4), sf_count_t(input.frames()));
  sf_close(f);
  for (size_t i = 0; i < input.samples.size(); ++i)
    EXPECT_NEAR(read[i], input.samples[i], stepOf(format)) << i;
}

// An output of no frame and one of a single frame, in every form and channel count, as the
// host's writer makes them, read by the other tools; and whole runs of the host to each
// container, of no frame and of one.
TEST_F(SwrenderOtherReaders, EmptyAndOneFrameOutputsReadInOtherTools) {
  ASSERT_TRUE(toolInstalled(kSoxi, "sox") && toolInstalled(kFlac, "flac"));
  const std::string d = dir.slashed();
  int checked = 0;
  for (int channels = 1; channels <= 8; ++channels) {
    for (const size_t frames : {size_t(0), size_t(1)}) {
      Audio input = levels(channels, frames);
      input.rate = 8000;
      for (const SForm& form : kForms) {
        const std::string out = d + "out." + form.extension;
        SCOPED_TRACE(std::to_string(channels) + " channels, " + std::to_string(frames) +
                     " frames, " + out + " of " + form.sampleFormat);
        swrtest::throughFile(out, form.format, channels, {}, input.samples, true);
        expectOthersRead(out, form.format, input);
        std::remove(out.c_str());
        ++checked;
      }
    }
  }
  EXPECT_EQ(checked, 8 * 2 * int(std::size(kForms)));
  for (const int channels : {2, 6}) {
    for (const size_t frames : {size_t(0), size_t(1)}) {
      const Audio input = levels(channels, frames);
      ASSERT_TRUE(swrtest::writeAudio(d + "in.wav", input, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
      for (const SForm& form : {kForms[3], kForms[4], kForms[7], kForms[9]}) {
        const std::string out = d + "run." + form.extension;
        SCOPED_TRACE("a run: " + std::to_string(channels) + " channels, " + std::to_string(frames) +
                     " frames, " + out + " of " + form.sampleFormat);
        const swrtest::RunResult r =
            run(channels, {"--sample-format", form.sampleFormat, d + "in.wav", out});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        expectOthersRead(out, form.format, input);
      }
    }
  }
}

// Inputs of no frame as other tools write them, in each of their formats, of one, two and
// six channels: sox (WAV and AIFF of integers, WAV of floats, FLAC), the reference FLAC
// encoder (from raw samples, none) and the sound-file library (WAV and AIFF, integers and
// floats; a FLAC file it would leave empty, which is no FLAC stream). Each renders to a WAV
// of no frame. And a FLAC stream that leaves its length unsaid (the reference encoder
// writing to a pipe) renders whole, every frame as the input's.
TEST_F(SwrenderOtherReaders, EmptyInputsOfOtherToolsAreRead) {
  ASSERT_TRUE(toolInstalled(kSox, "sox") && toolInstalled(kFlac, "flac"));
  const std::string d = dir.slashed();
  struct SMade {
    const char* tool;
    const char* name;
    std::vector<std::string> how;  // sox's options for the file, or the library's format
    int format = 0;
  };
  const SMade made[] = {
      {"sox", "s16.wav", {"-b", "16", "-e", "signed-integer"}},
      {"sox", "s24.wav", {"-b", "24", "-e", "signed-integer"}},
      {"sox", "s32.wav", {"-b", "32", "-e", "signed-integer"}},
      {"sox", "sf.wav", {"-b", "32", "-e", "floating-point"}},
      {"sox", "s16.aiff", {"-b", "16", "-e", "signed-integer"}},
      {"sox", "s24.aiff", {"-b", "24", "-e", "signed-integer"}},
      {"sox", "s32.aiff", {"-b", "32", "-e", "signed-integer"}},
      {"sox", "s16.flac", {"-b", "16"}},
      {"sox", "s24.flac", {"-b", "24"}},
      {"flac", "f16.flac", {"16"}},
      {"flac", "f24.flac", {"24"}},
      {"library", "l16.wav", {}, SF_FORMAT_WAV | SF_FORMAT_PCM_16},
      {"library", "lf.wav", {}, SF_FORMAT_WAV | SF_FORMAT_FLOAT},
      {"library", "l16.aiff", {}, SF_FORMAT_AIFF | SF_FORMAT_PCM_16},
      {"library", "lf.aiff", {}, SF_FORMAT_AIFF | SF_FORMAT_FLOAT},
  };
  for (const int channels : {1, 2, 6}) {
    for (const SMade& m : made) {
      const std::string path = d + m.name;
      SCOPED_TRACE(std::to_string(channels) + " channels, " + m.name + " by " + m.tool);
      const std::string tool = m.tool;
      if (tool == "sox") {
        std::vector<std::string> args{kSox, "-n", "-r", "48000", "-c", std::to_string(channels)};
        args.insert(args.end(), m.how.begin(), m.how.end());
        args.insert(args.end(), {path, "trim", "0", "0"});
        const swrtest::ToolRun made = runTool(args);
        ASSERT_EQ(made.status, 0) << made.err;
      } else if (tool == "flac") {
        // It takes no WAV without frames: raw samples, none of them.
        swrtest::writeBytes(d + "none.raw", "");
        const swrtest::ToolRun made =
            runTool({kFlac, "-f", "-s", "--force-raw-format", "--endian=little", "--sign=signed",
                     "--channels=" + std::to_string(channels), "--bps=" + m.how[0],
                     "--sample-rate=48000", "-o", path, d + "none.raw"});
        ASSERT_EQ(made.status, 0) << made.err;
      } else {
        Audio none;
        none.rate = 48000;
        none.channels = channels;
        ASSERT_TRUE(swrtest::writeAudio(path, none, m.format));
      }
      const swrtest::RunResult r = run(channels, {path, d + "out.wav"});
      ASSERT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.err, "");
      Audio back;
      ASSERT_TRUE(swrtest::readAudio(d + "out.wav", back));
      EXPECT_EQ(back.channels, channels);
      EXPECT_EQ(back.frames(), 0u);
    }
    if (testing::Test::HasFailure()) return;
  }
  // A stream written to a pipe cannot go back to its head to count its samples, and an
  // input read as one of unsaid length gives it none to count first.
  const Audio input = levels(2, 5000);
  ASSERT_TRUE(swrtest::writeAudio(d + "in.wav", input, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
  const swrtest::ToolRun stream =
      runTool({kFlac, "-s", "-c", "--ignore-chunk-sizes", d + "in.wav"});
  ASSERT_EQ(stream.status, 0) << stream.err;
  swrtest::writeBytes(d + "stream.flac", stream.out);
  SF_INFO info{};
  SNDFILE* f = sf_open((d + "stream.flac").c_str(), SFM_READ, &info);
  ASSERT_NE(f, nullptr);
  sf_close(f);
  ASSERT_EQ(info.frames, SF_COUNT_MAX) << "the stream says its length";
  const swrtest::RunResult r = run(2, {d + "stream.flac", d + "out.wav"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  Audio back;
  ASSERT_TRUE(swrtest::readAudio(d + "out.wav", back));
  ASSERT_EQ(back.samples.size(), input.samples.size());
  for (size_t i = 0; i < input.samples.size(); ++i)
    ASSERT_NEAR(back.samples[i], input.samples[i], 1.0 / 32768) << i;
}

}  // namespace
