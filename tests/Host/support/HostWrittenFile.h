#pragma once

// A file the host's writer makes (CSoundFileWriter into a CAtomicFile, as a run writes its
// output), read back as the host reads an input.

#include <optional>
#include <string>
#include <vector>

namespace swrtest {

struct SThroughFile {
  std::vector<int> layout;  // as read back, empty for none
  bool kept = false;        // as the writer says
  std::string warning;      // of the reading
  std::string bytes;
};

// Writes samples (interleaved; without them 16 frames of 0.25) at 8000 Hz in format, with
// the layout where the format carries it, and reads the finished file back. With keep the
// file is committed at path (for other tools to read); without, it is read from the
// temporary file and goes.
SThroughFile throughFile(const std::string& path, int format, int channels,
                         const std::vector<int>& layout,
                         const std::optional<std::vector<float>>& samples = std::nullopt,
                         bool keep = false);

}  // namespace swrtest
