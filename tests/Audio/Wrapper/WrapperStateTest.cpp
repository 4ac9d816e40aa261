// The state blob: its bytes against zlib and Adler-32 computed here, exact round trips
// of the registry's storable values, and blobs that must be refused without touching
// the current values.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "CAudioParam.h"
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
