// The state blob: its bytes against zlib and Adler-32 computed here, exact round trips
// of the registry's storable values, and blobs that must be refused without touching
// the current values.

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "CAudioParam.h"
#include "CAudioParamCollector.h"
#include "CAudioParamInfo.h"
#include "CAudioParamRegistry.h"
#include "CAudioParamUndo.h"
#include "CMemoryReader.h"
#include "CWriteSeqBuffer.h"
#include "../../support/TaggedBlocks.h"
#include "support/WrapperTestSupport.h"

using namespace zun;
using namespace zuntest;

namespace {

using tagged_blocks::dataSetVersions;
using tagged_blocks::packBlob;
using tagged_blocks::unpackBlob;

const char* const kGain = "plugin.modMain.modSurgewinder.surgewind";
const char* const kThreshold = "plugin.modMain.modSurgewinder.detectthresh";
const char* const kAlgorithm = "plugin.modMain.modSurgewinder.mainalgo";

uint32_t loadU32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

class WrapperState : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(ensureApplication());
    ASSERT_EQ(w.start(), "");
    for (const char* name : {kGain, kThreshold, kAlgorithm}) w.param(name);
  }

  std::vector<uint8_t> save(bool isProgram, bool withHeader) {
    CByteBuffer out;
    EXPECT_EQ(takeMessage(w.saveState(out, isProgram, withHeader)), "");
    return std::vector<uint8_t>(out.data(), out.data() + out.size());
  }

  void setAll(double gain, double threshold, double algorithm) {
    for (int32_t g = 0; g < 4; ++g) {
      w.setValue(kGain, gain + g, g);
      w.setValue(kThreshold, threshold + g, g);
    }
    w.setValue(kAlgorithm, algorithm);
  }

  void expectAll(double gain, double threshold, double algorithm) {
    for (int32_t g = 0; g < 4; ++g) {
      EXPECT_DOUBLE_EQ(w.value(kGain, g), gain + g) << g;
      EXPECT_DOUBLE_EQ(w.value(kThreshold, g), threshold + g) << g;
    }
    EXPECT_DOUBLE_EQ(w.value(kAlgorithm), algorithm);
  }

  TestWrapper w;
};

TEST_F(WrapperState, ProgramBlobIsATaggedZlibBlock) {
  for (bool isProgram : {true, false}) {
    const std::vector<uint8_t> blob = save(isProgram, false);
    ASSERT_GT(blob.size(), 12u);
    EXPECT_EQ(std::string(blob.begin(), blob.begin() + 4), isProgram ? "aprs" : "abnk");
    const uint32_t size = loadU32(blob.data() + 4);
    EXPECT_EQ(loadU32(blob.data() + 8), uint32_t(adler32(1, blob.data() + 4, 4)));
    // The rest is one zlib stream of exactly that many bytes.
    std::vector<uint8_t> unpacked(size + 16);
    uLongf length = uLongf(unpacked.size());
    ASSERT_EQ(uncompress(unpacked.data(), &length, blob.data() + 12, uLong(blob.size() - 12)),
              Z_OK);
    EXPECT_EQ(length, size);
  }
  // The header form puts 16 zero bytes in front of the same block.
  const std::vector<uint8_t> plain = save(true, false);
  const std::vector<uint8_t> headed = save(true, true);
  ASSERT_EQ(headed.size(), plain.size() + 16);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(headed[size_t(i)], 0) << i;
  EXPECT_TRUE(std::equal(plain.begin(), plain.end(), headed.begin() + 16));
}

TEST_F(WrapperState, SaveAndRestoreReproduceTheValues) {
  for (bool withHeader : {false, true}) {
    setAll(3.0, 12.0, 2.0);
    const std::vector<uint8_t> blob = save(true, withHeader);
    setAll(-7.0, 5.0, 1.0);
    EXPECT_EQ(takeMessage(w.restoreState(blob.data(), blob.size(), true, withHeader)), "");
    expectAll(3.0, 12.0, 2.0);
  }
}

TEST_F(WrapperState, BadBlobsAreRefusedAndChangeNothing) {
  setAll(4.0, 10.0, 3.0);
  const std::vector<uint8_t> program = save(true, false);
  const std::vector<uint8_t> bank = save(false, false);
  setAll(-2.0, 6.0, 1.0);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* error;  // start of the first line
  };
  std::vector<uint8_t> shortBlob(program.begin(), program.begin() + program.size() / 2);
  std::vector<uint8_t> badCheck = program;
  badCheck[8] ^= 0x5A;
  std::vector<uint8_t> badStream = program;
  for (size_t i = 14; i < badStream.size(); ++i) badStream[i] ^= 0xA5;
  std::vector<uint8_t> hugeSize = program;
  hugeSize[4] = hugeSize[5] = hugeSize[6] = 0xFF;
  const uLong check = adler32(1, hugeSize.data() + 4, 4);
  for (int i = 0; i < 4; ++i) hugeSize[size_t(8 + i)] = uint8_t(check >> (8 * i));
  const Case cases[] = {
      {"bank as program", bank, "Invalid ID encountered when reading compressed data"},
      {"short", shortBlob, ""},
      {"size check", badCheck, "Invalid CRC encountered when reading compressed data"},
      {"damaged stream", badStream, ""},
      {"forged size", hugeSize, ""},
      {"tag only", std::vector<uint8_t>(program.begin(), program.begin() + 4), ""},
  };
  for (const Case& c : cases) {
    const std::string error =
        takeMessage(w.restoreState(c.bytes.data(), c.bytes.size(), true, false));
    EXPECT_NE(error, "") << c.what;
    EXPECT_EQ(error.compare(0, std::strlen(c.error), c.error), 0) << c.what << ": " << error;
    expectAll(-2.0, 6.0, 1.0);
  }
  // A program blob is no bank either.
  EXPECT_NE(takeMessage(w.restoreState(program.data(), program.size(), false, false)), "");
  expectAll(-2.0, 6.0, 1.0);
}


// A state blob that really unpacks to 1 GiB (6.5 MiB of zlib) is refused from its head, in
// both forms and both kinds, without the memory, and changes nothing.
TEST_F(WrapperState, BombStatesAreRefusedFromTheirHead) {
  setAll(4.0, 10.0, 3.0);
  for (bool isProgram : {true, false}) {
    for (bool withHeader : {false, true}) {
      std::vector<uint8_t> blob = tagged_blocks::zeroBomb(isProgram ? "aprs" : "abnk", 1u << 30);
      if (withHeader) blob.insert(blob.begin(), 16, 0);
      const long before = tagged_blocks::peakResidentBytes();
      const std::string error =
          takeMessage(w.restoreState(blob.data(), blob.size(), isProgram, withHeader));
      EXPECT_EQ(error.rfind("Compressed data too large (1073741824 bytes unpacked", 0), 0u)
          << isProgram << withHeader << ": " << error;
      EXPECT_LT(tagged_blocks::peakResidentBytes() - before, 64L << 20) << isProgram << withHeader;
      expectAll(4.0, 10.0, 3.0);
    }
  }
}

// One entry in the middle of a state that does not decode (its data set has another
// version) refuses the whole state: no value changes, before or after it in name order,
// and no undo entry is added. The same state without the damage restores.
TEST_F(WrapperState, AStateWithOneEntryThatDoesNotDecodeChangesNothing) {
  for (bool isProgram : {true, false}) {
    SCOPED_TRACE(isProgram ? "program" : "bank");
    setAll(4.0, 10.0, 3.0);
    const std::vector<uint8_t> good = save(isProgram, false);
    std::vector<uint8_t> payload = unpackBlob(good);
    const std::vector<size_t> heads = dataSetVersions(payload, !isProgram);
    ASSERT_GE(heads.size(), 3u);
    payload[heads[heads.size() / 2]] = 2;
    const std::vector<uint8_t> damaged = packBlob(isProgram ? "aprs" : "abnk", payload);

    setAll(-2.0, 6.0, 1.0);
    const std::vector<uint8_t> before = save(isProgram, false);
    CAudioParamUndo* undo = w.registry()->undo();
    ASSERT_NE(undo, nullptr);
    const int32_t entries = undo->entryCount();
    const std::string error =
        takeMessage(w.restoreState(damaged.data(), damaged.size(), isProgram, false));
    EXPECT_NE(error.find("Unsupported data set version 2."), std::string::npos) << error;
    EXPECT_EQ(takeMessage(w.checkState(damaged.data(), damaged.size(), isProgram, false)), error);
    expectAll(-2.0, 6.0, 1.0);
    EXPECT_EQ(save(isProgram, false), before);
    EXPECT_EQ(undo->entryCount(), entries);

    EXPECT_EQ(takeMessage(w.checkState(good.data(), good.size(), isProgram, false)), "");
    EXPECT_EQ(takeMessage(w.restoreState(good.data(), good.size(), isProgram, false)), "");
    expectAll(4.0, 10.0, 3.0);
  }
}

// A state block's zlib stream must end exactly where the blob ends, after exactly the size
// its head claims: a blob missing any of its last 16 bytes (the stream's checksum and the
// end of its deflate data), one whose stream unpacks to more than the claim and one with
// bytes behind its stream are refused, in both kinds, and change nothing: values, the
// saved state and the undo history stay as they were.
TEST_F(WrapperState, BlobsCutShortOrLongerThanTheirClaimChangeNothing) {
  for (bool isProgram : {true, false}) {
    SCOPED_TRACE(isProgram ? "program" : "bank");
    setAll(4.0, 10.0, 3.0);
    const std::vector<uint8_t> good = save(isProgram, false);
    const uint32_t claimed = loadU32(good.data() + 4);
    struct Case {
      std::string what;
      std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    for (size_t cut = 1; cut <= 16; ++cut)
      cases.push_back({"cut by " + std::to_string(cut),
                       std::vector<uint8_t>(good.begin(), good.end() - long(cut))});
    {
      auto b = good;
      const uint32_t size = claimed - 1;
      for (int i = 0; i < 4; ++i) b[size_t(4 + i)] = uint8_t(size >> (8 * i));
      const uLong check = adler32(1, b.data() + 4, 4);
      for (int i = 0; i < 4; ++i) b[size_t(8 + i)] = uint8_t(check >> (8 * i));
      cases.push_back({"claims one byte less", b});
    }
    {
      // The state's own payload and a megabyte more, under a head that claims the state.
      std::vector<uint8_t> payload = unpackBlob(good);
      payload.resize(payload.size() + (1u << 20), 0x5A);
      auto b = packBlob(isProgram ? "aprs" : "abnk", payload);
      std::copy(good.begin() + 4, good.begin() + 12, b.begin() + 4);
      cases.push_back({"a megabyte past the claim", b});
    }
    for (size_t extra : {size_t(1), size_t(4096)}) {
      auto b = good;
      b.insert(b.end(), extra, 0);
      cases.push_back({std::to_string(extra) + " bytes behind", b});
    }

    setAll(-2.0, 6.0, 1.0);
    const std::vector<uint8_t> before = save(isProgram, false);
    CAudioParamUndo* undo = w.registry()->undo();
    ASSERT_NE(undo, nullptr);
    const int32_t entries = undo->entryCount();
    for (const Case& c : cases) {
      EXPECT_NE(takeMessage(w.checkState(c.bytes.data(), c.bytes.size(), isProgram, false)), "")
          << c.what;
      EXPECT_NE(takeMessage(w.restoreState(c.bytes.data(), c.bytes.size(), isProgram, false)),
                "")
          << c.what;
      expectAll(-2.0, 6.0, 1.0);
      EXPECT_EQ(save(isProgram, false), before) << c.what;
      EXPECT_EQ(undo->entryCount(), entries) << c.what;
    }
    EXPECT_EQ(takeMessage(w.restoreState(good.data(), good.size(), isProgram, false)), "");
    expectAll(4.0, 10.0, 3.0);
  }
}

// A real program state with entries under names no parameter has. Entries are u32-length
// keys and u32-length values; the preset payload is its name, a u32 count and the entries.
std::vector<uint8_t> withUnknownEntries(const std::vector<uint8_t>& state, uint32_t extra) {
  std::vector<uint8_t> payload = unpackBlob(state);
  const size_t countAt = 4 + loadU32(payload.data());
  const uint32_t count = loadU32(payload.data() + countAt) + extra;
  for (int i = 0; i < 4; ++i) payload[countAt + size_t(i)] = uint8_t(count >> (8 * i));
  payload.reserve(payload.size() + size_t(extra) * 15);
  char key[16];
  for (uint32_t k = 0; k < extra; ++k) {
    const int n = std::snprintf(key, sizeof key, "u%06u", k);
    const uint8_t head[4] = {uint8_t(n), 0, 0, 0};
    payload.insert(payload.end(), head, head + 4);
    payload.insert(payload.end(), key, key + n);
    payload.insert(payload.end(), 4, 0);  // an empty value
  }
  return packBlob("aprs", payload);
}

// Entries under unknown names are skipped without a parameter made for them: a state with
// thousands of them restores its known values, and afterwards the instance has the
// parameters and registry members it had. A state with a million of them (14 MB unpacked,
// under the block limit) is refused from its entry count: nothing changes, no parameter
// is made and the memory it costs stays far below the unpacked size's worth of entries.
TEST_F(WrapperState, UnknownEntriesCostNoParameters) {
  CAudioParamCollector* collector = w.getParamCollector();
  ASSERT_NE(collector, nullptr);
  setAll(4.0, 10.0, 3.0);
  const std::vector<uint8_t> real = save(true, false);
  const std::vector<uint8_t> payload = unpackBlob(real);
  const uint32_t realEntries = loadU32(payload.data() + 4 + loadU32(payload.data()));
  EXPECT_LT(realEntries * 8, kMaxPresetEntries) << "the bound must fit a real state";
  const int32_t params = collector->paramCount();
  const int32_t members = w.registry()->memberCount();

  const std::vector<uint8_t> some = withUnknownEntries(real, kMaxPresetEntries - realEntries);
  setAll(-2.0, 6.0, 1.0);
  EXPECT_EQ(takeMessage(w.checkState(some.data(), some.size(), true, false)), "");
  EXPECT_EQ(takeMessage(w.restoreState(some.data(), some.size(), true, false)), "");
  expectAll(4.0, 10.0, 3.0);
  EXPECT_EQ(collector->paramCount(), params);
  EXPECT_EQ(w.registry()->memberCount(), members);

  const std::vector<uint8_t> many = withUnknownEntries(real, 1000000);
  ASSERT_LT(loadU32(many.data() + 4), CInputStream::maxUnpackedBytes(0x73727061));
  setAll(-2.0, 6.0, 1.0);
  const long peak = tagged_blocks::peakResidentBytes();
  for (bool apply : {false, true}) {
    const std::string error =
        apply ? takeMessage(w.restoreState(many.data(), many.size(), true, false))
              : takeMessage(w.checkState(many.data(), many.size(), true, false));
    EXPECT_EQ(error, "A preset holds too many entries (" + std::to_string(realEntries + 1000000) +
                         ", at most " + std::to_string(kMaxPresetEntries) + ").");
  }
  EXPECT_LT(tagged_blocks::peakResidentBytes() - peak, 64L << 20);
  expectAll(-2.0, 6.0, 1.0);
  EXPECT_EQ(collector->paramCount(), params);
  EXPECT_EQ(w.registry()->memberCount(), members);
}

// Stored NaN values read as the parameter's default, and the next save holds no NaN.
TEST_F(WrapperState, ANaNInAStateReadsAsTheDefault) {
  const CAudioParamInfo* info = w.param(kGain)->info();
  ASSERT_NE(info, nullptr);
  const double defaultGain = info->defaultValues.readElement(0, 0)[0];
  const double marker = 1.2345678901234567;
  w.setValue(kGain, marker, 0);
  std::vector<uint8_t> payload = unpackBlob(save(true, false));
  size_t found = 0;
  for (size_t i = 0; i + 8 <= payload.size(); ++i)
    if (std::memcmp(payload.data() + i, &marker, 8) == 0) {
      const double nan = std::nan("");
      std::memcpy(payload.data() + i, &nan, 8);
      ++found;
    }
  ASSERT_EQ(found, 1u);
  const std::vector<uint8_t> blob = packBlob("aprs", payload);
  w.setValue(kGain, 2.0, 0);
  EXPECT_EQ(takeMessage(w.restoreState(blob.data(), blob.size(), true, false)), "");
  EXPECT_EQ(w.value(kGain, 0), defaultGain);
  const double nan = std::nan("");
  for (const std::vector<uint8_t>& b : {save(true, false), save(false, false)}) {
    const std::vector<uint8_t> again = unpackBlob(b);
    for (size_t i = 0; i + 8 <= again.size(); ++i)
      ASSERT_NE(std::memcmp(again.data() + i, &nan, 8), 0) << i;
  }
}

TEST_F(WrapperState, HeaderFormOfSixteenBytesOrLessRestoresNothing) {
  setAll(1.0, 8.0, 0.0);
  const std::vector<uint8_t> zeros(16, 0);
  for (size_t n : {size_t(0), size_t(1), size_t(16)})
    EXPECT_EQ(takeMessage(w.restoreState(zeros.data(), n, true, true)), "") << n;
  expectAll(1.0, 8.0, 0.0);
}

TEST_F(WrapperState, ProgramBlockThroughACallersStream) {
  setAll(2.0, 9.0, 1.0);
  CByteBuffer bytes;
  {
    CWriteSeqBuffer out;
    ASSERT_EQ(takeMessage(w.writeProgramBlock(out)), "");
    out.copyTo(bytes);
  }
  EXPECT_EQ(std::string(bytes.data(), bytes.data() + 4), "aprs");
  setAll(0.0, 4.0, 3.0);
  CMemoryReader in(bytes.data(), int32_t(bytes.size()));
  ASSERT_EQ(takeMessage(w.readProgramBlock(in)), "");
  expectAll(2.0, 9.0, 1.0);
}

}  // namespace
