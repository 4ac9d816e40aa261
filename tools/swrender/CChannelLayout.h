#pragma once

// The channel layout a sound file names: one speaker position (SF_CHANNEL_MAP_*) per
// channel, read from the input and written to the output where its container carries one.
// WAV carries it as the WAVE_FORMAT_EXTENSIBLE channel mask, AIFF in its "CHAN" chunk; a
// FLAC stream has a fixed layout for each channel count, which a
// WAVEFORMATEXTENSIBLE_CHANNEL_MASK comment may replace.

#include <sndfile.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zun {

// The layout of an open input (empty when it names none). A FLAC input's comments are read
// from the file open at fd (when it can be read from its start: a pipe cannot); past two
// channels it has FLAC's layout for its count unless they give another.
std::vector<int> hostInputLayout(SNDFILE* file, const SF_INFO& info, int fd);

// The WAVE_FORMAT_EXTENSIBLE mask of a layout (0 when a position has no bit or the positions
// are not in the order of their bits), and the layout of a mask for that many channels
// (empty when the mask does not name that many).
uint32_t hostLayoutMask(const std::vector<int>& layout);
std::vector<int> hostMaskLayout(uint32_t mask, int channels);

// The mask FLAC gives a stream of 1 to 8 channels (0 for other counts).
uint32_t hostFlacStandardMask(int channels);

// The WAVEFORMATEXTENSIBLE_CHANNEL_MASK comment of a FLAC stream ("0x" and hexadecimal
// digits, or decimal ones), from its bytes or from the file open at fd (its offset left as
// it is): false when it holds none (or is not a FLAC stream, or not enough of one). The
// metadata blocks are stepped over by their lengths, so a large one costs neither memory
// nor reads.
bool hostFlacCommentMask(const std::string& bytes, uint32_t& mask);
bool hostFlacFileMask(int fd, uint32_t& mask);

// The format to write a layout in: WAV as WAVE_FORMAT_EXTENSIBLE where the layout has a
// mask; every other format as it is (AIFF writes any layout, FLAC none but its standard).
int hostLayoutFormat(int format, const std::vector<int>& layout);

}  // namespace zun
