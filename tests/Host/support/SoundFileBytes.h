#pragma once

// Sound files read from their bytes, apart from any library: RIFF and IFF chunks, a WAV's
// format tag and channel mask, and the speaker positions of a mask's bits.

#include <sndfile.h>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

namespace swrtest {

inline uint32_t le(const std::string& b, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | uint8_t(b[at + size_t(i)]);
  return v;
}

inline uint32_t be32(const std::string& b, size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = (v << 8) | uint8_t(b[at + size_t(i)]);
  return v;
}

// The body of a chunk of a RIFF (little-endian lengths) or IFF (big-endian) file, found by
// walking the chunks after the 12-byte header; empty when there is none.
inline std::string chunk(const std::string& file, const char* id, bool riff) {
  size_t at = 12;
  while (at + 8 <= file.size()) {
    const uint32_t size = riff ? le(file, at + 4, 4) : be32(file, at + 4);
    if (file.compare(at, 4, id) == 0) return file.substr(at + 8, size);
    at += 8 + size + (size & 1);
  }
  return {};
}

// A WAV file's format tag and, for WAVE_FORMAT_EXTENSIBLE (0xFFFE), its channel mask.
inline void wavFormat(const std::string& file, uint32_t& tag, uint32_t& mask) {
  const std::string fmt = chunk(file, "fmt ", true);
  tag = fmt.size() >= 2 ? le(fmt, 0, 2) : 0;
  mask = tag == 0xFFFE && fmt.size() >= 24 ? le(fmt, 20, 4) : 0;
}

// The positions of a WAVE_FORMAT_EXTENSIBLE mask's bits, lowest first, as the sound-file
// library reads a WAV (the order of the bits in the format's definition): the tests' own
// table, apart from the host's.
inline const int kBitPositions[] = {
    SF_CHANNEL_MAP_LEFT,           SF_CHANNEL_MAP_RIGHT,          SF_CHANNEL_MAP_CENTER,
    SF_CHANNEL_MAP_LFE,            SF_CHANNEL_MAP_REAR_LEFT,      SF_CHANNEL_MAP_REAR_RIGHT,
    SF_CHANNEL_MAP_FRONT_LEFT_OF_CENTER, SF_CHANNEL_MAP_FRONT_RIGHT_OF_CENTER,
    SF_CHANNEL_MAP_REAR_CENTER,    SF_CHANNEL_MAP_SIDE_LEFT,      SF_CHANNEL_MAP_SIDE_RIGHT,
    SF_CHANNEL_MAP_TOP_CENTER,     SF_CHANNEL_MAP_TOP_FRONT_LEFT, SF_CHANNEL_MAP_TOP_FRONT_CENTER,
    SF_CHANNEL_MAP_TOP_FRONT_RIGHT, SF_CHANNEL_MAP_TOP_REAR_LEFT, SF_CHANNEL_MAP_TOP_REAR_CENTER,
    SF_CHANNEL_MAP_TOP_REAR_RIGHT};

inline std::vector<int> positionsOf(uint32_t mask) {
  std::vector<int> p;
  for (size_t bit = 0; bit < std::size(kBitPositions); ++bit) {
    if (mask & (1u << bit)) p.push_back(kBitPositions[bit]);
  }
  return p;
}

}  // namespace swrtest
