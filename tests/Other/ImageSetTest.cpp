#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "CError.h"
#include "CFont.h"
#include "CImageSet.h"
#include "CLog.h"
#include "CMemoryReader.h"
#include "CWriteSeqBuffer.h"
#include "support/ImageSetFixtures.h"

namespace zun {
namespace {

using fixtures::FixtureFont;
using fixtures::FixtureImage;
using fixtures::FixtureSet;
using fixtures::patternLayer;
using fixtures::takeBytes;

std::string text(const CString& s) {
  const CByteBuffer utf8 = s.toUTF8();
  return std::string(reinterpret_cast<const char*>(utf8.data()));
}

// First line of the error (then freed); "" for success.
std::string message(CError* e) {
  if (!e) return "";
  std::string first = text(e->lines().at(0));
  CError::free(e);
  return first;
}

std::vector<std::string> allLines(CError* e) {
  std::vector<std::string> lines;
  for (int32_t i = 0; e && i < e->lines().count(); ++i) lines.push_back(text(e->lines().at(i)));
  CError::free(e);
  return lines;
}

class CaptureConsole : public CConsole {
public:
  CaptureConsole() { CConsole::setCurrent(this); }
  ~CaptureConsole() override { CConsole::setCurrent(nullptr); }
  void clear() override { lines.clear(); }
  void writeLine(const char* line) override { lines.emplace_back(line); }
  std::vector<std::string> lines;
};

CError* readFrom(CDataSet& set, const std::vector<uint8_t>& bytes) {
  CMemoryReaderStatic in(bytes.data(), int32_t(bytes.size()));
  return set.read(in);
}

// Ranges out of order and repeated, images with gaps and every pixel size.
FixtureSet sampleSet() {
  FixtureSet s;
  s.ranges = {{"knob", 6, 126}, {"", 1, 8}, {"Arrow", 3, 3}, {"knob", 9, 20}, {"arrow", 4, 4}};
  FixtureImage a;
  a.index = 7;
  a.layers = {patternLayer(3, 2, 2, 1, 1), patternLayer(4, 4, 4, -1, 2)};
  FixtureImage b;
  b.index = 5;
  b.layers = {patternLayer(5, 3, 1, 3, 3)};
  s.images = {a, b};
  return s;
}

void expectLayerMatches(const CImageLayer& got, const fixtures::FixtureLayer& want) {
  const fixtures::LayerRecord& r = want.record;
  EXPECT_EQ(got.colorSlot, want.colorSlot);
  EXPECT_EQ(got.scale, r.scale);
  EXPECT_EQ(got.width, r.width);
  EXPECT_EQ(got.height, r.height);
  EXPECT_EQ(got.x, r.x);
  EXPECT_EQ(got.y, r.y);
  EXPECT_EQ(got.background, r.background);
  EXPECT_EQ(got.advance, r.advance);
  EXPECT_EQ(got.bytesPerPixel, r.bytesPerPixel);
  ASSERT_EQ(got.pixelBytes(), r.pixels.size());
  EXPECT_EQ(std::memcmp(got.pixelData(), r.pixels.data(), r.pixels.size()), 0);
}

TEST(ImageSetRead, LayoutRangesImagesAndLayersInPlace) {
  FixtureSet s = sampleSet();
  s.trailing = {1, 2, 3, 4, 5};  // ignored
  CImageSet set;
  ASSERT_EQ(message(readFrom(set, s.bytes())), "");
  EXPECT_EQ(set.getTypeId(), 0x73676D69u);
  uint32_t code = set.getTypeId();
  EXPECT_EQ(std::memcmp(&code, "imgs", 4), 0);

  // Images 5 and 7 only: eight entries, the rest empty.
  ASSERT_EQ(set.imageCount(), 8);
  for (int i : {0, 1, 2, 3, 4, 6}) EXPECT_EQ(set.getImage(i), nullptr) << i;
  ASSERT_NE(set.getImage(5), nullptr);
  ASSERT_NE(set.getImage(7), nullptr);
  ASSERT_EQ(set.getImage(7)->layers.count(), 2);
  ASSERT_EQ(set.getImage(5)->layers.count(), 1);
  expectLayerMatches(*set.getImage(7)->layers[0], s.images[0].layers[0]);
  expectLayerMatches(*set.getImage(7)->layers[1], s.images[0].layers[1]);  // slot 0xFFFF
  EXPECT_EQ(set.getImage(7)->layers[1]->colorSlot, -1);
  expectLayerMatches(*set.getImage(5)->layers[0], s.images[1].layers[0]);

  // The pixels stay inside the unpacked block.
  for (const CImageLayer* layer : set.getImage(7)->layers) {
    EXPECT_EQ(layer->data.size(), 0u);
    EXPECT_GE(layer->inPlaceData, set.block.data());
    EXPECT_LE(layer->inPlaceData + layer->pixelBytes(), set.block.data() + set.block.size());
  }

  // Ranges: the later entry of a name wins; look-ups give first.
  ASSERT_EQ(set.ranges.count(), 4);
  EXPECT_EQ(set.findRange(CString("knob")), 9);
  EXPECT_EQ(set.ranges.find(CString("knob"))->value.last, 20);
  EXPECT_EQ(set.findRange(CString("")), 1);
  EXPECT_EQ(set.findRange(CString("Arrow")), 3);
  EXPECT_EQ(set.findRange(CString("arrow")), 4);
}

TEST(ImageSetRead, RepeatedIndexAndEmptyLayerLists) {
  FixtureSet s;
  FixtureImage first, again, none, negative;
  first.index = again.index = 2;
  first.layers = {patternLayer(2, 2, 1, 0, 1)};
  again.layers = {patternLayer(3, 1, 2, 2, 2), patternLayer(1, 1, 1, 0, 3)};
  none.index = 0;
  negative.index = 1;
  negative.layerCountOverride = -3;  // reads as an image without layers
  s.images = {first, again, none, negative};
  CImageSet set;
  ASSERT_EQ(message(readFrom(set, s.bytes())), "");
  ASSERT_EQ(set.imageCount(), 3);
  ASSERT_NE(set.getImage(2), nullptr);
  ASSERT_EQ(set.getImage(2)->layers.count(), 2);
  expectLayerMatches(*set.getImage(2)->layers[0], again.layers[0]);
  ASSERT_NE(set.getImage(0), nullptr);
  EXPECT_EQ(set.getImage(0)->layers.count(), 0);
  ASSERT_NE(set.getImage(1), nullptr);
  EXPECT_EQ(set.getImage(1)->layers.count(), 0);

  // A count that reads as negative reads no images.
  FixtureSet n;
  n.imageCountOverride = 0x80000001;
  ASSERT_EQ(message(readFrom(set, n.bytes())), "");
  EXPECT_EQ(set.imageCount(), 0);
}

TEST(ImageSetRead, FindRangeLogsAbsentNames) {
  FixtureSet s;
  s.ranges = {{"frames", 6, 126}};
  CImageSet set;
  ASSERT_EQ(message(readFrom(set, s.bytes())), "");
  CaptureConsole console;
  EXPECT_EQ(set.findRange(CString("frames")), 6);
  EXPECT_EQ(set.findRange(CString("")), 0);  // absent empty name: silent
  EXPECT_TRUE(console.lines.empty());
  EXPECT_EQ(set.findRange(CString("Frames")), 0);
  ASSERT_EQ(console.lines.size(), 1u);
  EXPECT_EQ(console.lines[0], "Range not found <Frames>");
}

TEST(ImageSetRead, RefusedInputsKeepWhatWasReadBefore) {
  struct Case {
    const char* what;
    void (*edit)(FixtureSet&);
    const char* message;  // first line of the error
    int ranges;           // ranges kept
    int images;           // images kept (non-empty)
  } cases[] = {
      {"version 2", [](FixtureSet& s) { s.version = 2; }, "Unsupported image set version 2.", 0, 0},
      {"block id 1", [](FixtureSet& s) { s.blockId = 1; },
       "Invalid ID encountered when reading compressed data (expected 0, read 1).", 0, 0},
      {"range count beyond the bytes", [](FixtureSet& s) { s.rangeCountOverride = 0x7FFFFFFF; },
       "The range count 2147483647 does not fit in the 136 bytes left.", 0, 0},
      {"image count beyond the bytes", [](FixtureSet& s) { s.imageCountOverride = 100000; },
       "The image count 100000 does not fit in the 106 bytes left.", 2, 0},
      {"negative image index", [](FixtureSet& s) { s.images[1].index = 0x80000000u; },
       "Image index -2147483648 out of range.", 2, 1},
      {"image index past the limit", [](FixtureSet& s) { s.images[1].index = 0x10000; },
       "Image index 65536 out of range.", 2, 1},
      {"compiled layer", [](FixtureSet& s) { s.images[1].layers[0].record.compiled = 1; },
       "Invalid image layer record (compiled pixels).", 2, 1},
      {"layer size against its bytes",
       [](FixtureSet& s) { s.images[1].layers[0].record.countOverride = 3; },
       "Invalid image layer record (pixel byte count).", 2, 1},
      {"layer bytes per pixel 3",
       [](FixtureSet& s) { s.images[1].layers[0].record.bytesPerPixel = 3; },
       "Invalid image layer record (bytes per pixel).", 2, 1},
      {"layer count beyond the bytes", [](FixtureSet& s) { s.images[1].layerCountOverride = 900; },
       "Layer count 900 does not fit in the 45 bytes left.", 2, 1},
  };
  for (const Case& c : cases) {
    FixtureSet s;
    s.ranges = {{"b", 1, 1}, {"a", 2, 2}};
    FixtureImage one, two;
    one.index = 1;
    one.layers = {patternLayer(2, 2, 2, 0, 1)};
    two.index = 3;
    two.layers = {patternLayer(2, 2, 1, 0, 2)};
    s.images = {one, two};
    c.edit(s);
    CImageSet set;
    set.setImage(9, poolNew<CImage>());  // replaced by any read
    EXPECT_EQ(message(readFrom(set, s.bytes())), c.message) << c.what;
    EXPECT_EQ(set.ranges.count(), c.ranges) << c.what;
    int present = 0;
    for (int i = 0; i < set.imageCount(); ++i) present += set.getImage(i) ? 1 : 0;
    EXPECT_EQ(present, c.images) << c.what;
    EXPECT_EQ(set.getImage(9), nullptr) << c.what;
  }
}

TEST(ImageSetRead, ErrorsCarryTheirPathAndTruncationNeverOverreads) {
  const std::vector<uint8_t> bytes = sampleSet().bytes();
  // A header checksum that does not match.
  std::vector<uint8_t> bad = bytes;
  bad[16] ^= 1;
  CImageSet set;
  const std::vector<std::string> lines = allLines(readFrom(set, bad));
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0].rfind("Invalid CRC encountered when reading compressed data", 0), 0u);
  EXPECT_EQ(lines.back().rfind("Sources/Other/CImageSet( ", 0), 0u) << lines.back();

  // Cut anywhere: an error, never an overread.
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    std::vector<uint8_t> part(bytes.begin(), bytes.begin() + long(cut));
    CImageSet s;
    EXPECT_NE(message(readFrom(s, part)), "") << cut;
  }
  // Contents that end inside a layer: the memory reader's end-of-resource error, with
  // the path from the field up to the set.
  FixtureSet s = sampleSet();
  std::vector<uint8_t> contents = s.contents();
  contents.resize(contents.size() - 3);
  std::vector<uint8_t> cut = {1, 0, 0, 0};
  const std::vector<uint8_t> block = fixtures::packedBlock(contents, 0);
  cut.insert(cut.end(), block.begin(), block.end());
  const std::vector<std::string> path = allLines(readFrom(set, cut));
  ASSERT_GE(path.size(), 4u);
  EXPECT_EQ(path[0].rfind("Premature end of memory resource", 0), 0u) << path[0];
  auto has = [&](const char* prefix) {
    for (const std::string& l : path)
      if (l.rfind(prefix, 0) == 0) return true;
    return false;
  };
  EXPECT_TRUE(has("Sources/Other/CImageLayerData( "));
  EXPECT_TRUE(has("Sources/Other/CImageLayer( "));
  EXPECT_TRUE(has("Sources/Other/CImage( "));
  EXPECT_EQ(path.back().rfind("Sources/Other/CImageSet( ", 0), 0u);
  // The image before the damaged one stays.
  EXPECT_NE(set.getImage(7), nullptr);
  EXPECT_EQ(set.ranges.count(), 4);
}

TEST(ImageSetWrite, RoundTripInRangeOrderThroughAnyStream) {
  CImageSet set;
  ASSERT_EQ(message(readFrom(set, sampleSet().bytes())), "");
  CWriteSeqBuffer out;
  ASSERT_EQ(message(set.write(out)), "");
  const std::vector<uint8_t> written = takeBytes(out);

  // Ranges come out in byte order of their names: upper case before lower case.
  CImageSet back;
  ASSERT_EQ(message(readFrom(back, written)), "");
  std::vector<std::string> names;
  for (auto* n = back.ranges.first(); n; n = back.ranges.next(n)) names.push_back(text(n->key));
  EXPECT_EQ(names, (std::vector<std::string>{"", "Arrow", "arrow", "knob"}));
  const uint8_t* c = back.block.data();
  uint32_t count, length;
  std::memcpy(&count, c, 4);
  EXPECT_EQ(count, 4u);
  std::memcpy(&length, c + 4 + 12, 4);  // the second entry, after the empty name
  ASSERT_EQ(length, 5u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(c + 4 + 16), 5), "Arrow");

  ASSERT_EQ(back.imageCount(), 8);
  FixtureSet s = sampleSet();
  expectLayerMatches(*back.getImage(7)->layers[1], s.images[0].layers[1]);
  expectLayerMatches(*back.getImage(5)->layers[0], s.images[1].layers[0]);
  EXPECT_EQ(back.findRange(CString("knob")), 9);

  // Written again, the same bytes; read through a stream without memory access (the
  // layers then own copies of their pixels), the same again.
  CWriteSeqBuffer again;
  ASSERT_EQ(message(back.write(again)), "");
  EXPECT_EQ(takeBytes(again), written);
  CImageSet copied;
  fixtures::CCopyingStream stream(written.data(), written.size());
  ASSERT_EQ(message(copied.read(stream)), "");
  ASSERT_EQ(copied.imageCount(), 8);
  expectLayerMatches(*copied.getImage(7)->layers[0], s.images[0].layers[0]);
}

TEST(ImageSet, SecondReadReplacesAndSetImageGrows) {
  CImageSet set;
  ASSERT_EQ(message(readFrom(set, sampleSet().bytes())), "");
  FixtureSet small;
  small.ranges = {{"x", 0, 0}};
  ASSERT_EQ(message(readFrom(set, small.bytes())), "");
  EXPECT_EQ(set.imageCount(), 0);
  EXPECT_EQ(set.ranges.count(), 1);

  set.setImage(3, poolNew<CImage>());
  CImage* kept = poolNew<CImage>();
  set.setImage(1, kept);
  EXPECT_EQ(set.imageCount(), 4);
  EXPECT_EQ(set.getImage(0), nullptr);
  EXPECT_EQ(set.getImage(1), kept);
  set.setImage(1, poolNew<CImage>());   // the earlier image is deleted (checked by ASan)
  set.setImage(-1, poolNew<CImage>());  // deleted at once
  EXPECT_EQ(set.imageCount(), 4);
  set.clear();
  EXPECT_EQ(set.imageCount(), 0);
  EXPECT_EQ(set.ranges.count(), 0);
}

TEST(FontRead, MetricsVersionsAndRoundTrip) {
  FixtureFont f;
  f.ascent = 11.5;
  f.descent = 3.25;
  f.thirdMetric = -1.0;
  f.height = 16.0;
  for (uint32_t code : {32u, 65u, 321u, 8710u}) {
    FixtureImage glyph;
    glyph.index = code;
    glyph.layers = {patternLayer(int16_t(code % 7 + 1), 9, 1, 0, uint8_t(code))};
    glyph.layers[0].record.y = -9;
    f.set.images.push_back(glyph);
  }
  f.trailing = {9, 9, 9};  // ignored

  CFont font;
  EXPECT_EQ(font.getTypeId(), 0x746E6F66u);
  ASSERT_EQ(message(readFrom(font, f.bytes())), "");
  EXPECT_EQ(font.ascent, 11.5);
  EXPECT_EQ(font.descent, 3.25);
  EXPECT_EQ(font.thirdMetric, -1.0);
  EXPECT_EQ(font.height, 16.0);
  ASSERT_EQ(font.imageCount(), 8711);
  ASSERT_NE(font.getImage(321), nullptr);
  EXPECT_EQ(font.getImage(322), nullptr);
  expectLayerMatches(*font.getImage(8710)->layers[0], f.set.images[3].layers[0]);
  EXPECT_EQ(font.getImage(65)->layers[0]->advance, f.set.images[1].layers[0].record.advance);

  CWriteSeqBuffer out;
  ASSERT_EQ(message(font.write(out)), "");
  const std::vector<uint8_t> written = takeBytes(out);
  CFont back;
  ASSERT_EQ(message(readFrom(back, written)), "");
  EXPECT_EQ(back.height, 16.0);
  EXPECT_EQ(back.thirdMetric, -1.0);
  expectLayerMatches(*back.getImage(32)->layers[0], f.set.images[0].layers[0]);

  // Another font version is refused and the font keeps what it had.
  FixtureFont v2 = f;
  v2.version = 2;
  EXPECT_EQ(message(readFrom(back, v2.bytes())), "Unsupported font version 2.");
  EXPECT_EQ(back.ascent, 11.5);
  EXPECT_NE(back.getImage(8710), nullptr);
  CFont fresh;
  EXPECT_NE(message(readFrom(fresh, v2.bytes())), "");
  EXPECT_EQ(fresh.imageCount(), 0);
  EXPECT_EQ(fresh.height, 0.0);

  // The image-set part with another version is refused too.
  FixtureFont inner = f;
  inner.set.version = 2;
  EXPECT_EQ(message(readFrom(fresh, inner.bytes())), "Unsupported image set version 2.");

  // Cut anywhere, including inside the metrics: an error.
  const std::vector<uint8_t> bytes = f.bytes();
  for (size_t cut = 0; cut < bytes.size() - f.trailing.size(); cut += 3) {
    std::vector<uint8_t> part(bytes.begin(), bytes.begin() + long(cut));
    CFont s;
    EXPECT_NE(message(readFrom(s, part)), "") << cut;
  }
}

}  // namespace
}  // namespace zun
