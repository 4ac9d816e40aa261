#pragma once

// Separable windowed-sinc (Lanczos) resampling of interleaved 8-bit pixels: a vertical
// pass into float rows, then a horizontal pass back to bytes. Every channel is filtered
// on its own. A context keeps its filters (one per quantised phase, 1/1000 pixel), tap
// tables and scratch rows between calls, so calls with the same ratio and sizes rebuild
// nothing.

#include <cstdint>
#include <vector>

namespace zun {

struct CResampleParams {
  int32_t sourceStride = 0;  // bytes per source row; 0 = width * channels
  int32_t destStride = 0;    // bytes per destination row; 0 = width * channels
  double stepX = 0.0;        // source pixels per output pixel; 0 = size ratio
  double stepY = 0.0;        // negative: |step|, with the phase already centred
  double phaseX = 0.0;
  double phaseY = 0.0;
  double radius = 3.0;  // lobes; below 2 the call is refused
};

struct CResampleFilter {
  int32_t taps = 0;
  int32_t halfTaps = 0;
  double freqA = 0.0;
  double freqB = 0.0;
  double support = 0.0;
  int32_t phaseCount = 1000;
  int32_t stride = 0;  // floats per stored filter: taps * channels rounded up to 4
  int32_t channels = 0;
  std::vector<float> blocks[4];  // 256 filters each
  int32_t blockIndex = 0;
  int32_t blockFill = 0;
  std::vector<const float*> phaseCache;  // 1001 entries
  double keyRadius = 0.0;
  double keyStep = 0.0;
  int32_t keyChannels = 0;
};

struct CResampleTap {
  const float* filter;
  int32_t index;  // first input in the padded sequence
};

struct CResampleTapTable {
  int32_t padBefore = 0;
  int32_t padAfter = 0;
  std::vector<CResampleTap> entries;
  int32_t keySourceLength = 0;
  int32_t keyOutputLength = 0;
  double keyPhase = 0.0;
  bool valid = false;
};

class CImageResampler {
public:
  // Returns destHeight, or 0 when the call is refused (destination untouched).
  static int32_t resample(CImageResampler* context, const uint8_t* source, int32_t sourceWidth,
                          int32_t sourceHeight, uint8_t* destination, int32_t destWidth,
                          int32_t destHeight, int32_t channels, const CResampleParams* params);
  static bool setupFilter(CResampleFilter& filter, int32_t channels, double radius, double step);
  static void buildTapTable(CResampleTapTable& table, int32_t sourceLength, int32_t outputLength,
                            CResampleFilter& filter, double phase);
  static const float* getPhaseFilter(CResampleFilter& filter, double fraction);
  static void computeKernel(const CResampleFilter& filter, float* weights, double offset);
  // Frees the contexts linked behind `context` (each a pool object) and the buffers of
  // `context` itself.
  static void destroyChain(CImageResampler* context);
  static void freeBuffers(CImageResampler* context);

  std::vector<float> rows;
  std::vector<float> line;
  CResampleFilter vertical;
  CResampleFilter horizontal;
  CResampleTapTable verticalTaps;
  CResampleTapTable horizontalTaps;
  CImageResampler* next = nullptr;
};

}  // namespace zun
