#include "CChannelLayout.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// The short names of the positions of kMaskBits, for messages.
const char* const kMaskBitNames[] = {"L",  "R",  "C",   "LFE", "BL",  "BR",  "FLC", "FRC", "BC",
                                     "SL", "SR", "TC",  "TFL", "TFC", "TFR", "TBL", "TBC", "TBR"};
static_assert(std::size(kMaskBitNames) == std::size(kMaskBits));

// Text from a file as a message shows it: printable ASCII as it is, other bytes escaped.
std::string quotedText(const std::string& text) {
  std::string out;
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    char escaped[8];
    if (c == '\n' || c == '\t' || c == '\r')
      std::snprintf(escaped, sizeof escaped, "\\%c", c == '\n' ? 'n' : c == '\t' ? 't' : 'r');
    else if (u < 0x20 || u > 0x7E || c == '"' || c == '\\')
      std::snprintf(escaped, sizeof escaped, u > 0x7E || u < 0x20 ? "\\x%02X" : "\\%c", u);
    else
      escaped[0] = c, escaped[1] = '\0';
    out += escaped;
  }
  return out;
}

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

uint32_t readLE32(const char* bytes) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | uint8_t(bytes[i]);
  return v;
}

// The mask a comment's value gives: hexadecimal after "0x", otherwise decimal (a leading
// zero included); false for anything else, 0, or past 32 bits.
bool parseMask(const std::string& text, uint32_t& mask) {
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  size_t at = hex ? 2 : 0;
  if (at == text.size()) return false;
  uint64_t v = 0;
  for (; at < text.size(); ++at) {
    const auto c = static_cast<unsigned char>(text[at]);
    int digit = -1;
    if (std::isdigit(c))
      digit = c - '0';
    else if (hex && std::isxdigit(c))
      digit = std::tolower(c) - 'a' + 10;
    if (digit < 0) return false;
    v = v * (hex ? 16 : 10) + uint64_t(digit);
    if (v > 0xFFFFFFFFull) return false;
  }
  if (v == 0) return false;
  mask = uint32_t(v);
  return true;
}

// The longest value read after the comment's name: a mask in decimal or hexadecimal needs
// far less, even with leading zeros.
constexpr size_t kMaskValueBytes = 64;
constexpr char kMaskKey[] = "WAVEFORMATEXTENSIBLE_CHANNEL_MASK=";
constexpr size_t kMaskKeyBytes = sizeof kMaskKey - 1;

// Walks the comment entries of a FLAC stream whose bytes read(at, to, count) gives (false
// past its end), calling visit(at, size) with each entry's place until it returns true:
// the metadata blocks are stepped over by their lengths and the comment block read entry
// by entry, so no read is longer than what visit asks for, whatever the blocks hold.
template <class Read, class Visit>
void flacComments(Read& read, Visit&& visit) {
  char b[4];
  if (!read(0, b, 4) || std::memcmp(b, "fLaC", 4) != 0) return;
  uint64_t at = 4;
  for (bool last = false; !last;) {
    if (!read(at, b, 4)) return;
    const uint8_t kind = uint8_t(b[0]);
    last = (kind & 0x80) != 0;
    const uint64_t length =
        (uint64_t(uint8_t(b[1])) << 16) | (uint64_t(uint8_t(b[2])) << 8) | uint8_t(b[3]);
    at += 4;
    const uint64_t end = at + length;
    if ((kind & 0x7F) == 4) {
      // Vorbis comments: the vendor, then "NAME=value" entries, lengths little-endian.
      uint64_t p = at;
      if (end - p < 4 || !read(p, b, 4)) return;
      const uint32_t vendor = readLE32(b);
      p += 4;
      if (vendor > end - p) return;
      p += vendor;
      if (end - p < 4 || !read(p, b, 4)) return;
      uint32_t count = readLE32(b);
      p += 4;
      for (; count > 0 && end - p >= 4; --count) {
        if (!read(p, b, 4)) return;
        const uint32_t size = readLE32(b);
        p += 4;
        if (size > end - p) return;
        if (visit(p, size)) return;
        p += size;
      }
    }
    at = end;
  }
}

// The mask comment of a FLAC stream: the first entry of that name decides.
template <class Read>
EMaskComment flacCommentMask(Read& read, uint32_t& mask, std::string* value) {
  EMaskComment result = EMaskComment::none;
  flacComments(read, [&](uint64_t at, uint32_t size) {
    char entry[kMaskKeyBytes + kMaskValueBytes];
    const size_t take = std::min<size_t>(size, sizeof entry);
    if (size < kMaskKeyBytes || !read(at, entry, take) ||
        !std::equal(kMaskKey, kMaskKey + kMaskKeyBytes, entry, [](char a, char c) {
          return a == std::toupper(static_cast<unsigned char>(c));
        }))
      return false;
    const std::string text(entry + kMaskKeyBytes, take - kMaskKeyBytes);
    const bool whole = size - kMaskKeyBytes <= kMaskValueBytes;
    if (whole && parseMask(text, mask)) {
      result = EMaskComment::read;
    } else {
      result = EMaskComment::unreadable;
      if (value) *value = text + (whole ? "" : "...");
    }
    return true;
  });
  return result;
}

// Reads of the file open at fd through a window of its bytes, without moving its offset:
// the comments' small reads one after the other cost one system call per window.
class CFileWindow {
public:
  explicit CFileWindow(int fd) : m_fd(fd) {}
  bool operator()(uint64_t at, char* to, size_t count) {
    if (count > sizeof m_bytes) return false;
    if (at < m_start || at - m_start > m_size || count > m_size - (at - m_start)) {
      m_start = at;
      m_size = 0;
      while (m_size < sizeof m_bytes) {
        const ssize_t n =
            ::pread(m_fd, m_bytes + m_size, sizeof m_bytes - m_size, off_t(at + m_size));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        m_size += size_t(n);
      }
      if (count > m_size) return false;
    }
    std::memcpy(to, m_bytes + (at - m_start), count);
    return true;
  }

private:
  int m_fd;
  uint64_t m_start = 0;
  size_t m_size = 0;
  char m_bytes[4096];
};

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
  // As the reference decoder (flac -d) reads a stream without a mask comment: 5.0 and 5.1
  // have side surrounds (SL, SR), not back ones.
  static const uint32_t kMasks[] = {0x4, 0x3, 0x7, 0x33, 0x607, 0x60F, 0x70F, 0x63F};
  return channels >= 1 && channels <= 8 ? kMasks[channels - 1] : 0;
}

EMaskComment hostFlacCommentMask(const std::string& bytes, uint32_t& mask, std::string* value) {
  auto read = [&bytes](uint64_t at, char* to, size_t count) {
    if (at > bytes.size() || count > bytes.size() - at) return false;
    std::memcpy(to, bytes.data() + at, count);
    return true;
  };
  return flacCommentMask(read, mask, value);
}

EMaskComment hostFlacFileMask(int fd, uint32_t& mask, std::string* value) {
  CFileWindow read(fd);
  return flacCommentMask(read, mask, value);
}

std::string hostFlacMaskEntry(uint32_t mask) {
  // As the reference encoder writes it.
  char text[16];
  std::snprintf(text, sizeof text, "0x%04X", mask);
  return kMaskKey + std::string(text);
}

bool hostFlacNeedsMaskComment(uint32_t mask, int channels) {
  return mask != 0 && mask != hostFlacStandardMask(channels);
}

bool hostFlacReplaceComment(int fd, const std::string& placeholder, const std::string& entry) {
  if (entry.size() != placeholder.size() || placeholder.size() > kMaskKeyBytes + kMaskValueBytes)
    return false;
  CFileWindow read(fd);
  uint64_t found = 0;
  bool has = false;
  flacComments(read, [&](uint64_t at, uint32_t size) {
    if (size != placeholder.size()) return false;
    std::string bytes(size, '\0');
    if (!read(at, bytes.data(), size) || bytes != placeholder) return false;
    found = at;
    has = true;
    return true;
  });
  for (size_t done = 0; has && done < entry.size();) {
    const ssize_t n = ::pwrite(fd, entry.data() + done, entry.size() - done, off_t(found + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return has;
}

std::string hostLayoutText(const std::vector<int>& layout) {
  std::string text;
  for (int position : layout) {
    const int bit = maskBit(position);
    const char* name = position == SF_CHANNEL_MAP_MONO ? "M"
                       : bit >= 0                       ? kMaskBitNames[bit]
                       : position == SF_CHANNEL_MAP_AMBISONIC_B_W ? "W"
                       : position == SF_CHANNEL_MAP_AMBISONIC_B_X ? "X"
                       : position == SF_CHANNEL_MAP_AMBISONIC_B_Y ? "Y"
                       : position == SF_CHANNEL_MAP_AMBISONIC_B_Z ? "Z"
                                                                  : "?";
    text += (text.empty() ? "" : ", ") + std::string(name);
  }
  return text;
}

std::vector<int> hostInputLayout(SNDFILE* file, const SF_INFO& info, int fd,
                                 std::string& warning) {
  warning.clear();
  std::vector<int> layout(size_t(std::max(info.channels, 0)));
  if (!layout.empty() &&
      sf_command(file, SFC_GET_CHANNEL_MAP_INFO, layout.data(), int(layout.size() * sizeof(int))) ==
          SF_TRUE)
    return layout;
  layout.clear();
  if ((info.format & SF_FORMAT_TYPEMASK) != SF_FORMAT_FLAC) return layout;
  uint32_t mask = 0;
  std::string value;
  const EMaskComment comment = hostFlacFileMask(fd, mask, &value);
  if (comment == EMaskComment::read) {
    layout = hostMaskLayout(mask, info.channels);
    if (!layout.empty()) return layout;
    char text[64];
    std::snprintf(text, sizeof text, "0x%X", mask);
    warning = std::string("its WAVEFORMATEXTENSIBLE_CHANNEL_MASK comment (") + text +
              ") names no layout of " + std::to_string(info.channels) + " channels";
  } else if (comment == EMaskComment::unreadable) {
    warning = "its WAVEFORMATEXTENSIBLE_CHANNEL_MASK comment \"" + quotedText(value) +
              "\" is no channel mask";
  }
  // One or two channels without a comment are mono or stereo, as a plain WAV's are: no
  // layout named.
  if (info.channels > 2) layout = hostMaskLayout(hostFlacStandardMask(info.channels), info.channels);
  if (!warning.empty())
    warning += layout.empty() ? "; read without a layout"
                              : "; read as FLAC's layout for " + std::to_string(info.channels) +
                                    " channels (" + hostLayoutText(layout) + ")";
  return layout;
}

int hostLayoutFormat(int format, const std::vector<int>& layout) {
  if ((format & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAV && hostLayoutMask(layout) != 0)
    return SF_FORMAT_WAVEX | (format & SF_FORMAT_SUBMASK);
  return format;
}

}  // namespace zun
