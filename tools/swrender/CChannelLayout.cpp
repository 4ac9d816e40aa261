#include "CChannelLayout.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <iterator>

namespace zun {

namespace {

// The position of each WAVE_FORMAT_EXTENSIBLE mask bit, lowest first, as the sound-file
// library reads it.
const int kMaskBits[] = {SF_CHANNEL_MAP_LEFT,
                         SF_CHANNEL_MAP_RIGHT,
                         SF_CHANNEL_MAP_CENTER,
                         SF_CHANNEL_MAP_LFE,
                         SF_CHANNEL_MAP_REAR_LEFT,
                         SF_CHANNEL_MAP_REAR_RIGHT,
                         SF_CHANNEL_MAP_FRONT_LEFT_OF_CENTER,
                         SF_CHANNEL_MAP_FRONT_RIGHT_OF_CENTER,
                         SF_CHANNEL_MAP_REAR_CENTER,
                         SF_CHANNEL_MAP_SIDE_LEFT,
                         SF_CHANNEL_MAP_SIDE_RIGHT,
                         SF_CHANNEL_MAP_TOP_CENTER,
                         SF_CHANNEL_MAP_TOP_FRONT_LEFT,
                         SF_CHANNEL_MAP_TOP_FRONT_CENTER,
                         SF_CHANNEL_MAP_TOP_FRONT_RIGHT,
                         SF_CHANNEL_MAP_TOP_REAR_LEFT,
                         SF_CHANNEL_MAP_TOP_REAR_CENTER,
                         SF_CHANNEL_MAP_TOP_REAR_RIGHT};

// The bit of a position, or -1: the front positions have a second name each.
int maskBit(int position) {
  switch (position) {
    case SF_CHANNEL_MAP_FRONT_LEFT:
      return 0;
    case SF_CHANNEL_MAP_FRONT_RIGHT:
      return 1;
    case SF_CHANNEL_MAP_MONO:
    case SF_CHANNEL_MAP_FRONT_CENTER:
      return 2;
    default:
      break;
  }
  const int* at = std::find(std::begin(kMaskBits), std::end(kMaskBits), position);
  return at == std::end(kMaskBits) ? -1 : int(at - std::begin(kMaskBits));
}

uint32_t readLE32(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | uint8_t(bytes[at + size_t(i)]);
  return v;
}

// The mask a comment's value gives ("0x3F", or in decimal), or false.
bool parseMask(const std::string& text, uint32_t& mask) {
  if (text.empty() || !std::isxdigit(static_cast<unsigned char>(text[0]))) return false;
  char* end = nullptr;
  const unsigned long long v = std::strtoull(text.c_str(), &end, 0);
  if (*end != '\0' || v == 0 || v > 0xFFFFFFFFull) return false;
  mask = uint32_t(v);
  return true;
}

// The first bytes of the file open at fd, without moving its offset.
std::string fileHead(int fd, size_t most) {
  std::string head(most, '\0');
  size_t got = 0;
  while (got < most) {
    const ssize_t n = ::pread(fd, head.data() + got, most - got, off_t(got));
    if (n <= 0) break;
    got += size_t(n);
  }
  head.resize(got);
  return head;
}

}  // namespace

uint32_t hostLayoutMask(const std::vector<int>& layout) {
  uint32_t mask = 0;
  int last = -1;
  for (int position : layout) {
    const int bit = maskBit(position);
    if (bit <= last) return 0;
    mask |= 1u << bit;
    last = bit;
  }
  return mask;
}

std::vector<int> hostMaskLayout(uint32_t mask, int channels) {
  std::vector<int> layout;
  for (int bit = 0; bit < int(std::size(kMaskBits)); ++bit) {
    if (mask & (1u << bit)) layout.push_back(kMaskBits[bit]);
  }
  if (int(layout.size()) != channels || mask >> std::size(kMaskBits)) layout.clear();
  return layout;
}

uint32_t hostFlacStandardMask(int channels) {
  static const uint32_t kMasks[] = {0x4, 0x3, 0x7, 0x33, 0x37, 0x3F, 0x70F, 0x63F};
  return channels >= 1 && channels <= 8 ? kMasks[channels - 1] : 0;
}

bool hostFlacCommentMask(const std::string& head, uint32_t& mask) {
  if (head.compare(0, 4, "fLaC") != 0) return false;
  size_t at = 4;
  bool last = false;
  while (!last && at + 4 <= head.size()) {
    const uint8_t kind = uint8_t(head[at]);
    last = (kind & 0x80) != 0;
    const size_t length = (size_t(uint8_t(head[at + 1])) << 16) |
                          (size_t(uint8_t(head[at + 2])) << 8) | uint8_t(head[at + 3]);
    at += 4;
    if (length > head.size() - at) return false;
    if ((kind & 0x7F) == 4) {
      // Vorbis comments: the vendor, then "NAME=value" entries, lengths little-endian.
      const std::string block = head.substr(at, length);
      size_t p = 0;
      if (block.size() < 4) return false;
      const uint32_t vendor = readLE32(block, 0);
      if (vendor > block.size() - 4) return false;
      p = 4 + vendor;
      if (block.size() - p < 4) return false;
      uint32_t count = readLE32(block, p);
      p += 4;
      const std::string key = "WAVEFORMATEXTENSIBLE_CHANNEL_MASK=";
      for (; count > 0 && block.size() - p >= 4; --count) {
        const uint32_t size = readLE32(block, p);
        p += 4;
        if (size > block.size() - p) return false;
        const std::string entry = block.substr(p, size);
        p += size;
        if (entry.size() >= key.size() &&
            std::equal(key.begin(), key.end(), entry.begin(), [](char a, char b) {
              return a == std::toupper(static_cast<unsigned char>(b));
            }))
          return parseMask(entry.substr(key.size()), mask);
      }
    }
    at += length;
  }
  return false;
}

std::vector<int> hostInputLayout(SNDFILE* file, const SF_INFO& info, int fd) {
  std::vector<int> layout(size_t(std::max(info.channels, 0)));
  if (!layout.empty() &&
      sf_command(file, SFC_GET_CHANNEL_MAP_INFO, layout.data(), int(layout.size() * sizeof(int))) ==
          SF_TRUE)
    return layout;
  if ((info.format & SF_FORMAT_TYPEMASK) != SF_FORMAT_FLAC || info.channels <= 2) return {};
  // Its comments come before the audio, a picture or a long list seldom past this.
  constexpr size_t kHeadBytes = 256 * 1024;
  uint32_t mask = 0;
  if (hostFlacCommentMask(fileHead(fd, kHeadBytes), mask)) {
    layout = hostMaskLayout(mask, info.channels);
    if (!layout.empty()) return layout;
  }
  return hostMaskLayout(hostFlacStandardMask(info.channels), info.channels);
}

int hostLayoutFormat(int format, const std::vector<int>& layout) {
  if ((format & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAV && hostLayoutMask(layout) != 0)
    return SF_FORMAT_WAVEX | (format & SF_FORMAT_SUBMASK);
  return format;
}

}  // namespace zun
