// Stored "winpos-" items from untrusted bytes: the item is written to the local store and
// read back as a window position for a top window and for a window with an owner, on
// screens the input lays out. A restored position is finite and, for a window that fits,
// inside the visible frame of the screen it was restored on.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "CAppData.h"
#include "FuzzLibraryFolder.h"
#include "CWindowPlacement.h"
#include "NSWindow.h"

namespace {

void setUp() {
  static const bool done = [] {
    (void)fuzzLibraryFolder();
    zun::CAppData::startup(zun::CString("Tembrik"), zun::CString("Audio Plug-Ins"),
                           zun::CString("Surgewinder"));
    return true;
  }();
  (void)done;
}

uint16_t take16(const uint8_t*& data, size_t& size) {
  uint16_t v = 0;
  if (size >= 2) {
    std::memcpy(&v, data, 2);
    data += 2;
    size -= 2;
  }
  return v;
}

void checkInside(double x, double y, double w, double h) {
  if (!std::isfinite(x) || !std::isfinite(y)) std::abort();
  zun::CScreenRect v;
  // The window's top left lies on a screen whose visible frame holds the window.
  if (!zun::CWindowPlacement::getScreenVisibleFrameAt(x, y, v)) return;
  if (w <= v.width && (x < v.x || x + w > v.x + v.width + 1e-9)) std::abort();
  if (h <= v.height && (y < v.y || y + h > v.y + v.height + 1e-9)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  setUp();
  // Screens: a main one and maybe a second, sizes from the input.
  const double mainW = 200 + take16(data, size) % 3000, mainH = 200 + take16(data, size) % 2000;
  const double menu = take16(data, size) % 60;
  const bool second = size && (data[0] & 1);
  std::vector<NSScreen::Setup> screens = {
      {NSMakeRect(0, 0, mainW, mainH), NSMakeRect(0, menu, mainW, mainH - menu), 1.0}};
  if (second)
    screens.push_back(
        {NSMakeRect(mainW, -300, 1920, 1080), NSMakeRect(mainW, -300, 1920, 1040), 2.0});
  NSScreen::standInSetScreens(screens);
  const double w = take16(data, size) % 4000, h = take16(data, size) % 4000;
  const double ownerX = int16_t(take16(data, size)), ownerY = int16_t(take16(data, size));
  const double factor = (take16(data, size) % 800) / 100.0;

  // The item as stored: written and read back through the store.
  zun::CString value;
  value.setUTF8(data, int32_t(size));
  const zun::CString name =
      zun::CWindowPlacement::storedPositionName(true, zun::CString("main"), zun::CString("fuzz"));
  zun::CAppData::writeString(zun::CAppData::local(), name, value, nullptr);
  const zun::CString stored =
      zun::CAppData::readString(zun::CAppData::local(), name, zun::CString());

  double x = 0, y = 0;
  if (zun::CWindowPlacement::restoreTopWindow(stored, w, h, x, y)) checkInside(x, y, w, h);
  if (zun::CWindowPlacement::restoreOwnedWindow(stored, ownerX, ownerY, factor, w, h, x, y))
    checkInside(x, y, w, h);
  // What is stored again reads back as two numbers.
  int32_t px = 0, py = 0;
  if (!zun::CWindowPlacement::parseStoredPosition(zun::CWindowPlacement::formatStoredPosition(x, y),
                                                  px, py))
    std::abort();
  NSScreen::standInReset();
  return 0;
}
