#include "CSystem.h"

#include "CFBundle.h"
#include "CFString.h"
#include "CFURL.h"
#include "CZunMemAllocator.h"

namespace zun {

CString CSystem::bundlePath;
CString CSystem::bundleFolder;

void CSystem::init(const CString& bundleId) {
  if (!bundleId.isEmpty()) {
    CFBundleRef bundle = getBundle(bundleId);
    if (bundle) {
      CFURLRef url = CFBundleCopyBundleURL(bundle);
      if (url) {
        CFStringRef path = CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle);
        if (path) {
          bundlePath = fromCFString(path);
          CFRelease(path);
        }
        CFRelease(url);
      }
    }
  }
  if (bundleFolder.isEmpty()) {
    for (int32_t i = bundlePath.length() - 1; i >= 0; --i) {
      if (bundlePath.at(i) == '/') {
        bundleFolder = bundlePath.substring(0, i + 1);
        break;
      }
    }
  }
}

void CSystem::releasePaths() {
  bundleFolder = CString();
  bundlePath = CString();
}

CFBundleRef CSystem::getBundle(const CString& identifier) {
  CFStringRef id = identifier.toCFString();
  CFBundleRef bundle = CFBundleGetBundleWithIdentifier(id);
  if (id) CFRelease(id);
  return bundle;
}

CString CSystem::fromCFString(CFStringRef s) {
  CString out;
  if (!s) return out;
  if (const char* ascii = CFStringGetCStringPtr(s, kCFStringEncodingASCII)) return CString(ascii);
  const CFIndex n = CFStringGetLength(s);
  if (n <= 0) return out;
  const CFRange all = CFRangeMake(0, n);
  {
    uint8_t local[64];
    uint8_t* bytes =
        n + 1 <= 64 ? local : static_cast<uint8_t*>(CZunMemAllocator::alloc(size_t(n) + 1));
    CFIndex used = 0;
    const CFIndex converted =
        CFStringGetBytes(s, all, kCFStringEncodingASCII, 0, false, bytes, n, &used);
    if (converted == n) {
      char* units = static_cast<char*>(out.resize(static_cast<int32_t>(n), false));
      for (CFIndex i = 0; i < n; ++i) units[i] = static_cast<char>(bytes[i]);
    }
    if (bytes != local) CZunMemAllocator::free(bytes);
    if (converted == n) return out;
  }
  UniChar* units = static_cast<UniChar*>(CZunMemAllocator::alloc(sizeof(UniChar) * size_t(n)));
  CFIndex used = 0;
  CFStringGetBytes(s, all, kCFStringEncodingUTF16, '_', false, reinterpret_cast<UInt8*>(units),
                   n * 2, &used);
  const CFIndex count = used / 2;
  // Wide from the start, so text outside ASCII always comes back wide, even when every
  // unit would fit a narrow one.
  out.makeWide(0);
  uint32_t* wide = static_cast<uint32_t*>(out.resize(static_cast<int32_t>(count), false));
  for (CFIndex i = 0; i < count; ++i) wide[i] = units[i];
  CZunMemAllocator::free(units);
  return out;
}

CString CSystem::fromCFStringJoined(CFStringRef s) {
  CString out;
  const CFIndex n = s ? CFStringGetLength(s) : 0;
  if (n <= 0) return out;
  // At most 3 UTF-8 bytes per UTF-16 unit (a pair of units gives 4).
  const CFIndex capacity = n * 3 + 1;
  auto* bytes = static_cast<uint8_t*>(CZunMemAllocator::alloc(size_t(capacity)));
  CFIndex used = 0;
  CFStringGetBytes(s, CFRangeMake(0, n), kCFStringEncodingUTF8, '?', false, bytes, capacity - 1,
                   &used);
  out.setUTF8(bytes, int32_t(used));
  CZunMemAllocator::free(bytes);
  return out;
}

void CSystem::showErrorBox(CError*& err) {
  if (!err) return;
  CError::log(err);
  CError::free(err);
  // The record is gone; a caller that looked again would read freed memory.
  err = nullptr;
}

void CSystem::printError(CError*& err) {
  if (!err) return;
  if (err->lines().count() > 0 && !err->lines().at(0).isEmpty()) CError::print(err);
  CError::free(err);
  err = nullptr;
}

CString CSystem::errorText(CError*& err) {
  if (!err) return CString();
  CString text = CError::getText(err);
  CError::free(err);
  err = nullptr;
  return text;
}

bool CSystem::parseUUID(const CString& text, uint8_t out[16]) {
  for (int i = 0; i < 16; ++i) out[i] = 0;
  if (text.length() < 36) return false;
  int digit = 0;
  for (int32_t pos = 0; pos < 36 && digit < 32; ++pos) {
    if (pos == 8 || pos == 13 || pos == 18 || pos == 23) continue;
    const uint32_t c = text.at(pos);
    uint32_t v;
    if (c >= '0' && c <= '9')
      v = c - '0';
    else if (c >= 'a' && c <= 'f')
      v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      v = c - 'A' + 10;
    else
      return false;
    const int byte = digit / 2;
    out[byte] = static_cast<uint8_t>(digit % 2 == 0 ? (v << 4) | (out[byte] & 0x0F)
                                                    : (out[byte] & 0xF0) | v);
    ++digit;
  }
  return true;
}

}  // namespace zun
