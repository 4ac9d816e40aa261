#pragma once

// What the two artwork tools share: stored layers made from raw pixels, and image sets
// and fonts written to disk through a temporary file renamed into place.

#include <cstdint>
#include <string>
#include <vector>

#include "CDataSet.h"
#include "CImageLayer.h"
#include "CImageSet.h"

namespace zun::artwork {

// Scale of every stored layer: the pixels are made for window scale 2.
constexpr double kStoredScale = 2.0;

// A stored layer owning a copy of its raw pixels (rows of width * bytesPerPixel bytes).
// The block sits at (x, y) inside a cell of cellWidth x cellHeight pixels.
CImageLayer* makeLayer(int32_t colorSlot, int32_t bytesPerPixel, int32_t width, int32_t height,
                       int32_t x, int32_t y, int32_t cellWidth, int32_t cellHeight,
                       const uint8_t* pixels, double advance = 0.0);

// Writes set to path; "" on success, else the reason. A partial file never stays.
std::string writeDataSet(CDataSet& set, const std::string& path);

// Writes bytes to path through path + ".tmp"; "" on success, else the reason.
std::string writeFileAtomically(const std::string& path, const void* bytes, size_t size);

// The command line both tools share: --png DIR, --font-dir DIR, then the arguments.
struct ToolOptions {
  std::string pngDir;
  std::string fontDir = "/usr/share/fonts/truetype/dejavu";
  std::vector<std::string> args;
};
ToolOptions parseToolOptions(int argc, char** argv);

// Writes set (a font when font is true) to path and, when pngDir is not empty, its contact
// sheets pngDir/<name>@1x.png and @2x.png; "" on success, else the failing file and why.
std::string writeArtwork(CImageSet& set, bool font, const std::string& path,
                         const std::string& pngDir, const std::string& name);

}  // namespace zun::artwork
