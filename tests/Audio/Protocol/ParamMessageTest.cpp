// Message framing, ids and the catalogue's layouts.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "CAudioParamStorage.h"
#include "CError.h"
#include "CMemoryReader.h"
#include "CParamMessage.h"
#include "CParamMessageCatalogue.h"
#include "support/ProtocolTestSupport.h"

namespace zun {
namespace {

// Little-endian bytes built by hand.
struct Bytes {
  std::vector<uint8_t> b;
  Bytes& u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
    return *this;
  }
  Bytes& f64(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    for (int i = 0; i < 8; ++i) b.push_back(uint8_t(bits >> (8 * i)));
    return *this;
  }
  Bytes& str(const std::string& s) {
    u32(uint32_t(s.size()));
    b.insert(b.end(), s.begin(), s.end());
    return *this;
  }
};

std::vector<uint8_t> built(CParamMessageBuilder& m) {
  CByteBuffer out;
  m.finish(out);
  return test::bytesOf(out);
}

TEST(ParamMessage, BuildersFrameFieldsLittleEndianWithoutPadding) {
  CParamMessageBuilder rate{CString(msg::kRequestSampleRate)};
  rate.u32(2);
  const std::vector<uint8_t> rateBytes = built(rate);
  EXPECT_EQ(rateBytes.size(), 27u);
  EXPECT_EQ(rateBytes, Bytes().str("request-sample-rate").u32(2).b);

  CParamMessageBuilder listen{CString(msg::kListenViz)};
  listen.i32(-1).string(CString("meter-in")).u32(196609);
  EXPECT_EQ(built(listen),
            Bytes().str("listen-viz").u32(0xFFFFFFFFu).str("meter-in").u32(196609).b);

  CParamMessageBuilder viz{CString(msg::kRequestVizData)};
  viz.u32(7).f64(59.5);
  EXPECT_EQ(built(viz), Bytes().str("request-viz-data").u32(7).f64(59.5).b);

  CParamMessageBuilder undo{CString(msg::kCreateUndoData)};
  undo.u32(5).string(CString("Gain")).flag(true).u32(9);
  EXPECT_EQ(built(undo), Bytes().str("create-undo-data").u32(5).str("Gain").u32(1).u32(9).b);

  CParamMessageBuilder bare{CString(msg::kStartViz)};
  EXPECT_EQ(built(bare), Bytes().str("start-viz").b);
}

TEST(ParamMessage, FieldReadersTakeFlagsAndSignsAsWritten) {
  const std::vector<uint8_t> b = Bytes().u32(7).u32(0xFFFFFFFEu).u32(0).f64(-2.5).b;
  CMemoryReader in(b.data(), int32_t(b.size()));
  bool yes = false, no = true;
  int32_t minusTwo = 0;
  double d = 0;
  ASSERT_EQ(CParamMessageReader::readFlag(in, yes), nullptr);
  ASSERT_EQ(CParamMessageReader::readI32(in, minusTwo), nullptr);
  ASSERT_EQ(CParamMessageReader::readFlag(in, no), nullptr);
  ASSERT_EQ(CParamMessageReader::readF64(in, d), nullptr);
  EXPECT_TRUE(yes);
  EXPECT_FALSE(no);
  EXPECT_EQ(minusTwo, -2);
  EXPECT_EQ(d, -2.5);
  uint32_t past = 0;
  CError* e = CParamMessageReader::readU32(in, past);
  ASSERT_NE(e, nullptr);
  EXPECT_NE(CError::getText(e).find(CString("Premature end"), 0), -1);
  CError::free(e);
}

TEST(ParamMessage, StringsUpToTheLimitPassAndLongerOnesAreRefused) {
  for (uint32_t length : {61440u, 61441u}) {
    const std::vector<uint8_t> b =
        Bytes().str("listen-param").str(std::string(length, 'x')).u32(196609).b;
    CMemoryReader in(b.data(), int32_t(b.size()));
    const CParamMessageSpec* spec = nullptr;
    CError* e = CParamMessageCatalogue::check(in, &spec);
    if (length == 61440) {
      EXPECT_EQ(e, nullptr);
      EXPECT_NE(spec, nullptr);
    } else {
      ASSERT_NE(e, nullptr);
      EXPECT_EQ(test::str(e->lines().at(0)), "String length 61441 too long in readString().");
    }
    CError::free(e);
  }
}

TEST(ParamMessage, ListenIdsCarryTheClientAndNeverOverflowIntoIt) {
  CParamListenIdCounter params, registries;
  EXPECT_EQ(params.take(3), 196609u);
  EXPECT_EQ(params.take(3), 196610u);
  EXPECT_EQ(registries.take(3), 196609u);
  EXPECT_EQ(CParamListenId::clientOf(196610u), 3u);

  CParamListenIdCounter many;
  uint32_t last = 0;
  for (int i = 0; i < 65535; ++i) {
    last = many.take(3);
    ASSERT_EQ(CParamListenId::clientOf(last), 3u) << i;
  }
  EXPECT_EQ(last, (3u << 16) + 65535u);
  EXPECT_EQ(many.take(3), 196609u);  // wraps within the client's ids
  EXPECT_EQ(CParamListenId::clientOf(CParamListenId::make(4999, 0xFFFFFFFFu)), 4999u);
}

// One well-formed example of every message, built with the builder.
std::vector<std::pair<std::string, std::vector<uint8_t>>> examples() {
  std::vector<std::pair<std::string, std::vector<uint8_t>>> out;
  int32_t count = 0;
  const CParamMessageSpec* specs = CParamMessageCatalogue::entries(count);
  const std::vector<uint8_t> vizBody = Bytes()
                                           .f64(1.0)
                                           .u32(1)
                                           .str("m")
                                           .u32(0)
                                           .u32(40)
                                           .u32(0)
                                           .u32(0)
                                           .u32(0)
                                           .f64(0.5)
                                           .u32(0xFFFFFFFFu)
                                           .f64(0.1)
                                           .f64(0.2)
                                           .u32(0)
                                           .b;
  for (int32_t i = 0; i < count; ++i) {
    const CParamMessageSpec& spec = specs[i];
    CParamMessageBuilder m{CString(spec.name)};
    for (uint8_t f = 0; f < spec.fieldCount; ++f) {
      switch (spec.fields[f]) {
        case CParamFieldKind::kU32:
        case CParamFieldKind::kI32:
        case CParamFieldKind::kFlag:
          m.u32(1);
          break;
        case CParamFieldKind::kF64:
          m.f64(44100.0);
          break;
        case CParamFieldKind::kString:
          m.string(CString("name"));
          break;
        case CParamFieldKind::kStringList:
          m.u32(2).string(CString("a")).string(CString("b"));
          break;
        case CParamFieldKind::kOptionalChange:
          m.flag(true);
          [[fallthrough]];
        case CParamFieldKind::kChange: {
          const double values[2] = {0.5, 0.25};
          CAudioParamChange r;
          r.count = 2;
          r.values = values;
          m.check(CAudioParamStorage::writeChange(r, m.stream()));
          break;
        }
        case CParamFieldKind::kOptionalInfo:
          m.flag(false);
          break;
        case CParamFieldKind::kPresetPayload:
        case CParamFieldKind::kRegistryPayload:
          m.u32(0xABCDEF);
          break;
        case CParamFieldKind::kVizBody:
          m.check(m.stream().write(vizBody.data(), int32_t(vizBody.size())));
          break;
        case CParamFieldKind::kSlotNames:
          m.u32(1).u32(4).string(CString("5: Kick (1)`opt1=0`opt2=0"));
          break;
      }
    }
    out.emplace_back(spec.name, built(m));
  }
  return out;
}

TEST(ParamMessage, EveryCatalogueMessageChecksWholeAndFailsWhenCut) {
  const auto all = examples();
  EXPECT_EQ(all.size(), 44u);
  for (const auto& [name, bytes] : all) {
    std::vector<uint8_t> trailing = bytes;
    trailing.push_back(0x55);  // extra bytes after the last field are ignored
    const std::vector<uint8_t>* cases[] = {&bytes, &trailing};
    for (const std::vector<uint8_t>* b : cases) {
      CMemoryReader in(b->data(), int32_t(b->size()));
      const CParamMessageSpec* spec = nullptr;
      CError* e = CParamMessageCatalogue::check(in, &spec);
      EXPECT_EQ(e, nullptr) << name << "\n" << (e ? test::str(CError::getText(e)) : "");
      CError::free(e);
      ASSERT_NE(spec, nullptr) << name;
      EXPECT_EQ(spec->name, name);
    }
    // Fields that end early fail, except in payloads that run to the end of the message.
    const CParamMessageSpec* spec = CParamMessageCatalogue::find(CString(name.c_str()));
    const bool openEnded =
        spec->fieldCount > 0 &&
        (spec->fields[spec->fieldCount - 1] == CParamFieldKind::kPresetPayload ||
         spec->fields[spec->fieldCount - 1] == CParamFieldKind::kRegistryPayload);
    if (spec->fieldCount == 0 || openEnded) continue;
    CMemoryReader shortIn(bytes.data(), int32_t(bytes.size() - 1));
    const CParamMessageSpec* none = nullptr;
    CError* e = CParamMessageCatalogue::check(shortIn, &none);
    EXPECT_NE(e, nullptr) << name;
    EXPECT_EQ(none, nullptr);
    CError::free(e);
  }
}

TEST(ParamMessage, UnknownNamesAndCountsBeyondTheBytesAreRefused) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"unknown message", Bytes().str("no-such-message").u32(1).b},
      {"history naming more labels than it holds",
       Bytes().str("update-undo-history").u32(0).u32(0x7FFFFFFFu).str("Undo history start").b},
      {"viz-data group counting more records than it holds",
       Bytes().str("viz-data").f64(0).u32(0x7FFFFFFFu).str("m").u32(0).u32(40).b},
      {"export slot names beyond the table",
       Bytes().str("export-slot-names").u32(1).u32(48).str("x").b},
  };
  for (const Case& c : cases) {
    CMemoryReader in(c.bytes.data(), int32_t(c.bytes.size()));
    const CParamMessageSpec* spec = nullptr;
    CError* e = CParamMessageCatalogue::check(in, &spec);
    EXPECT_NE(e, nullptr) << c.what;
    CError::free(e);
  }
}

}  // namespace
}  // namespace zun
