#pragma once

// The channel layout a sound file names: one speaker position (SF_CHANNEL_MAP_*) per
// channel, read from the input and written to the output where its container carries one.
// WAV carries it as the WAVE_FORMAT_EXTENSIBLE channel mask, AIFF in its "CHAN" chunk (the
// layouts the sound-file library has a layout tag for); a FLAC stream has a fixed layout for
// each channel count, which a WAVEFORMATEXTENSIBLE_CHANNEL_MASK comment may replace.

#include <sndfile.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zun {

// The layout of an open input (empty when it names none). A FLAC input's comments are read
// from the file open at fd (when it can be read from its start: a pipe cannot); without a
// mask comment, past two channels it has FLAC's layout for its count. A mask comment that
// cannot be read, or names another count of channels, is passed over: why is in warning
// ("its WAVEFORMATEXTENSIBLE_CHANNEL_MASK comment \" 0x60F\" is no channel mask ..."),
// which is left empty otherwise.
std::vector<int> hostInputLayout(SNDFILE* file, const SF_INFO& info, int fd,
                                 std::string& warning);

// The WAVE_FORMAT_EXTENSIBLE mask of a layout (0 when a position has no bit or the positions
// are not in the order of their bits), and the layout of a mask for that many channels
// (empty when the mask does not name that many).
uint32_t hostLayoutMask(const std::vector<int>& layout);
std::vector<int> hostMaskLayout(uint32_t mask, int channels);

// The mask FLAC gives a stream of 1 to 8 channels without a mask comment, as the reference
// decoder reads it (0 for other counts).
uint32_t hostFlacStandardMask(int channels);

// The WAVEFORMATEXTENSIBLE_CHANNEL_MASK comment of a FLAC stream ("0x" and hexadecimal
// digits, or decimal ones), from its bytes or from the file open at fd (its offset left as
// it is): none when it holds no such comment (or is not a FLAC stream, or not enough of
// one), unreadable when the comment's value is no mask (value then holds it, at most 64
// bytes of it with "..." after a longer one). The metadata blocks are stepped over by their
// lengths, so a large one costs neither memory nor reads.
enum class EMaskComment { none, read, unreadable };
EMaskComment hostFlacCommentMask(const std::string& bytes, uint32_t& mask,
                                 std::string* value = nullptr);
EMaskComment hostFlacFileMask(int fd, uint32_t& mask, std::string* value = nullptr);

// A FLAC output's mask comment: the text of the entry that carries mask, and whether a
// stream of channels with that layout needs it (every layout but the one the reference
// decoder reads without it: mono's centre and stereo's left and right, which a plain WAV
// of one or two channels also means, and hostFlacStandardMask past two channels).
std::string hostFlacMaskEntry(uint32_t mask);
bool hostFlacNeedsMaskComment(uint32_t mask, int channels);
// Replaces, in the FLAC stream of the file open at fd, the comment entry whose text is
// placeholder with entry of the same length; false when there is no such entry.
bool hostFlacReplaceComment(int fd, const std::string& placeholder, const std::string& entry);

// The positions of a layout for a message ("L, R, C, LFE, SL, SR").
std::string hostLayoutText(const std::vector<int>& layout);

// The format to write a layout in: WAV as WAVE_FORMAT_EXTENSIBLE where the layout has a
// mask; every other format as it is (AIFF takes the layout where it has a tag for it, FLAC
// in its mask comment).
int hostLayoutFormat(int format, const std::vector<int>& layout);

}  // namespace zun
