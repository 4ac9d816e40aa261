#include "support/HostWrittenFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include "CAtomicFile.h"
#include "CChannelLayout.h"
#include "CHostUnit.h"
#include "CSoundFile.h"
#include "support/SwrenderFiles.h"

namespace swrtest {

SThroughFile throughFile(const std::string& path, int format, int channels,
                         const std::vector<int>& layout,
                         const std::optional<std::vector<float>>& samples, bool keep) {
  SThroughFile r;
  zun::CAtomicFile file(path);
  auto ok = [](zun::CError* e) {
    if (!e) return true;
    ADD_FAILURE() << zun::hostTakeErrorText(e);
    return false;
  };
  if (!ok(file.open())) return r;
  SF_INFO info{};
  info.channels = channels;
  info.samplerate = 8000;
  info.format = zun::hostLayoutFormat(format, layout);
  zun::CSoundFileWriter writer;
  const std::vector<float> frames =
      samples ? *samples : std::vector<float>(size_t(channels) * 16, 0.25f);
  if (!ok(writer.open(file, info, layout)) ||
      (!frames.empty() &&
       !ok(writer.writeFrames(frames.data(), sf_count_t(frames.size()) / channels))) ||
      !ok(writer.close()))
    return r;
  r.kept = writer.layoutKept();
  // Read from the finished file, as the host reads an input.
  if (keep && !ok(file.commit())) return r;
  const std::string written = keep ? path : file.tempPath();
  r.bytes = readBytes(written);
  const int fd = ::open(written.c_str(), O_RDONLY);
  SF_INFO in{};
  SNDFILE* f = fd >= 0 ? sf_open_fd(fd, SFM_READ, &in, SF_FALSE) : nullptr;
  EXPECT_NE(f, nullptr) << path;
  if (f) {
    r.layout = zun::hostInputLayout(f, in, fd, r.warning);
    sf_close(f);
  }
  if (fd >= 0) ::close(fd);
  return r;
}

}  // namespace swrtest
