#pragma once

// QXDR: the byte-oriented LZ codec of images and fonts. A packed stream is a format
// byte (high nibble 1 or 2, low nibble the base of reference lengths) followed by
// literal runs and back-references; the writer produces format 2, readers take both.

#include <cstdint>

namespace zun {

class CQXDR {
public:
  // Decoder results besides the unpacked size.
  enum : int32_t {
    kNothing = -1,      // nothing to decode, or no room to decode into
    kShortInput = -2,   // stream too short, or a run reaching past its end
    kOverflow = -3,     // a block would write past the unpacked size
    kBadDistance = -4,  // a reference before the start of the output
    kWrongLength = -5,  // the stream ended with another number of bytes
    kBadFormat = -6,    // neither format 1 nor format 2
  };

  // Decodes packed bytes src[0..packed) into dst[0..unpacked); the result is unpacked
  // or one of the codes above. Never reads or writes outside the two buffers.
  static int32_t decode(const uint8_t* src, uint8_t* dst, uint32_t packed, uint32_t unpacked);
  static int32_t decodeFormat1(const uint8_t* src, uint8_t* dst, uint32_t packed,
                               uint32_t unpacked);
  static int32_t decodeFormat2(const uint8_t* src, uint8_t* dst, uint32_t packed, uint32_t unpacked,
                               uint32_t& produced);

  // Room the compressor needs for n input bytes.
  static int64_t bound(int64_t n);
  // Packs n bytes into dst (at least bound(n) bytes); the packed length, 0 for no input
  // or when the match table cannot be allocated.
  static int32_t compress(const uint8_t* src, uint8_t* dst, int32_t n);

  // Largest unpacked size a packed stream of the given length can describe.
  static uint64_t maxUnpacked(uint32_t packed);

  // Where the compressor's match table comes from (the system heap); tests replace it.
  static void* (*s_allocTable)(uint64_t bytes);
  static void (*s_freeTable)(void* table);
};

// The two stream formats on their own: unpacked on success, else one of CQXDR's codes.
// Format 2 also reports in produced how many bytes it wrote before an error. Null or
// shared buffers and sizes of 2^31 and more give kNothing.
int32_t decodeQXDRFormat1(const uint8_t* src, uint8_t* dst, uint32_t packed, uint32_t unpacked);
int32_t decodeQXDRFormat2(const uint8_t* src, uint8_t* dst, uint32_t packed, uint32_t unpacked,
                          uint32_t& produced);

}  // namespace zun
