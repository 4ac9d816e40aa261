// What the offline host's files keep and how other tools read them: the input's channel
// layout (a WAV's WAVE_FORMAT_EXTENSIBLE mask, an AIFF's layout, FLAC's standard one) in
// the output, read back from the bytes; renders that compare equal byte for byte; AIFF
// output that is plain AIFF whatever the input's samples; 32-bit integers kept and written
// on request.

#include <gtest/gtest.h>
#include <sndfile.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "BoundedWait.h"
#include "CAtomicFile.h"
#include "CChannelLayout.h"
#include "CHostUnit.h"
#include "CSoundFile.h"
#include "support/HostWrittenFile.h"
#include "support/SoundFileBytes.h"
#include "support/SwrenderProduct.h"

namespace {

using swrtest::Audio;
using swrtest::be32;
using swrtest::chunk;
using swrtest::kBitPositions;
using swrtest::le;
using swrtest::positionsOf;
using swrtest::SThroughFile;
using swrtest::SwrenderProduct;
using swrtest::throughFile;
using swrtest::wavFormat;

// The mask a FLAC stream's comment gives, 0 for none.
uint32_t flacMask(const std::string& bytes) {
  uint32_t mask = 0;
  return zun::hostFlacCommentMask(bytes, mask) == zun::EMaskComment::read ? mask : 0;
}

std::vector<int> layoutOf(const std::string& path) {
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  std::vector<int> layout(size_t(info.channels > 0 ? info.channels : 0));
  if (!f) return {};
  if (sf_command(f, SFC_GET_CHANNEL_MAP_INFO, layout.data(), int(layout.size() * sizeof(int))) !=
      SF_TRUE)
    layout.clear();
  sf_close(f);
  return layout;
}

Audio tones(int channels, size_t frames = 4800) {
  Audio a;
  a.rate = 48000;
  a.channels = channels;
  const std::vector<float> x = swrtest::bursts(frames);
  for (size_t i = 0; i < frames; ++i) {
    for (int c = 0; c < channels; ++c) a.samples.push_back(x[i] * float(c + 1) / float(channels));
  }
  return a;
}

// Each input's layout comes out in the output: a WAV's mask as written (standard or not),
// read from the output's bytes; an AIFF's layout as its positions, where a layout tag names
// them (the sound-file library writes and reads no other AIFF layout; without one the run
// says so); a FLAC output's in its mask comment where it is not FLAC's own for the count,
// given back when it is read into a WAV again.
TEST_F(SwrenderProduct, TheInputsChannelLayoutIsKept) {
  using P = int;
  struct Case {
    uint32_t mask;  // of the input
    std::vector<P> positions;
    bool aiff = true;  // an AIFF file carries it (its layouts are those with a layout tag)
  };
  const Case cases[] = {
      {0x7, {SF_CHANNEL_MAP_LEFT, SF_CHANNEL_MAP_RIGHT, SF_CHANNEL_MAP_CENTER}},
      {0x103, {SF_CHANNEL_MAP_LEFT, SF_CHANNEL_MAP_RIGHT, SF_CHANNEL_MAP_REAR_CENTER}},
      {0x3F,
       {SF_CHANNEL_MAP_LEFT, SF_CHANNEL_MAP_RIGHT, SF_CHANNEL_MAP_CENTER, SF_CHANNEL_MAP_LFE,
        SF_CHANNEL_MAP_REAR_LEFT, SF_CHANNEL_MAP_REAR_RIGHT}},
      {0x60F,
       {SF_CHANNEL_MAP_LEFT, SF_CHANNEL_MAP_RIGHT, SF_CHANNEL_MAP_CENTER, SF_CHANNEL_MAP_LFE,
        SF_CHANNEL_MAP_SIDE_LEFT, SF_CHANNEL_MAP_SIDE_RIGHT},
       false},
      {0x63F,
       {SF_CHANNEL_MAP_LEFT, SF_CHANNEL_MAP_RIGHT, SF_CHANNEL_MAP_CENTER, SF_CHANNEL_MAP_LFE,
        SF_CHANNEL_MAP_REAR_LEFT, SF_CHANNEL_MAP_REAR_RIGHT, SF_CHANNEL_MAP_SIDE_LEFT,
        SF_CHANNEL_MAP_SIDE_RIGHT},
       false},
      {0xFF,
       {SF_CHANNEL_MAP_LEFT, SF_CHANNEL_MAP_RIGHT, SF_CHANNEL_MAP_CENTER, SF_CHANNEL_MAP_LFE,
        SF_CHANNEL_MAP_REAR_LEFT, SF_CHANNEL_MAP_REAR_RIGHT, SF_CHANNEL_MAP_FRONT_LEFT_OF_CENTER,
        SF_CHANNEL_MAP_FRONT_RIGHT_OF_CENTER},
       false},
  };
  // FLAC's own layout of 3 to 8 channels, as its reference decoder reads a stream without
  // a mask comment (5.0 and 5.1 with side surrounds).
  const uint32_t flacMasks[] = {0x7, 0x33, 0x607, 0x60F, 0x70F, 0x63F};
  const std::string d = dir.slashed();
  for (const Case& k : cases) {
    const int channels = int(k.positions.size());
    SCOPED_TRACE(std::to_string(channels) + " channels, mask " + std::to_string(k.mask));
    const Audio in = tones(channels);
    ASSERT_TRUE(swrtest::writeAudio(d + "in.wav", in, SF_FORMAT_WAVEX | SF_FORMAT_FLOAT, k.positions));
    uint32_t tag = 0, mask = 0;
    wavFormat(swrtest::readBytes(d + "in.wav"), tag, mask);
    ASSERT_EQ(mask, k.mask);
    // WAV to WAV, to AIFF, and that AIFF to WAV again.
    ASSERT_EQ(run({d + "in.wav", d + "out.wav"}).status, 0);
    wavFormat(swrtest::readBytes(d + "out.wav"), tag, mask);
    EXPECT_EQ(tag, 0xFFFEu);
    EXPECT_EQ(mask, k.mask);
    const swrtest::RunResult aiff = run({d + "in.wav", d + "out.aiff"});
    ASSERT_EQ(aiff.status, 0);
    EXPECT_EQ(aiff.err.find("channel layout") != std::string::npos, !k.aiff) << aiff.err;
    EXPECT_EQ(chunk(swrtest::readBytes(d + "out.aiff"), "CHAN", false).empty(), !k.aiff);
    EXPECT_EQ(layoutOf(d + "out.aiff"), k.aiff ? k.positions : std::vector<P>{});
    ASSERT_EQ(run({d + "out.aiff", d + "back.wav"}).status, 0);
    wavFormat(swrtest::readBytes(d + "back.wav"), tag, mask);
    EXPECT_EQ(tag == 0xFFFEu, k.aiff);
    EXPECT_EQ(mask, k.aiff ? k.mask : 0u);
    // Through FLAC: the mask comment where FLAC's layout for the count is another.
    const swrtest::RunResult flac = run({d + "in.wav", d + "out.flac"});
    ASSERT_EQ(flac.status, 0);
    EXPECT_EQ(flac.err, "");
    EXPECT_EQ(flacMask(swrtest::readBytes(d + "out.flac")),
              k.mask == flacMasks[channels - 3] ? 0u : k.mask);
    ASSERT_EQ(run({d + "out.flac", d + "flac.wav"}).status, 0);
    wavFormat(swrtest::readBytes(d + "flac.wav"), tag, mask);
    EXPECT_EQ(mask, k.mask);
    for (const char* name : {"in.wav", "out.wav", "out.aiff", "back.wav", "out.flac", "flac.wav"})
      std::remove((d + name).c_str());
  }
  // A file that names no layout gets none.
  ASSERT_TRUE(swrtest::writeAudio(d + "plain.wav", tones(6), SF_FORMAT_WAV | SF_FORMAT_PCM_16));
  ASSERT_EQ(run({d + "plain.wav", d + "out.wav"}).status, 0);
  uint32_t tag = 0, mask = 0;
  wavFormat(swrtest::readBytes(d + "out.wav"), tag, mask);
  EXPECT_NE(tag, 0xFFFEu);
}

// A FLAC file's WAVEFORMATEXTENSIBLE_CHANNEL_MASK comment, in a stream's first bytes.
TEST(SwrenderFlacLayout, TheMaskCommentIsRead) {
  auto le32 = [](uint32_t v) {
    std::string s;
    for (int i = 0; i < 4; ++i) s += char((v >> (8 * i)) & 0xFF);
    return s;
  };
  auto block = [](int kind, bool last, const std::string& body) {
    std::string s;
    s += char(kind | (last ? 0x80 : 0));
    s += char((body.size() >> 16) & 0xFF);
    s += char((body.size() >> 8) & 0xFF);
    s += char(body.size() & 0xFF);
    return s + body;
  };
  auto comments = [&](const std::vector<std::string>& entries) {
    std::string body = le32(3) + "abc" + le32(uint32_t(entries.size()));
    for (const std::string& e : entries) body += le32(uint32_t(e.size())) + e;
    return body;
  };
  const std::string info(34, '\0');
  auto withMask = [&](const std::string& value) {
    return "fLaC" + block(0, false, info) +
           block(4, true, comments({"WAVEFORMATEXTENSIBLE_CHANNEL_MASK=" + value}));
  };
  struct Case {
    std::string bytes;
    bool found;
    uint32_t mask;
  };
  const Case cases[] = {
      {"fLaC" + block(0, false, info) +
           block(4, true, comments({"TITLE=x", "WAVEFORMATEXTENSIBLE_CHANNEL_MASK=0x60F"})),
       true, 0x60F},
      {"fLaC" + block(0, false, info) + block(1, false, std::string(10, '\0')) +
           block(4, true, comments({"waveformatextensible_channel_mask=1539"})),
       true, 1539},
      {"fLaC" + block(0, false, info) + block(4, true, comments({"TITLE=x"})), false, 0},
      {"fLaC" + block(0, true, info) + block(4, true, comments({"WAVEFORMATEXTENSIBLE_CHANNEL_MASK=0x3"})),
       false, 0},
      {"fLaC" + block(0, false, info) +
           block(4, true, comments({"WAVEFORMATEXTENSIBLE_CHANNEL_MASK=zz"})),
       false, 0},
      // Decimal with a leading zero is decimal; hexadecimal only after "0x".
      {withMask("063"), true, 63},
      {withMask("0X3f"), true, 0x3F},
      {withMask("3F"), false, 0},
      {withMask("0x"), false, 0},
      {withMask("4294967296"), false, 0},
      {withMask("-3"), false, 0},
      // An entry's length past its block's end.
      {"fLaC" + block(0, false, info) + block(4, true, le32(0) + le32(1) + le32(99) + "W"), false,
       0},
      {"RIFF" + std::string(40, '\0'), false, 0},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    uint32_t mask = 0;
    EXPECT_EQ(zun::hostFlacCommentMask(cases[i].bytes, mask) == zun::EMaskComment::read,
              cases[i].found);
    if (cases[i].found) {
      EXPECT_EQ(mask, cases[i].mask);
    }
    // Cut anywhere, it is read or refused.
    for (size_t cut = 0; cut < cases[i].bytes.size(); ++cut)
      zun::hostFlacCommentMask(cases[i].bytes.substr(0, cut), mask);
  }
}

// A FLAC input's layout: FLAC's standard one for its channel count, or the one its
// WAVEFORMATEXTENSIBLE_CHANNEL_MASK comment gives (put in its comment block, as a tool
// that keeps a WAV's mask puts it), read back from a WAV output's bytes.
TEST_F(SwrenderProduct, AFlacInputsMaskCommentIsItsLayout) {
  const std::string d = dir.slashed();
  ASSERT_TRUE(swrtest::writeAudio(d + "in.flac", tones(6), SF_FORMAT_FLAC | SF_FORMAT_PCM_16));
  const std::string plain = swrtest::readBytes(d + "in.flac");
  // The comment block the library writes (its vendor alone), found among the metadata.
  size_t at = 4, comments = 0, length = 0;
  while (at + 4 <= plain.size()) {
    length = (size_t(uint8_t(plain[at + 1])) << 16) | (size_t(uint8_t(plain[at + 2])) << 8) |
             uint8_t(plain[at + 3]);
    if ((uint8_t(plain[at]) & 0x7F) == 4) {
      comments = at;
      break;
    }
    if (uint8_t(plain[at]) & 0x80) break;
    at += 4 + length;
  }
  ASSERT_GT(comments, 0u);
  auto le32 = [](size_t v) {
    std::string s;
    for (int i = 0; i < 4; ++i) s += char((v >> (8 * i)) & 0xFF);
    return s;
  };
  auto header = [](char kind, size_t size) {
    std::string block(1, kind);
    for (int shift : {16, 8, 0}) block += char((size >> shift) & 0xFF);
    return block;
  };
  struct Case {
    std::optional<std::string> value;  // of the mask comment; none added without one
    uint32_t mask;
    size_t padding = 0;  // bytes of a padding block before the comments
    size_t title = 1;    // bytes of the title the comments hold before the mask
    std::string warned;  // what the warning about a value that is no mask shows
  };
  // Blocks past any fixed head: 300 KB of padding before the comments, or a comment block
  // of 300 KB. A value that is no mask of 6 channels gives FLAC's layout and a warning.
  const std::string tooLong = "0x" + std::string(61, '0') + "3F";
  for (const Case& k :
       {Case{std::nullopt, 0x60F, 0, 1, ""}, Case{"0x3F", 0x3F, 0, 1, ""},
        Case{"63", 0x3F, 0, 1, ""}, Case{"0x3F", 0x3F, 300000, 1, ""},
        Case{"0x3F", 0x3F, 0, 300000, ""},
        Case{"0x3", 0x60F, 0, 1, "comment (0x3) names no layout of 6 channels"},
        Case{" 0x3F", 0x60F, 0, 1, "\" 0x3F\" is no channel mask"},
        Case{"0x3F\n", 0x60F, 0, 1, "\"0x3F\\n\" is no channel mask"},
        Case{"+63", 0x60F, 0, 1, "\"+63\" is no channel mask"},
        // Shown to its first 64 bytes.
        Case{tooLong, 0x60F, 0, 1, "\"" + tooLong.substr(0, 64) + "...\" is no channel mask"}}) {
    SCOPED_TRACE((k.value ? "'" + *k.value + "'" : "no comment") + ", padding " +
                 std::to_string(k.padding) + ", title " + std::to_string(k.title));
    std::string bytes = plain;
    if (k.value) {
      const std::string comment = "WAVEFORMATEXTENSIBLE_CHANNEL_MASK=" + *k.value;
      const std::string title = "TITLE=" + std::string(k.title, 'x');
      const std::string body = le32(3) + "abc" + le32(2) + le32(title.size()) + title +
                               le32(comment.size()) + comment;
      std::string blocks;
      if (k.padding) blocks = header(1, k.padding) + std::string(k.padding, '\0');
      bytes.replace(comments, 4 + length, blocks + header(plain[comments], body.size()) + body);
    }
    swrtest::writeBytes(d + "c.flac", bytes);
    const swrtest::RunResult r = run({d + "c.flac", d + "out.wav"});
    ASSERT_EQ(r.status, 0);
    uint32_t tag = 0, mask = 0;
    wavFormat(swrtest::readBytes(d + "out.wav"), tag, mask);
    EXPECT_EQ(tag, 0xFFFEu);
    EXPECT_EQ(mask, k.mask);
    if (!k.warned.empty()) {
      EXPECT_NE(r.err.find("swrender: warning: '" + d + "c.flac': its WAVEFORMATEXTENSIBLE_CHANNEL_MASK"),
                std::string::npos)
          << r.err;
      EXPECT_NE(r.err.find(k.warned), std::string::npos) << r.err;
      EXPECT_NE(r.err.find("read as FLAC's layout for 6 channels (L, R, C, LFE, SL, SR)"),
                std::string::npos)
          << r.err;
    } else {
      EXPECT_EQ(r.err, "");
    }
  }
}

// Every layout the sound-file library reads from an AIFF file's CHAN chunk: a layout tag
// (its number in the high 16 bits, its channel count in the low) tried for every number and
// count, in a plain AIFF file made here.
std::vector<std::vector<int>> aiffTagLayouts() {
  std::vector<std::vector<int>> layouts;
  zun::test::CScratchFolder dir{"aiff-tags"};
  const std::string path = dir.slashed() + "t.aiff";
  for (int channels = 1; channels <= 8; ++channels) {
    swrtest::Audio a;
    a.rate = 8000;
    a.channels = channels;
    a.samples.assign(size_t(channels) * 4, 0.0f);
    EXPECT_TRUE(swrtest::writeAudio(path, a, SF_FORMAT_AIFF | SF_FORMAT_PCM_16));
    const std::string plain = swrtest::readBytes(path);
    for (uint32_t number = 1; number < 256; ++number) {
      const uint32_t tag = number << 16 | uint32_t(channels);
      std::string chan = "CHAN";
      for (uint32_t v : {12u, tag, 0u, 0u}) {
        for (int shift = 24; shift >= 0; shift -= 8) chan += char((v >> shift) & 0xFF);
      }
      std::string bytes = plain;
      bytes.insert(bytes.find("SSND"), chan);
      const uint32_t form = uint32_t(bytes.size() - 8);
      for (int i = 0; i < 4; ++i) bytes[size_t(4 + i)] = char((form >> (24 - 8 * i)) & 0xFF);
      swrtest::writeBytes(path, bytes);
      const std::vector<int> layout = layoutOf(path);
      if (!layout.empty()) layouts.push_back(layout);
    }
  }
  return layouts;
}

// Every layout the host reads comes out of each format that can carry it, read back as the
// host reads an input: WAV as its mask, FLAC as its mask comment (or FLAC's own layout for
// the count), AIFF where it has a layout tag; where a format cannot carry it the writer says
// so (the run then warns). The layouts: a WAV's mask, every one of 1 to 8 of the 18 mask bits
// (106,761) for the texts the FLAC comment holds, and for the files all masks of 1 and 2
// channels, every mask AIFF and FLAC name by themselves and 150 seeded random ones of each
// count from 3 to 8 (20 under the sanitizers); and every layout an AIFF tag gives.
TEST(SwrenderLayouts, EveryLayoutReadIsWrittenWhereTheFormatCarriesIt) {
  const std::vector<std::vector<int>> aiffLayouts = aiffTagLayouts();
  ASSERT_FALSE(aiffLayouts.empty());
  std::set<uint32_t> aiffMasks;
  for (const std::vector<int>& layout : aiffLayouts) {
    if (const uint32_t mask = zun::hostLayoutMask(layout)) aiffMasks.insert(mask);
  }
  // The mask comment a FLAC output carries reads back as its mask, for every mask.
  std::vector<uint32_t> masks[9];
  for (uint32_t mask = 1; mask < (1u << std::size(kBitPositions)); ++mask) {
    const int channels = __builtin_popcount(mask);
    if (channels > 8) continue;
    masks[channels].push_back(mask);
    const std::string entry = zun::hostFlacMaskEntry(mask);
    std::string block = std::string(4, '\0') + char(1) + std::string(3, '\0');
    for (int i = 0; i < 4; ++i) block += char((entry.size() >> (8 * i)) & 0xFF);
    block += entry;
    const std::string stream = std::string("fLaC") + char(0x84) + char(0) +
                               char((block.size() >> 8) & 0xFF) + char(block.size() & 0xFF) +
                               block;
    uint32_t read = 0;
    ASSERT_EQ(zun::hostFlacCommentMask(stream, read), zun::EMaskComment::read) << entry;
    ASSERT_EQ(read, mask) << entry;
  }
  std::mt19937 random(98);
  std::vector<std::pair<uint32_t, int>> files;  // mask, channels
  for (int channels = 1; channels <= 8; ++channels) {
    std::vector<uint32_t>& all = masks[channels];
    if (channels > 2) {
      std::shuffle(all.begin(), all.end(), random);
#ifdef ZUN_SANITIZED_TESTS
      all.resize(20);
#else
      all.resize(150);
#endif
      all.push_back(zun::hostFlacStandardMask(channels));
    }
    for (uint32_t mask : aiffMasks) {
      if (__builtin_popcount(mask) == channels) all.push_back(mask);
    }
    for (uint32_t mask : all) files.push_back({mask, channels});
  }
  zun::test::CScratchFolder dir{"swrender-layouts"};
  const std::string d = dir.slashed();
  int checked = 0;
  for (auto [mask, channels] : files) {
    char name[32];
    std::snprintf(name, sizeof name, "0x%X", mask);
    SCOPED_TRACE(name);
    // The layout the host reads from a WAV with that mask.
    swrtest::Audio a;
    a.rate = 8000;
    a.channels = channels;
    a.samples.assign(size_t(channels) * 16, 0.1f);
    ASSERT_TRUE(swrtest::writeAudio(d + "in.wav", a, SF_FORMAT_WAVEX | SF_FORMAT_PCM_16,
                                    positionsOf(mask)));
    const SThroughFile wav = throughFile(d + "copy.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, channels,
                                         positionsOf(mask));
    ASSERT_EQ(wav.layout, positionsOf(mask));
    // WAV -> FLAC -> WAV: the mask is kept; mono's centre and stereo's left and right as a
    // plain mono or stereo file, as FLAC stores them.
    const bool plain = (channels == 1 && mask == 0x4) || (channels == 2 && mask == 0x3);
    const SThroughFile flac =
        throughFile(d + "f.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, channels, wav.layout);
    EXPECT_TRUE(flac.kept);
    EXPECT_EQ(flac.warning, "");
    EXPECT_EQ(flac.layout, plain ? std::vector<int>{} : wav.layout);
    const SThroughFile flacWav =
        throughFile(d + "f.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, channels, flac.layout);
    uint32_t tag = 0, written = 0;
    wavFormat(flacWav.bytes, tag, written);
    EXPECT_EQ(tag, plain ? 3u : 0xFFFEu);
    EXPECT_EQ(written, plain ? 0u : mask);
    // WAV -> AIFF -> WAV: kept where an AIFF layout tag names it.
    const bool carried = aiffMasks.count(mask) != 0;
    const SThroughFile aiff =
        throughFile(d + "a.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, channels, wav.layout);
    EXPECT_EQ(aiff.kept, carried);
    EXPECT_EQ(zun::hostLayoutMask(aiff.layout), carried ? mask : 0u);
    const SThroughFile aiffWav =
        throughFile(d + "a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, channels, aiff.layout);
    wavFormat(aiffWav.bytes, tag, written);
    EXPECT_EQ(written, carried ? mask : 0u);
    ++checked;
    if (testing::Test::HasFailure()) break;
  }
  EXPECT_EQ(checked, int(files.size()));
  // Every layout an AIFF tag gives: kept by AIFF; by WAV and FLAC where a mask names it
  // (its positions in the order of their bits).
  for (const std::vector<int>& layout : aiffLayouts) {
    const std::string text = zun::hostLayoutText(layout);
    SCOPED_TRACE(text);
    const int channels = int(layout.size());
    const bool masked = zun::hostLayoutMask(layout) != 0;
    const SThroughFile aiff =
        throughFile(d + "t.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, channels, layout);
    EXPECT_TRUE(aiff.kept);
    EXPECT_EQ(aiff.layout, layout);
    for (int format : {SF_FORMAT_WAV | SF_FORMAT_PCM_16, SF_FORMAT_FLAC | SF_FORMAT_PCM_16}) {
      const SThroughFile other = throughFile(
          d + ((format & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAV ? "t.wav" : "t.flac"), format,
          channels, layout);
      EXPECT_EQ(other.kept, masked);
      const uint32_t mask = zun::hostLayoutMask(layout);
      const bool plainFlac = (format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC &&
                             ((channels == 1 && mask == 0x4) || (channels == 2 && mask == 0x3));
      if (masked) {
        EXPECT_EQ(zun::hostLayoutMask(other.layout), plainFlac ? 0u : mask);
      }
    }
  }
}

class SwrenderFormats : public testing::Test {
protected:
  void SetUp() override {
    input.rate = 8000;
    input.channels = 2;
    for (size_t i = 0; i < 2 * 3000; ++i)
      input.samples.push_back(float(std::sin(0.01 * double(i)) * 0.6));
  }
  swrtest::RunResult run(std::vector<std::string> args) {
    args.insert(args.begin(), "--quiet");
    return swrtest::runInProcess(ZUN_TEST_COMPONENT_PATH, args);
  }

  zun::test::CScratchFolder dir{"swrender"};
  Audio input;
};

// Two runs of the built program on one input give the same bytes, in every format: no
// file holds the time it was written (a float file's PEAK chunk would).
TEST_F(SwrenderFormats, RendersCompareEqualByteForByte) {
  const std::string d = dir.slashed();
  ASSERT_TRUE(swrtest::writeAudio(d + "in.wav", input, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
  struct Case {
    const char* name;
    const char* format;
  };
  for (const Case& k : {Case{"o.wav", "float"}, Case{"o.aiff", "float"}, Case{"o.wav", "16"},
                        Case{"o.aiff", "24"}, Case{"o.flac", "24"}, Case{"o.wav", "32"}}) {
    SCOPED_TRACE(std::string(k.name) + " " + k.format);
    std::string bytes[2];
    for (std::string& b : bytes) {
      swrtest::Child child = swrtest::startSwrender({"--quiet", "--component",
                                                     ZUN_TEST_COMPONENT_PATH, "--sample-format",
                                                     k.format, d + "in.wav", d + k.name});
      std::string err;
      const int status = swrtest::finish(child, err);
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << err;
      b = swrtest::readBytes(d + k.name);
      std::remove((d + k.name).c_str());
    }
    EXPECT_FALSE(bytes[0].empty());
    EXPECT_TRUE(bytes[0] == bytes[1]);
    const bool riff = bytes[0].compare(0, 4, "RIFF") == 0;
    EXPECT_EQ(chunk(bytes[0], "PEAK", riff), "");
  }
}

// What soxi says of a file on its error stream (its warnings), or nullopt without soxi.
std::optional<std::string> soxiWarnings(const std::string& path) {
  if (::access("/usr/bin/soxi", X_OK) != 0) return std::nullopt;
  const std::string command = "/usr/bin/soxi '" + path + "' 2>&1 >/dev/null";
  zun::test::CCommandRun ran;
  EXPECT_TRUE(zun::test::runCommand(command, ran));
  return ran.out;
}

// A WAV of floats has what a reader needs: a fmt chunk of 18 bytes whose size field is 0
// (format 3), or the extensible form of 40 (size field 22, the float subformat) where a mask
// names the layout, and a fact chunk with the frame count; the data where the header says and
// as long as it says, read back sample for sample. Every channel count, 32 and 64 bits, with
// and without a mask; soxi warns of none of the plain ones, nor of a render of the host.
TEST_F(SwrenderFormats, FloatWavHeadersHoldWhatReadersNeed) {
  const std::string d = dir.slashed();
  for (int channels = 1; channels <= 8; ++channels) {
    for (int sub : {SF_FORMAT_FLOAT, SF_FORMAT_DOUBLE}) {
      for (bool masked : {false, true}) {
        SCOPED_TRACE(std::to_string(channels) + " channels, " +
                     (sub == SF_FORMAT_FLOAT ? "32" : "64") + " bits" + (masked ? ", mask" : ""));
        const std::vector<int> layout =
            masked ? zun::hostMaskLayout(zun::hostFlacStandardMask(channels), channels)
                   : std::vector<int>{};
        const SThroughFile f = throughFile(d + "f.wav", SF_FORMAT_WAV | sub, channels, layout);
        const std::string& b = f.bytes;
        ASSERT_GE(b.size(), 12u);
        EXPECT_EQ(b.compare(0, 4, "RIFF"), 0);
        EXPECT_EQ(le(b, 4, 4), b.size() - 8);
        const std::string fmt = chunk(b, "fmt ", true);
        ASSERT_GE(fmt.size(), 18u);
        const uint32_t tag = le(fmt, 0, 2), bits = le(fmt, 14, 2), extra = le(fmt, 16, 2);
        EXPECT_EQ(fmt.size(), 18u + extra);
        EXPECT_EQ(le(fmt, 2, 2), uint32_t(channels));
        EXPECT_EQ(bits, sub == SF_FORMAT_FLOAT ? 32u : 64u);
        EXPECT_EQ(le(fmt, 12, 2), uint32_t(channels) * bits / 8);
        if (masked) {
          ASSERT_EQ(tag, 0xFFFEu);
          ASSERT_EQ(extra, 22u);
          EXPECT_EQ(le(fmt, 18, 2), bits);
          EXPECT_EQ(le(fmt, 20, 4), zun::hostFlacStandardMask(channels));
          EXPECT_EQ(le(fmt, 24, 2), 3u);  // the subformat: IEEE float
          EXPECT_EQ(fmt.substr(26), std::string("\0\0\0\0\x10\0\x80\0\0\xAA\0\x38\x9B\x71", 14));
        } else {
          EXPECT_EQ(tag, 3u);
          EXPECT_EQ(extra, 0u);
        }
        const std::string fact = chunk(b, "fact", true);
        ASSERT_EQ(fact.size(), 4u);
        EXPECT_EQ(le(fact, 0, 4), 16u);
        EXPECT_EQ(chunk(b, "data", true).size(), 16u * channels * bits / 8);
        swrtest::Audio back;
        swrtest::writeBytes(d + "f.wav", b);
        ASSERT_TRUE(swrtest::readAudio(d + "f.wav", back));
        EXPECT_EQ(back.samples, std::vector<float>(size_t(channels) * 16, 0.25f));
        if (!masked) {
          if (const std::optional<std::string> said = soxiWarnings(d + "f.wav")) {
            EXPECT_EQ(*said, "");
          }
        }
      }
    }
  }
  // A render of the host, float from float input.
  ASSERT_TRUE(swrtest::writeAudio(d + "in.wav", input, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
  ASSERT_EQ(run({d + "in.wav", d + "out.wav"}).status, 0);
  EXPECT_EQ(chunk(swrtest::readBytes(d + "out.wav"), "fmt ", true).size(), 18u);
  if (const std::optional<std::string> said = soxiWarnings(d + "out.wav")) {
    EXPECT_EQ(*said, "");
  } else {
    std::printf("soxi is not installed: its reading of the file was not tried\n");
  }
}

// An AIFF output is plain AIFF (integers) or AIFF-C of floats whatever the input's samples:
// unsigned bytes become signed ones, companded samples 16-bit integers, never AIFF-C "raw "
// or "ulaw", which many readers refuse. Each reads back through the sound-file library and
// renders again through the host.
TEST_F(SwrenderFormats, AiffOutputIsPlainForEveryInput) {
  const std::string d = dir.slashed();
  struct Case {
    const char* in;
    int format;
    int expected;  // the output's samples
  };
  const Case cases[] = {{"u8.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, SF_FORMAT_PCM_S8},
                        {"ulaw.wav", SF_FORMAT_WAV | SF_FORMAT_ULAW, SF_FORMAT_PCM_16},
                        {"alaw.wav", SF_FORMAT_WAV | SF_FORMAT_ALAW, SF_FORMAT_PCM_16},
                        {"u8.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_U8, SF_FORMAT_PCM_S8},
                        {"ulaw.aiff", SF_FORMAT_AIFF | SF_FORMAT_ULAW, SF_FORMAT_PCM_16},
                        {"s16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, SF_FORMAT_PCM_16}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.in);
    ASSERT_TRUE(swrtest::writeAudio(d + k.in, input, k.format));
    Audio in;
    ASSERT_TRUE(swrtest::readAudio(d + k.in, in));
    const swrtest::RunResult r = run({"--compensate", d + k.in, d + "out.aiff"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string bytes = swrtest::readBytes(d + "out.aiff");
    EXPECT_EQ(bytes.substr(8, 4), "AIFF");
    Audio back;
    int format = 0;
    ASSERT_TRUE(swrtest::readAudio(d + "out.aiff", back, &format));
    EXPECT_EQ(format, SF_FORMAT_AIFF | k.expected);
    ASSERT_EQ(back.samples.size(), in.samples.size());
    // The input's own samples, at unity gain, in the finer or equal format.
    for (size_t i = 0; i < in.samples.size(); ++i)
      ASSERT_NEAR(back.samples[i], in.samples[i], 1e-6) << i;
    // The host reads it back too.
    const swrtest::RunResult again = run({d + "out.aiff", d + "again.wav"});
    EXPECT_EQ(again.status, 0) << again.err;
    std::remove((d + "out.aiff").c_str());
    std::remove((d + "again.wav").c_str());
  }
}

// 32-bit integer input stays 32-bit where the container holds it, and --sample-format 32
// writes 32-bit integers from any input; FLAC holds no 32-bit integers.
TEST_F(SwrenderFormats, ThirtyTwoBitIntegersAreKeptAndWrittenOnRequest) {
  const std::string d = dir.slashed();
  ASSERT_TRUE(swrtest::writeAudio(d + "i32.wav", input, SF_FORMAT_WAV | SF_FORMAT_PCM_32));
  ASSERT_TRUE(swrtest::writeAudio(d + "i32.aiff", input, SF_FORMAT_AIFF | SF_FORMAT_PCM_32));
  ASSERT_TRUE(swrtest::writeAudio(d + "f.wav", input, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
  ASSERT_TRUE(swrtest::writeAudio(d + "i16.flac", input, SF_FORMAT_FLAC | SF_FORMAT_PCM_16));
  struct Case {
    const char* in;
    const char* format;  // null: none given
    const char* out;
    int expected;
  };
  const Case cases[] = {
      {"i32.wav", nullptr, "o.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_32},
      {"i32.aiff", nullptr, "o.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_32},
      {"i32.wav", nullptr, "o.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_32},
      {"i32.wav", nullptr, "o.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24},
      {"f.wav", "32", "o.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_32},
      {"i16.flac", "32", "o.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_32},
      {"i32.wav", "16", "o.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.in) + " " + (k.format ? k.format : "-") + " " + k.out);
    std::vector<std::string> args{"--compensate", d + k.in, d + k.out};
    if (k.format) args.insert(args.begin(), {"--sample-format", k.format});
    const swrtest::RunResult r = run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    Audio in, back;
    int format = 0;
    ASSERT_TRUE(swrtest::readAudio(d + k.in, in));
    ASSERT_TRUE(swrtest::readAudio(d + k.out, back, &format));
    EXPECT_EQ(format, k.expected);
    ASSERT_EQ(back.samples.size(), in.samples.size());
    const double step = (k.expected & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_16   ? 1.0 / 32768
                        : (k.expected & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_24 ? 1.0 / (1 << 23)
                                                                               : 1e-7;
    for (size_t i = 0; i < in.samples.size(); ++i)
      ASSERT_NEAR(back.samples[i], in.samples[i], step) << i;
    std::remove((d + k.out).c_str());
  }
  const swrtest::RunResult r = run({"--sample-format", "32", d + "f.wav", d + "o.flac"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("a flac file cannot hold 32-bit integer samples"), std::string::npos)
      << r.err;
  EXPECT_EQ(swrtest::namesIn(dir),
            (std::vector<std::string>{"f.wav", "i16.flac", "i32.aiff", "i32.wav"}));
}

}  // namespace
