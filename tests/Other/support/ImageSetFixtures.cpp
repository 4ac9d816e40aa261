#include "support/ImageSetFixtures.h"

#include <zlib.h>

#include "CQXDR.h"

namespace zun::fixtures {

namespace {
template <typename T>
void put(std::vector<uint8_t>& b, T v) {
  const auto* c = reinterpret_cast<const uint8_t*>(&v);  // the test host is little-endian
  b.insert(b.end(), c, c + sizeof v);
}
}  // namespace

std::vector<uint8_t> FixtureSet::contents() const {
  std::vector<uint8_t> b;
  put<uint32_t>(b,
                rangeCountOverride >= 0 ? uint32_t(rangeCountOverride) : uint32_t(ranges.size()));
  for (const FixtureRange& r : ranges) {
    put<uint32_t>(b, uint32_t(r.name.size()));
    b.insert(b.end(), r.name.begin(), r.name.end());
    put<uint32_t>(b, r.first);
    put<uint32_t>(b, r.last);
  }
  put<uint32_t>(b,
                imageCountOverride >= 0 ? uint32_t(imageCountOverride) : uint32_t(images.size()));
  for (const FixtureImage& image : images) {
    put<uint32_t>(b, image.index);
    put<int16_t>(b, int16_t(image.layerCountOverride != INT32_MIN ? image.layerCountOverride
                                                                  : int32_t(image.layers.size())));
    for (const FixtureLayer& layer : image.layers) {
      put<int16_t>(b, layer.colorSlot);
      const std::vector<uint8_t> record = layer.record.bytes();
      b.insert(b.end(), record.begin(), record.end());
    }
  }
  b.insert(b.end(), trailing.begin(), trailing.end());
  return b;
}

std::vector<uint8_t> packedBlock(const std::vector<uint8_t>& contents, uint32_t id) {
  std::vector<uint8_t> packed(size_t(CQXDR::bound(int64_t(contents.size()))));
  const int32_t n = CQXDR::compress(contents.data(), packed.data(), int32_t(contents.size()));
  packed.resize(size_t(n));
  std::vector<uint8_t> b;
  put<uint32_t>(b, id);
  put<uint32_t>(b, uint32_t(contents.size()));
  put<uint32_t>(b, uint32_t(packed.size()));
  put<uint32_t>(b, uint32_t(adler32(1, b.data() + 4, 8)));
  b.insert(b.end(), packed.begin(), packed.end());
  return b;
}

std::vector<uint8_t> FixtureSet::bytes() const {
  std::vector<uint8_t> b;
  put<uint32_t>(b, version);
  const std::vector<uint8_t> block = packedBlock(contents(), blockId);
  b.insert(b.end(), block.begin(), block.end());
  return b;
}

std::vector<uint8_t> FixtureFont::bytes() const {
  std::vector<uint8_t> b;
  put<uint32_t>(b, version);
  const std::vector<uint8_t> s = set.bytes();
  b.insert(b.end(), s.begin(), s.end());
  for (double m : {ascent, descent, thirdMetric, height}) put<double>(b, m);
  b.insert(b.end(), trailing.begin(), trailing.end());
  return b;
}

FixtureLayer patternLayer(int16_t w, int16_t h, int16_t bpp, int16_t colorSlot, uint8_t seed) {
  FixtureLayer layer;
  layer.colorSlot = colorSlot;
  LayerRecord& r = layer.record;
  r.width = w;
  r.height = h;
  r.x = int16_t(-seed);
  r.y = int16_t(seed / 2);
  r.extraWidth = 1;
  r.extraHeight = 2;
  r.alignFlags = 5;
  r.background = -1;
  r.advance = bpp == 1 ? 3.5 + seed : 0.0;
  r.bytesPerPixel = bpp;
  r.pixels.resize(size_t(w) * h * bpp);
  for (size_t i = 0; i < r.pixels.size(); ++i) r.pixels[i] = uint8_t(i * 7 + seed * 31);
  return layer;
}

std::vector<uint8_t> embeddedForm(const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t> b;
  put<uint32_t>(b, uint32_t(bytes.size()));
  b.insert(b.end(), bytes.begin(), bytes.end());
  return b;
}

}  // namespace zun::fixtures
