// The offline host's command line and what it decides from untrusted text: its matching of
// typed values against the texts an effect displays, the layout it gives a bus from the
// tags an effect lists, its reading of the sound-file library's log for a truncated
// input, of a FLAC file's channel mask comment, of a float WAV's header and of an AIFF
// file without frames. Arbitrary
// input must parse or be refused, never crash.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "CChannelLayout.h"
#include "CHostUnit.h"
#include "CRenderJob.h"
#include "CSoundFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Arguments are separated by NUL bytes.
  std::vector<std::string> args{"swrender"};
  std::string current;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.push_back(current);
      current.clear();
    } else {
      current += static_cast<char>(data[i]);
    }
  }
  args.push_back(current);
  std::vector<const char*> argv;
  for (auto& a : args) argv.push_back(a.c_str());
  zun::SRenderOptions options;
  options.component = "default";
  bool help = false;
  std::string message;
  const bool parsed =
      zun::parseRenderOptions(static_cast<int>(argv.size()), argv.data(), options, help, message);
  // An accepted editor picture has a name and one of the two scales.
  if (parsed && !help && !options.editorPng.empty() &&
      options.editorScale != 1 && options.editorScale != 2)
    __builtin_trap();
  if (args.size() >= 3) zun::hostTextTaken(args[1], args[2]);

  // An accepted component or file name is never empty.
  if (parsed && !help &&
      (options.component.empty() || (options.input.empty() != options.output.empty())))
    __builtin_trap();

  // The whole input as a library log, as a FLAC stream (its blocks stepped over by their
  // lengths, as in a file), and as a list of layout tags with a channel count.
  const std::string whole(reinterpret_cast<const char*>(data), size);
  zun::hostLogShowsTruncation(whole);
  uint32_t mask = 0;
  std::string value;
  const zun::EMaskComment comment = zun::hostFlacCommentMask(whole, mask, &value);
  // An unreadable value is held to its first 64 bytes and the mark of a longer one.
  if (comment == zun::EMaskComment::unreadable && value.size() > 64 + 3) __builtin_trap();
  if (comment == zun::EMaskComment::read) {
    // A mask naming as many positions as it has bits comes back from its layout.
    const std::vector<int> layout = zun::hostMaskLayout(mask, __builtin_popcount(mask));
    if (!layout.empty() && zun::hostLayoutMask(layout) != mask) __builtin_trap();
  }
  // As the start of a float WAV whose fmt chunk is given its size field: nothing moves but
  // the chunks between fmt and the padding, and the length stays.
  std::string header = whole;
  if (zun::hostWavFloatHeader(header) &&
      (header.size() != whole.size() || header.compare(0, 16, whole, 0, 16) != 0))
    __builtin_trap();
  // As a whole AIFF file without frames: it grows by the 2 bytes of the sound data's
  // offset, the form's length follows, and it is then no longer one to change.
  std::string aiff = whole;
  if (zun::hostAiffEmptySoundData(aiff)) {
    const uint32_t form = uint32_t(uint8_t(aiff[4])) << 24 | uint32_t(uint8_t(aiff[5])) << 16 |
                          uint32_t(uint8_t(aiff[6])) << 8 | uint8_t(aiff[7]);
    if (aiff.size() != whole.size() + 2 || form != aiff.size() - 8 ||
        aiff.compare(8, 4, whole, 8, 4) != 0 || zun::hostAiffEmptySoundData(aiff))
      __builtin_trap();
  }
  if (size >= 1) {
    std::vector<AudioChannelLayoutTag> tags((size - 1) / sizeof(AudioChannelLayoutTag));
    if (!tags.empty()) std::memcpy(tags.data(), data + 1, tags.size() * sizeof tags[0]);
    const UInt32 channels = data[0] % 65u;
    const AudioChannelLayoutTag tag = zun::hostLayoutTag(tags, channels);
    // The tag chosen names exactly that many channels.
    if ((tag & 0xFFFF) != channels) __builtin_trap();
  }
  return 0;
}
