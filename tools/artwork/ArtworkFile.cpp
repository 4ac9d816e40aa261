#include "ArtworkFile.h"

#include <cstdio>
#include <cstring>

#include "ContactSheet.h"
#include "CWriteSeqBuffer.h"
#include "CZunMemAllocator.h"

namespace zun::artwork {

CImageLayer* makeLayer(int32_t colorSlot, int32_t bytesPerPixel, int32_t width, int32_t height,
                       int32_t x, int32_t y, int32_t cellWidth, int32_t cellHeight,
                       const uint8_t* pixels, double advance) {
  CImageLayer* layer = poolNew<CImageLayer>();
  layer->clear();
  layer->colorSlot = colorSlot;
  layer->scale = kStoredScale;
  layer->invScale = 1.0 / kStoredScale;
  layer->width = width;
  layer->height = height;
  layer->x = x;
  layer->y = y;
  layer->extraWidth = cellWidth - width;
  layer->extraHeight = cellHeight - height;
  layer->bytesPerPixel = bytesPerPixel;
  layer->advance = advance;
  const uint32_t n = uint32_t(width) * uint32_t(height) * uint32_t(bytesPerPixel);
  layer->data.resize(n);
  if (n) std::memcpy(layer->data.data(), pixels, n);
  layer->background =
      CImageLayerData::deriveBackground(layer->data.data(), width, height, bytesPerPixel == 4);
  return layer;
}

std::string writeFileAtomically(const std::string& path, const void* bytes, size_t size) {
  const std::string temporary = path + ".tmp";
  std::FILE* f = std::fopen(temporary.c_str(), "wb");
  if (!f) return "cannot create " + temporary;
  const bool written = std::fwrite(bytes, 1, size, f) == size;
  if (std::fclose(f) != 0 || !written) {
    std::remove(temporary.c_str());
    return "cannot write " + temporary;
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    return "cannot rename " + temporary + " to " + path;
  }
  return "";
}

std::string writeDataSet(CDataSet& set, const std::string& path) {
  CWriteSeqBuffer out;
  if (CError* e = set.write(out)) {
    CString text;
    CError::takeText(e, text, true);
    const CByteBuffer utf8 = text.toUTF8();
    return reinterpret_cast<const char*>(utf8.data());
  }
  CByteBuffer bytes;
  out.copyTo(bytes);
  return writeFileAtomically(path, bytes.data(), bytes.size());
}

ToolOptions parseToolOptions(int argc, char** argv) {
  ToolOptions o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if ((a == "--png" || a == "--font-dir") && i + 1 < argc)
      (a == "--png" ? o.pngDir : o.fontDir) = argv[++i];
    else
      o.args.push_back(a);
  }
  return o;
}

std::string writeArtwork(CImageSet& set, bool font, const std::string& path,
                         const std::string& pngDir, const std::string& name) {
  const std::string why = writeDataSet(set, path);
  if (!why.empty()) return path + ": " + why;
  if (pngDir.empty()) return "";
  for (double scale : {1.0, 2.0}) {
    const std::string png = pngDir + "/" + name + "@" + std::to_string(int(scale)) + "x.png";
    const std::string bad = writeContactSheet(set, font, scale, png);
    if (!bad.empty()) return png + ": " + bad;
  }
  return "";
}

}  // namespace zun::artwork
