#pragma once

// Sound files as the offline host reads and writes them: a writer into an open file that
// keeps the system's reason for a failed write (the sound-file library itself may report
// none, or report success after a failed final write), and the checks made on inputs
// before they are rendered.

#include <sndfile.h>

#include <string>
#include <vector>

#include "CAtomicFile.h"

namespace zun {

class CSoundFileWriter {
public:
  CSoundFileWriter() = default;
  ~CSoundFileWriter();
  CSoundFileWriter(const CSoundFileWriter&) = delete;
  CSoundFileWriter& operator=(const CSoundFileWriter&) = delete;

  // Starts a sound file of info's format in the file (which must outlive the writer), with
  // the channel layout (one SF_CHANNEL_MAP_* per channel; none when empty) where the format
  // carries it (layoutKept() says whether it does). Its bytes depend on the audio alone: no
  // time stamp is written.
  CError* open(CAtomicFile& file, SF_INFO& info, const std::vector<int>& layout = {});
  bool layoutKept() const { return m_layoutKept; }
  CError* writeFrames(const float* interleaved, sf_count_t frames);
  // Finishes the file (trailers, headers); the file can then be committed.
  CError* close();

private:
  static sf_count_t length(void* self);
  static sf_count_t seek(sf_count_t offset, int whence, void* self);
  static sf_count_t read(void* to, sf_count_t bytes, void* self);
  static sf_count_t write(const void* from, sf_count_t bytes, void* self);
  static sf_count_t tell(void* self);
  CError* failure() const;

  CAtomicFile* m_file = nullptr;
  SNDFILE* m_sf = nullptr;
  int m_errno = 0;  // of the first failed system call
  int m_format = 0;
  sf_count_t m_frames = 0;  // written so far
  bool m_layoutKept = false;
  // A FLAC stream's mask comment, written by the library as a comment of the same length
  // that close() renames (the library writes no comment of another name).
  std::string m_maskPlaceholder, m_maskEntry;
};

// The header of a WAV file of floats whose fmt chunk is the 16-byte form (the library
// writes it so) given the 18-byte form readers expect of a format other than integers, its
// size field 0: the two bytes come from the padding chunk the library puts before the
// data, so nothing else moves. header holds the file's first bytes, up to its data chunk at
// least; false (header unchanged) where it is not such a file or has no room.
bool hostWavFloatHeader(std::string& header);

// Whether the library's log of an opened WAV or AIFF file says its sample data ends before
// the length its header gives (the library then reads the frames that are there).
bool hostLogShowsTruncation(const std::string& log);
bool hostInputTruncated(SNDFILE* file);

// Whether an open input leaves its length unsaid: a FLAC stream whose header counts no
// samples (written as a stream, or holding none), which the library gives the largest
// count of frames; its frames end where its stream does.
bool hostLengthUnsaid(const SF_INFO& info);

// An AIFF file without sample frames, given an offset of 2 bytes in its sound data chunk
// (the chunk 10 bytes long): readers that take a sound data chunk with nothing past its two
// fields for none at all then find one, and the rest read it as before. file holds the
// whole file; false (file unchanged) where it is not an AIFF file without frames whose
// chunk has no offset.
bool hostAiffEmptySoundData(std::string& file);

// Whether samples past full scale are clipped when written in that format (integers).
bool hostFormatClips(int format);

}  // namespace zun
