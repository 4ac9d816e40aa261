#include "CRenderJob.h"

#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <optional>

#include "CAtomicFile.h"
#include "CChannelLayout.h"
#include "CEditorHost.h"
#include "CFileRoles.h"
#include "CPreferenceOverlay.h"
#include "CSoundFile.h"

namespace zun {

namespace {

// Largest block and file size the host accepts, so a typo cannot ask for absurd memory.
constexpr UInt32 kMaxBlock = 65536;
constexpr size_t kMaxStateBytes = 8u << 20;
// Editor time run after it opens, before any audio: long enough for its window to open
// (the opener waits 0.2 s) and for what the settings changed to be painted.
constexpr double kEditorSettle = 1.0;
// Editor time run after a render, before its picture is taken: a few frames, so what the
// last blocks sent is painted while the meters still hold it (they drop what has been
// silent for a second).
constexpr double kEditorAfterRender = 0.1;

const char* const kPath = "tools/swrender/CRenderJob.cpp";

CError* jobError(const std::string& text) {
  return CError::make(nullptr, kPath, __LINE__, CString(), "@zunstr_CRenderJob_run_Failed %1",
                      CString(text.c_str()));
}

#define ZUN_TRY(expr)                   \
  do {                                  \
    if (CError* e_ = (expr)) return e_; \
  } while (0)

bool parseUnsigned(const std::string& s, unsigned long& out) {
  if (s.empty() || !std::isdigit(static_cast<unsigned char>(s[0]))) return false;
  errno = 0;
  char* end = nullptr;
  out = std::strtoul(s.c_str(), &end, 10);
  return errno == 0 && *end == '\0';
}

bool parseNumber(const std::string& s, double& out) {
  if (s.empty()) return false;
  errno = 0;
  char* end = nullptr;
  out = std::strtod(s.c_str(), &end);
  return errno == 0 && *end == '\0' && std::isfinite(out);
}

bool sameText(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// The text without the blanks around it.
std::string trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The text with every sign the editor's number fields read as a minus (the dashes and
// minus signs of CString::isDashMinus) made the plain one, as a number field makes it when
// it is typed or pasted. A text with none is given back byte for byte.
std::string plainMinus(const std::string& text) {
  CString wide;
  wide.setUTF8(text.c_str());
  bool any = false;
  for (int32_t k = 0; k < wide.length() && !any; ++k) any = CString::isDashMinus(wide.at(k));
  if (!any) return text;
  std::vector<uint32_t> points;
  for (int32_t k = 0; k < wide.length(); ++k)
    points.push_back(CString::isDashMinus(wide.at(k)) ? uint32_t('-') : wide.at(k));
  points.push_back(0);
  const CByteBuffer bytes = CString(points.data()).toUTF8();
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size() - 1);
}

// The leading number of a display text ("-3.0 dB", "\u22123.0 dB", "8X"), with the count
// of digits shown after its decimal point and what follows it, trimmed ("dB"). False when
// the text starts with no number; a number too large for a double ("1e309") gives an
// infinite value, a word ("inf") no number.
bool leadingNumber(std::string text, double& value, int& decimals, std::string* rest = nullptr) {
  text = plainMinus(text);
  size_t at = text.find_first_not_of(" \t");
  if (at == std::string::npos) return false;
  text = text.substr(at);
  const size_t mantissa = text[0] == '-' || text[0] == '+' ? 1 : 0;
  if (!std::isdigit(static_cast<unsigned char>(text[mantissa])) &&
      !(text[mantissa] == '.' && std::isdigit(static_cast<unsigned char>(text[mantissa + 1]))))
    return false;
  const char* begin = text.c_str();
  char* end = nullptr;
  value = std::strtod(begin, &end);
  if (end == begin || std::isnan(value)) return false;
  const std::string number(begin, static_cast<size_t>(end - begin));
  const size_t dot = number.find('.');
  decimals = 0;
  if (dot != std::string::npos) {
    while (dot + 1 + decimals < number.size() &&
           std::isdigit(static_cast<unsigned char>(number[dot + 1 + decimals])))
      ++decimals;
  }
  if (rest) {
    const std::string after = end;
    const size_t first = after.find_first_not_of(" \t");
    *rest = first == std::string::npos
                ? std::string()
                : after.substr(first, after.find_last_not_of(" \t") - first + 1);
  }
  return true;
}

}  // namespace

bool hostTextTaken(const std::string& asked, const std::string& shown) {
  if (sameText(trimmed(asked), trimmed(shown))) return true;
  double a = 0, s = 0;
  int da = 0, ds = 0;
  if (!leadingNumber(asked, a, da) || !leadingNumber(shown, s, ds)) return false;
  if (!std::isfinite(a) || !std::isfinite(s)) return false;
  const double tolerance = 0.5 * std::pow(10.0, -ds) + 1e-6 * std::fabs(a);
  return std::fabs(a - s) <= tolerance;
}

namespace {

// A parameter with the names a person may give it: the host's ("1SgWind") and the full
// one the effect gives hosts ("Transient gain"), and its channel group (1 to N) where
// several parameters share the full name, one per group (0 where it has no groups).
struct SNamedParam {
  SHostParam p;
  std::string full;
  int group = 0;
};

// Every parameter with its names. The parameters that share a full name are the groups'
// copies of one setting, in the order of the list: group 1 first.
CError* namedParams(const CHostUnit& unit, std::vector<SNamedParam>& out) {
  out.clear();
  std::vector<SHostParam> all;
  ZUN_TRY(unit.parameters(all));
  for (SHostParam& p : all) {
    SNamedParam n;
    ZUN_TRY(unit.fullName(p.id, n.full));
    if (n.full.empty()) n.full = p.name;
    n.p = std::move(p);
    out.push_back(std::move(n));
  }
  for (SNamedParam& n : out) {
    int before = 0, sharing = 0;
    for (const SNamedParam& m : out) {
      if (!sameText(m.full, n.full)) continue;
      ++sharing;
      if (&m < &n) ++before;
    }
    n.group = sharing > 1 ? before + 1 : 0;
  }
  return nullptr;
}

// The group a key names before its full name ("2:Transient gain"): 0 when none is given,
// -1 for a prefix that is no group number.
int groupPrefix(const std::string& key, std::string& name) {
  name = key;
  const size_t colon = key.find(':');
  if (colon == std::string::npos) return 0;
  const std::string number = trimmed(key.substr(0, colon));
  unsigned long group = 0;
  name = trimmed(key.substr(colon + 1));
  if (!parseUnsigned(number, group) || group == 0 || group > 64) return -1;
  return int(group);
}

CError* resolve(const CHostUnit& unit, const SParamSetting& s, bool byId, SHostParam& out) {
  std::vector<SNamedParam> all;
  ZUN_TRY(namedParams(unit, all));
  if (byId) {
    unsigned long id = 0;
    if (!parseUnsigned(s.key, id)) return jobError("bad parameter id '" + s.key + "'");
    for (auto& n : all) {
      if (n.p.id == id) {
        out = n.p;
        return nullptr;
      }
    }
    return jobError("unknown parameter id " + s.key + " (list them with --list-params)");
  }
  for (auto& n : all) {
    if (sameText(n.p.name, s.key)) {
      out = n.p;
      return nullptr;
    }
  }
  // A full name: group 1 unless the key names another.
  std::string name;
  const int asked = groupPrefix(s.key, name);
  if (asked < 0) {
    return jobError("cannot read a channel group in '" + s.key +
                    "' (the group's number comes first: '2:Transient gain')");
  }
  const SNamedParam* found = nullptr;
  const SNamedParam* any = nullptr;
  int groups = 0;
  for (auto& n : all) {
    if (!sameText(n.full, name)) continue;
    any = &n;
    groups = std::max(groups, n.group);
    if (n.group == asked || (asked == 0 && n.group == 1)) found = &n;
  }
  if (!any) return jobError("unknown parameter '" + s.key + "' (list them with --list-params)");
  if (groups == 0 && asked > 0)
    return jobError("'" + any->full + "' has no channel groups: give it as '" + any->full + "'");
  if (!found) {
    return jobError("'" + any->full + "' has channel groups 1 to " + std::to_string(groups) +
                    ", not " + std::to_string(asked));
  }
  out = found->p;
  return nullptr;
}

// Whether the unit read a text with no number as one of its own names (a state's full
// name, say, where it shows the short one): a unit that refuses texts it cannot read read
// every text it took; another gives another value than for a text that is nobody's name.
bool readAsName(const CHostUnit& unit, const SHostParam& p, const std::string& text,
                float value) {
  double number = 0;
  int decimals = 0;
  if (leadingNumber(text, number, decimals)) return false;
  float unknown = 0;
  if (CError* e = unit.textToValue(p.id, "\x1F", unknown)) {
    CError::free(e);
    return true;
  }
  return value != unknown;
}

// Whether the unit read text as a name whole, not by its first few characters alone (an
// effect may read "PreciseB" or "Precisely" as "Precise", by its first seven): the first
// characters with anything else after them do not read as that value. Only the first 256
// are cut, so a long text costs no more probes than a name could need.
bool readWhole(const CHostUnit& unit, const SHostParam& p, const std::string& text, float value) {
  if (!readAsName(unit, p, text, value)) return false;
  constexpr size_t kLongestCut = 256;
  for (size_t n = 1; n < text.size() && n <= kLongestCut; ++n) {
    const std::string cut = text.substr(0, n) + "\x1F";
    float other = 0;
    if (CError* e = unit.textToValue(p.id, cut, other)) {
      CError::free(e);
      continue;
    }
    if (other == value && readAsName(unit, p, cut, other)) return false;
  }
  return true;
}

// A value an effect shows in its list of names but that is no setting: its editor's lists
// leave it out.
bool isReserved(const std::string& shown) {
  return shown == "Reserve";
}

// The names of a parameter that shows names ("Legacy", "Precise", ...) rather than numbers
// at the ends of its range: the distinct texts met across it, in order, reserved ones left
// out. False for numbers, or for more texts than a message can list.
bool namedValues(const CHostUnit& unit, const SHostParam& p, std::vector<std::string>& names) {
  names.clear();
  std::string lo, hi;
  CError* e = unit.valueToText(p.id, p.minValue, lo);
  if (!e) e = unit.valueToText(p.id, p.maxValue, hi);
  if (e) {
    CError::free(e);
    return false;
  }
  double number = 0;
  int decimals = 0;
  if (leadingNumber(lo, number, decimals) && leadingNumber(hi, number, decimals)) return false;
  constexpr int kProbes = 256;
  constexpr size_t kMostNames = 16;
  std::string last;
  for (int i = 0; i <= kProbes && names.size() <= kMostNames; ++i) {
    const float v = float(p.minValue + (double(p.maxValue) - p.minValue) * i / kProbes);
    std::string name;
    if (CError* e2 = unit.valueToText(p.id, v, name)) {
      CError::free(e2);
      continue;
    }
    if (name != last && !isReserved(name)) names.push_back(name);
    last = name;
  }
  return !names.empty() && names.size() <= kMostNames;
}

// Whether the effect reads a name's position in the list (0, 1, ...) as that name, and a
// person can take the numbers for positions: no name starts with a figure ("Oversmp=4"
// would be "8X" beside "4X").
bool namesNumbered(const CHostUnit& unit, const SHostParam& p,
                   const std::vector<std::string>& names) {
  for (size_t k = 0; k < names.size(); ++k) {
    if (std::isdigit(static_cast<unsigned char>(names[k].empty() ? 'x' : names[k][0])))
      return false;
    float value = 0;
    std::string shown;
    CError* e = unit.textToValue(p.id, std::to_string(k), value);
    if (!e) e = unit.valueToText(p.id, value, shown);
    if (e) {
      CError::free(e);
      return false;
    }
    if (shown != names[k]) return false;
  }
  return true;
}

// Whether text is the number of the name the effect read it as ("Algorit=2" is the third).
bool isNameNumber(const CHostUnit& unit, const SHostParam& p, const std::string& text,
                  const std::vector<std::string>& names, const std::string& shown) {
  unsigned long k = 0;
  return parseUnsigned(text, k) && k < names.size() && names[k] == shown &&
         namesNumbered(unit, p, names);
}

// The texts a parameter can take, for messages: its names when it has a few ("one of
// Legacy, Precise, ..."), else its range as it displays it ("-24.0 dB to +24.0 dB").
std::string valuesText(const CHostUnit& unit, const SHostParam& p) {
  std::vector<std::string> names;
  if (namedValues(unit, p, names)) {
    const bool numbered = namesNumbered(unit, p, names);
    std::string list;
    for (size_t k = 0; k < names.size(); ++k) {
      list += (list.empty() ? "" : ", ") + names[k] +
              (numbered ? " (" + std::to_string(k) + ")" : std::string());
    }
    return "one of " + list;
  }
  std::string lo, hi;
  CError* e = unit.valueToText(p.id, p.minValue, lo);
  if (!e) e = unit.valueToText(p.id, p.maxValue, hi);
  if (e) {
    CError::free(e);
    return hostPlainNumber(p.minValue) + " to " + hostPlainNumber(p.maxValue) +
           (p.unit.empty() ? "" : " " + p.unit);
  }
  return lo + " to " + hi;
}

// Whether text reads as a value of the parameter at all: a number alone or with the unit
// the parameter shows, or one of its own names. "9,5 dB" or "10 ms" on a dB parameter
// read as nothing, not as the number in front.
bool readsAsValue(const CHostUnit& unit, const SHostParam& p, const std::string& text,
                  float value, const std::string& shown) {
  double number = 0;
  int decimals = 0;
  std::string rest, shownRest;
  if (!leadingNumber(text, number, decimals, &rest))
    return sameText(text, shown) || readAsName(unit, p, text, value);
  return rest.empty() || (!p.unit.empty() && sameText(rest, p.unit)) ||
         (leadingNumber(shown, number, decimals, &shownRest) && sameText(rest, shownRest));
}

// A text as typed, blanks around it ignored. Names are taken as one of them or refused
// with the list (no name is nearer than another); numbers past the range are refused with
// the end they would give.
CError* setByText(CHostUnit& unit, const SHostParam& p, const std::string& typed) {
  std::vector<std::string> names;
  const bool named = namedValues(unit, p, names);
  // A number is read as the editor reads it, every dash a minus; a name as it is typed.
  const std::string text = named ? trimmed(typed) : plainMinus(trimmed(typed));
  auto cannotRead = [&] {
    return jobError("cannot read '" + typed + "' as a value of '" + p.name + "' (" +
                    (named || p.unit.empty() ? "" : "a number in " + p.unit + ", ") +
                    valuesText(unit, p) + ")");
  };
  float value = 0;
  std::string shown;
  if (CError* e = unit.textToValue(p.id, text, value)) {
    CError::free(e);
    return cannotRead();
  }
  if (!std::isfinite(value) || value < p.minValue || value > p.maxValue) {
    return jobError("value '" + typed + "' is out of range for '" + p.name + "' (" +
                    valuesText(unit, p) + ")");
  }
  if (CError* e = unit.valueToText(p.id, value, shown)) {
    CError::free(e);
    return jobError("value '" + typed + "' is not understood by '" + p.name + "'");
  }
  if (named) {
    if (!isReserved(shown) && (sameText(text, shown) || readWhole(unit, p, text, value) ||
                               isNameNumber(unit, p, text, names, shown)))
      return unit.setParameter(p.id, value);
    return cannotRead();
  }
  if (!readsAsValue(unit, p, text, value, shown)) return cannotRead();
  if (hostTextTaken(text, shown) || readAsName(unit, p, text, value))
    return unit.setParameter(p.id, value);
  return jobError("value '" + typed + "' is out of range for '" + p.name + "' (" +
                  valuesText(unit, p) + "; nearest: " + shown + ")");
}

CError* applySetting(CHostUnit& unit, const SParamSetting& s) {
  if (s.kind == SParamSetting::EKind::normalised) {
    unsigned long id = 0;
    SHostParam p;
    ZUN_TRY(resolve(unit, s, parseUnsigned(s.key, id), p));
    double v = 0;
    if (!parseNumber(plainMinus(s.value), v)) return jobError("bad number '" + s.value + "'");
    if (v < p.minValue || v > p.maxValue) {
      return jobError("value " + s.value + " is out of range for '" + p.name + "' (" +
                      hostPlainNumber(p.minValue) + " to " + hostPlainNumber(p.maxValue) + ")");
    }
    std::string shown;
    if (CError* e = unit.valueToText(p.id, static_cast<float>(v), shown)) CError::free(e);
    if (isReserved(shown)) {
      return jobError("value " + s.value + " for '" + p.name + "' is reserved, not a setting (" +
                      valuesText(unit, p) + ")");
    }
    return unit.setParameter(p.id, static_cast<float>(v));
  }
  SHostParam p;
  ZUN_TRY(resolve(unit, s, s.kind == SParamSetting::EKind::id, p));
  return setByText(unit, p, s.value);
}

CError* applyMode(CHostUnit& unit, const std::string& mode) {
  std::vector<SHostParam> all;
  ZUN_TRY(unit.parameters(all));
  const SHostParam* found = nullptr;
  for (auto& p : all) {
    if (sameText(p.name, "Processing mode")) found = &p;
  }
  // Short host names: the first group's "1Mode", or any name ending in "mode".
  for (auto& p : all) {
    if (!found && p.name.size() >= 4 && sameText(p.name.substr(p.name.size() - 4), "mode"))
      found = &p;
  }
  if (!found) return jobError("the effect has no processing mode parameter");
  float value = 0;
  std::string shown;
  CError* e = unit.textToValue(found->id, mode, value);
  if (!e) e = unit.valueToText(found->id, value, shown);
  if (e) CError::free(e);
  // A mode by its name, or by the number the list of them gives it.
  std::vector<std::string> names;
  if (e || !(sameText(shown, mode) || readWhole(unit, *found, trimmed(mode), value) ||
             (namedValues(unit, *found, names) &&
              isNameNumber(unit, *found, trimmed(mode), names, shown))))
    return jobError("unknown processing mode '" + mode + "' (" + valuesText(unit, *found) + ")");
  return unit.setParameter(found->id, value);
}

// A factory preset by name, else by the number --list-presets shows beside it.
CError* applyPreset(CHostUnit& unit, const std::string& preset) {
  const std::string text = trimmed(preset);
  unsigned long number = 0;
  std::vector<std::string> names;
  if (parseUnsigned(text, number)) ZUN_TRY(unit.presets(names));
  // A name of digits is still a name.
  if (names.empty() || std::any_of(names.begin(), names.end(),
                                   [&](const std::string& name) { return name == text; }))
    return unit.applyPreset(text);
  if (number >= names.size()) {
    return jobError("no preset number " + text + " (0 to " + std::to_string(names.size() - 1) +
                    "; list them with --list-presets)");
  }
  return unit.applyPreset(SInt32(number));
}

// The bytes of a state file, open (a pipe or device too), or the reason it holds no state.
bool readStateFile(const CReadFile& file, std::vector<uint8_t>& bytes, std::string& why) {
  bytes.clear();
  // One byte past the limit tells a file that is too large.
  size_t size = 0;
  int error = 0;
  while (size <= kMaxStateBytes) {
    bytes.resize(std::min(kMaxStateBytes + 1, std::max<size_t>(2 * size, 65536)));
    const ssize_t got = ::read(file.fd(), bytes.data() + size, bytes.size() - size);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) error = errno;
    if (got <= 0) break;
    size += size_t(got);
  }
  bytes.resize(size);
  if (error)
    why = std::strerror(error);
  else if (bytes.size() > kMaxStateBytes)
    why = "the file is larger than a state can be (" + std::to_string(kMaxStateBytes >> 20) + " MB)";
  else if (bytes.empty())
    why = "the file is empty";
  else
    return true;
  return false;
}

CError* stateFileError(const std::string& path, const std::string& why) {
  return jobError("cannot restore the state from '" + path + "': " + why);
}

CError* loadStateFile(CHostUnit& unit, const CReadFile& file, const std::string& path) {
  std::vector<uint8_t> blob;
  std::string why;
  // A sound file given for a state (the wrong one of two names) gets its own word.
  auto startsWith = [&](const char* magic) {
    return blob.size() >= 4 && std::memcmp(blob.data(), magic, 4) == 0;
  };
  if (readStateFile(file, blob, why) &&
      (startsWith("RIFF") || startsWith("RF64") || startsWith("FORM") || startsWith("fLaC"))) {
    why = "it is a sound file, not a saved state";
  } else if (why.empty()) {
    CError* e = unit.loadState(blob);
    if (!e) return nullptr;
    why = hostTakeErrorText(e);
  }
  return stateFileError(path, why);
}

// All the bytes into the file, which is then finished (not yet committed).
CError* writeWholeFile(CAtomicFile& file, const std::vector<uint8_t>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(file.fd(), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return file.failure(n < 0 ? std::strerror(errno) : "nothing was written");
    done += static_cast<size_t>(n);
  }
  return file.finish();
}

// The libsndfile format of the output: container by extension; the sample format asked
// for, else the input's when the container holds it (float input stays float where the
// container holds floats).
CError* outputFormat(const std::string& path, int inputFormat, ESampleFormat asked, int& format) {
  std::string ext;
  const size_t dot = path.rfind('.');
  if (dot != std::string::npos) ext = path.substr(dot + 1);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  struct stat st {};
  if ((!path.empty() && path.back() == '/') ||
      (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)))
    return jobError("output '" + path +
                    "' is a folder: give a file name ending in .wav, .flac or .aiff");
  int major = 0;
  if (ext == "wav")
    major = SF_FORMAT_WAV;
  else if (ext == "flac")
    major = SF_FORMAT_FLAC;
  else if (ext == "aif" || ext == "aiff")
    major = SF_FORMAT_AIFF;
  else
    return jobError("output '" + path + "': use a .wav, .flac or .aiff name");
  // AIFF holds integers plainly and floats as AIFF-C "fl32"/"fl64"; its other compressions
  // ("raw " for unsigned bytes, "ulaw", "ima4", ...) many readers refuse.
  const int aiffPlain[] = {SF_FORMAT_PCM_S8, SF_FORMAT_PCM_16, SF_FORMAT_PCM_24,
                           SF_FORMAT_PCM_32, SF_FORMAT_FLOAT,  SF_FORMAT_DOUBLE};
  auto holds = [&](int sub) {
    if (major == SF_FORMAT_AIFF && std::find(std::begin(aiffPlain), std::end(aiffPlain), sub) ==
                                       std::end(aiffPlain))
      return false;
    SF_INFO probe{};
    probe.channels = 1;
    probe.samplerate = 48000;
    probe.format = major | sub;
    return sf_format_check(&probe) != 0;
  };
  if (asked != ESampleFormat::input) {
    const int sub = asked == ESampleFormat::int16   ? SF_FORMAT_PCM_16
                    : asked == ESampleFormat::int24 ? SF_FORMAT_PCM_24
                    : asked == ESampleFormat::int32 ? SF_FORMAT_PCM_32
                                                    : SF_FORMAT_FLOAT;
    if (!holds(sub))
      return jobError("output '" + path + "': a " + ext + " file cannot hold " +
                      sampleFormatName(asked) + " samples");
    format = major | sub;
    return nullptr;
  }
  const int inputSub = inputFormat & SF_FORMAT_SUBMASK;
  const bool floatInput = inputSub == SF_FORMAT_FLOAT || inputSub == SF_FORMAT_DOUBLE;
  // The same samples in a plainer form: unsigned bytes as signed ones, companded samples
  // (some 14 bits) as 16-bit integers.
  const int plainSub = inputSub == SF_FORMAT_PCM_U8 ? SF_FORMAT_PCM_S8
                       : inputSub == SF_FORMAT_ULAW || inputSub == SF_FORMAT_ALAW
                           ? SF_FORMAT_PCM_16
                           : inputSub;
  if (holds(inputSub))
    format = major | inputSub;
  else if (holds(plainSub))
    format = major | plainSub;
  else if (floatInput && holds(SF_FORMAT_FLOAT))
    format = major | SF_FORMAT_FLOAT;
  else
    format = major | (major == SF_FORMAT_FLAC ? SF_FORMAT_PCM_24 : SF_FORMAT_FLOAT);
  return nullptr;
}

struct CSndFile {
  SNDFILE* file = nullptr;
  ~CSndFile() {
    if (file) sf_close(file);
  }
};

// What a channel group is, before a list whose parameters have groups 1 to groups.
void printGroupsNote(FILE* out, int groups) {
  std::fprintf(out,
               "The effect processes a file's channels in channel groups, each with its own\n"
               "settings: a parameter with a group number acts on that group's channels only.\n"
               "Every channel of a file (1 to 8 channels) is in group 1 unless a loaded state\n"
               "routes channels to other groups, so by default groups 2 to %d change nothing.\n"
               "A full name sets group 1; give another group before it, e.g.\n"
               "--param \"2:Transient gain=+3 dB\".\n",
               groups);
}

// Text below a row, in lines within 80 columns: the first indented by 6, the rest by 8.
void printWrapped(FILE* out, const std::string& text) {
  constexpr size_t kWidth = 80;
  std::string line = "      ";
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(start, end - start);
    const bool first = line.find_first_not_of(' ') == std::string::npos;
    if (!first && line.size() + 1 + word.size() > kWidth) {
      std::fprintf(out, "%s\n", line.c_str());
      line = "        " + word;
    } else {
      line += (first ? "" : " ") + word;
    }
    start = end + 1;
  }
  std::fprintf(out, "%s\n", line.c_str());
}

// Every name of a parameter that has names, on a line below its row: by the number it
// takes for each ("0 Legacy, 1 Precise"), or where it takes none (a name starts with a
// figure) with the value --norm gives each.
void printNames(const CHostUnit& unit, const SHostParam& p, const std::vector<std::string>& names,
                FILE* out) {
  const bool numbered = namesNumbered(unit, p, names);
  std::string list, norms;
  for (size_t k = 0; k < names.size(); ++k) {
    list += (list.empty() ? "" : ", ") + (numbered ? std::to_string(k) + " " : "") + names[k];
    float value = 0;
    if (CError* e = unit.textToValue(p.id, names[k], value)) {
      CError::free(e);
      norms = "-";
    }
    if (norms != "-") norms += (norms.empty() ? "" : ", ") + hostPlainNumber(value);
  }
  const std::string text = numbered        ? "names, by number: " + list
                           : norms != "-" ? "names: " + list + " (by name only; --norm " + norms + ")"
                                          : "names: " + list + " (by name only)";
  printWrapped(out, text);
}

// One line per parameter: the host's name, its channel group and the full name the effect
// gives hosts (blank when the effect has only the one), the range and default as displayed,
// the unit; below a parameter with names, all of them.
CError* listParams(const CHostUnit& unit, FILE* out) {
  std::vector<SNamedParam> all;
  ZUN_TRY(namedParams(unit, all));
  int groups = 0;
  for (const SNamedParam& n : all) groups = std::max(groups, n.group);
  if (groups > 1) printGroupsNote(out, groups);
  // The columns as wide as their widest text, so the rows stay within 80 columns.
  struct SRow {
    std::string cells[7];
    std::vector<std::string> names;
    const SHostParam* p = nullptr;
  };
  std::vector<SRow> rows(1);
  rows[0].cells[0] = "id";
  rows[0].cells[1] = "name";
  rows[0].cells[2] = "group";
  rows[0].cells[3] = "full name";
  rows[0].cells[4] = "range";
  rows[0].cells[5] = "default";
  rows[0].cells[6] = "unit";
  for (auto& [p, fullName, group] : all) {
    SRow row;
    row.p = &p;
    std::string lo, hi, def;
    if (p.flags & kAudioUnitParameterFlag_ValuesHaveStrings) {
      for (auto [v, s] : {std::pair{p.minValue, &lo}, {p.maxValue, &hi}, {p.defaultValue, &def}}) {
        if (CError* e = unit.valueToText(p.id, v, *s)) CError::free(e);
      }
      // Names run from the first to the last setting, reserved ones left out.
      if (namedValues(unit, p, row.names)) {
        lo = row.names.front();
        hi = row.names.back();
      }
    }
    char range[128], dflt[96];
    if (!lo.empty() || !hi.empty())
      std::snprintf(range, sizeof range, "%s .. %s", lo.c_str(), hi.c_str());
    else
      std::snprintf(range, sizeof range, "%g .. %g", p.minValue, p.maxValue);
    if (!def.empty())
      std::snprintf(dflt, sizeof dflt, "%s (%g)", def.c_str(), p.defaultValue);
    else
      std::snprintf(dflt, sizeof dflt, "%g", p.defaultValue);
    row.cells[0] = std::to_string(p.id);
    row.cells[1] = p.name;
    row.cells[2] = group > 0 ? std::to_string(group) : "-";
    row.cells[3] = fullName == p.name ? std::string() : fullName;
    row.cells[4] = range;
    row.cells[5] = dflt;
    row.cells[6] = p.unit;
    rows.push_back(std::move(row));
  }
  size_t widths[6] = {};
  for (const SRow& row : rows) {
    for (size_t c = 0; c < 6; ++c) widths[c] = std::max(widths[c], row.cells[c].size());
  }
  for (const SRow& row : rows) {
    std::string line;
    for (size_t c = 0; c < 6; ++c) line += row.cells[c] + std::string(widths[c] + 1 - row.cells[c].size(), ' ');
    line += row.cells[6];
    line.erase(line.find_last_not_of(' ') + 1);
    std::fprintf(out, "%s\n", line.c_str());
    if (!row.names.empty()) printNames(unit, *row.p, row.names, out);
  }
  return nullptr;
}

// Where a format of output cannot carry a layout, and why.
std::string layoutLost(int format, const std::vector<int>& layout) {
  const int major = format & SF_FORMAT_TYPEMASK;
  const std::string why = major == SF_FORMAT_AIFF
                              ? "AIFF has no layout tag for it"
                              : std::string(major == SF_FORMAT_FLAC ? "FLAC" : "WAV") +
                                    " carries a layout as a channel mask, which names no such "
                                    "positions or order";
  return "the input's channel layout (" + hostLayoutText(layout) + ") is not kept: " + why;
}

// Renders the input into target, finished but not yet committed; warnings get what is to
// be said once the file is in place.
CError* renderFile(CHostUnit& unit, const SRenderOptions& o, SNDFILE* in, const SF_INFO& info,
                   const std::vector<int>& layout, CAtomicFile& target, CEditorHost* editor, FILE* out, FILE* err,
                   std::vector<std::string>& warnings) {
  const UInt32 channels = static_cast<UInt32>(info.channels);
  SF_INFO outInfo{};
  outInfo.samplerate = info.samplerate;
  outInfo.channels = info.channels;
  ZUN_TRY(outputFormat(o.output, info.format, o.sampleFormat, outInfo.format));
  outInfo.format = hostLayoutFormat(outInfo.format, layout);
  CSoundFileWriter writer;
  ZUN_TRY(writer.open(target, outInfo, layout));
  if (!layout.empty() && !writer.layoutKept())
    warnings.push_back("'" + o.output + "': " + layoutLost(outInfo.format, layout));
  const bool clips = hostFormatClips(outInfo.format);
  sf_count_t clipped = 0;

  const UInt32 block = o.blockSize;
  std::vector<float> interleaved(static_cast<size_t>(block) * channels);
  std::vector<std::vector<float>> inPlanes(channels, std::vector<float>(block));
  std::vector<std::vector<float>> outPlanes(channels, std::vector<float>(block));
  std::vector<const float*> inPtrs(channels);
  std::vector<float*> outPtrs(channels);
  for (UInt32 c = 0; c < channels; ++c) {
    inPtrs[c] = inPlanes[c].data();
    outPtrs[c] = outPlanes[c].data();
  }
  // A FLAC stream may leave its length unsaid (one written as a stream, or one with no
  // frames): the library then gives the largest count, and the input ends where its frames
  // do. Until then total counts the frames read.
  const bool lengthSaid = !hostLengthUnsaid(info);
  sf_count_t total = lengthSaid ? info.frames : 0;
  bool inputEnded = lengthSaid;  // total is the input's length
  // Output frames before the aligned start. Settings that change the effect's structure (the
  // oversampling among them) take effect in its first render call, and with them the latency
  // it reports: it is read after that call, before any output is kept.
  sf_count_t toSkip = 0;
  bool latencyKnown = false;
  sf_count_t written = 0;  // output frames, as many as the input's in the end
  sf_count_t read = 0;
  const bool showProgress =
      !o.quiet && lengthSaid && total > 30 * static_cast<sf_count_t>(info.samplerate);
  // On a terminal the line is rewritten in place; in a file or a pipe each step is a line.
  const bool inPlace = ::isatty(::fileno(err)) == 1;
  int shown = -1;
  while (written < total || !inputEnded) {
    sf_count_t got = 0;
    if (read < total || !inputEnded) {
      got = sf_readf_float(in, interleaved.data(), block);
      if (got < 0) got = 0;
      if (got == 0 && inputEnded) return jobError("cannot read '" + o.input + "': truncated");
      if (got == 0) {
        inputEnded = true;
        if (written == total) break;
      }
      read += got;
      if (!inputEnded) total = read;
    }
    for (UInt32 c = 0; c < channels; ++c) {
      for (sf_count_t i = 0; i < got; ++i) inPlanes[c][i] = interleaved[i * channels + c];
      std::fill(inPlanes[c].begin() + got, inPlanes[c].end(), 0.0f);  // tail: silence
    }
    ZUN_TRY(unit.render(inPtrs.data(), outPtrs.data(), block));
    if (!latencyKnown) {
      latencyKnown = true;
      UInt32 latency = 0;
      ZUN_TRY(unit.latencyFrames(latency));
      if (!o.quiet) {
        std::fprintf(out, "latency: %u frames (%.2f ms)%s\n", latency,
                     1000.0 * latency / info.samplerate, o.compensate ? ", compensated" : "");
      }
      toSkip = o.compensate ? latency : 0;
    }
    // The editor's clock follows the audio.
    if (editor) editor->advanceUnseen(double(block) / info.samplerate);
    const sf_count_t skip = std::min<sf_count_t>(toSkip, block);
    toSkip -= skip;
    const sf_count_t keep = std::min<sf_count_t>(block - skip, total - written);
    for (sf_count_t i = 0; i < keep; ++i) {
      for (UInt32 c = 0; c < channels; ++c) interleaved[i * channels + c] = outPlanes[c][skip + i];
    }
    if (clips) {
      for (sf_count_t i = 0; i < keep * channels; ++i)
        clipped += std::fabs(interleaved[i]) > 1.0f ? 1 : 0;
    }
    if (keep > 0) ZUN_TRY(writer.writeFrames(interleaved.data(), keep));
    written += keep;
    if (showProgress) {
      const int percent = static_cast<int>(100 * written / total);
      if (percent / 5 != shown / 5) {
        shown = percent;
        std::fprintf(err, inPlace ? "\rrendering: %3d%%" : "rendering: %3d%%\n", percent);
        std::fflush(err);
      }
    }
  }
  if (showProgress && inPlace) std::fprintf(err, "\n");
  ZUN_TRY(writer.close());
  if (clipped > 0) {
    warnings.push_back(std::to_string(clipped) + " of " + std::to_string(total * channels) +
              " samples clipped at full scale in '" + o.output + "' (" +
              ((outInfo.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC
                   ? "a .wav or .aiff output with --sample-format float keeps them)"
                   : "--sample-format float keeps them)"));
  }
  return target.finish();
}

}  // namespace

CError* hostApplySetting(CHostUnit& unit, const SParamSetting& setting) {
  return applySetting(unit, setting);
}

const char* sampleFormatName(ESampleFormat format) {
  switch (format) {
    case ESampleFormat::int16:
      return "16-bit integer";
    case ESampleFormat::int24:
      return "24-bit integer";
    case ESampleFormat::int32:
      return "32-bit integer";
    case ESampleFormat::float32:
      return "32-bit float";
    case ESampleFormat::input:
      break;
  }
  return "the input's";
}

const char* renderUsage() {
  // Every line within 80 columns, as a terminal shows it.
  return "usage: swrender [options] INPUT OUTPUT\n"
         "       swrender [--component LIB] --list-params | --list-presets\n"
         "Renders a WAV, FLAC or AIFF file through the effect (output format by\n"
         "extension). An option's value follows it (--block 64) or an '=' (--block=64).\n"
         "  --component LIB      the effect's shared library (default: the built one)\n"
         "  --entry              open it through its component entry point, not the\n"
         "                       factory\n"
         "  --block N            frames per render call (default 512)\n"
         "  --param NAME=TEXT    set a parameter by name to a value it displays, e.g.\n"
         "                       \"-3 dB\"; NAME is the host's (1SgWind) or the full name\n"
         "                       (Transient gain), of channel group 1 unless a group\n"
         "                       comes first (2:Transient gain); a value with names also\n"
         "                       takes its number, counted from 0 (Algorit=2); blanks\n"
         "                       around NAME and TEXT are ignored\n"
         "  --param-id ID=TEXT   the same by host parameter id\n"
         "  --norm NAME|ID=X     set a parameter to the normalised value X (0 to 1)\n"
         "  --preset NAME|N      apply a factory preset, by name or its number in the list\n"
         "  --mode NAME|N        choose the processing mode, by name or its number\n"
         "  --load-state FILE    restore a saved state blob first\n"
         "  --save-state FILE    save the state blob after every setting is applied\n"
         "  --compensate         drop the reported latency so output lines up with input\n"
         "  --phase min|lin      oversampling filters of minimum or linear phase for this\n"
         "                       run (default: the effect's stored preference, left\n"
         "                       unchanged)\n"
         "  --sample-format F    the output's samples: 16, 24, 32 (integer) or float\n"
         "                       (32-bit float); default: the input's (float where the\n"
         "                       container holds it)\n"
         "  --list-params        print id, name, channel group, full name, range, default\n"
         "                       and unit of each parameter, and every name of one that\n"
         "                       has names, with its number\n"
         "  --list-presets       print the factory presets\n"
         "  --editor-png FILE    write a PNG picture of the effect's editor (FILE ends in\n"
         "                       .png; with INPUT OUTPUT the editor stays open during the\n"
         "                       render and shows its end)\n"
         "  --editor-scale 1|2   device pixels per point of the picture (default 1)\n"
         "  --quiet              print nothing but errors and warnings\n"
         "State is applied first, then the preset, the mode and the parameters in order.\n";
}

namespace {

// The options that take a value ("--name VALUE" or "--name=VALUE"), and those that take none.
const char* const kWithValue[] = {"--component", "--block",         "--param",      "--param-id",
                                  "--norm",      "--preset",        "--mode",       "--load-state",
                                  "--save-state", "--phase",        "--sample-format",
                                  "--editor-png", "--editor-scale"};
const char* const kWithoutValue[] = {"--help",        "--entry",        "--compensate",
                                     "--list-params", "--list-presets", "--quiet"};

template <size_t N>
bool listed(const char* const (&names)[N], const std::string& option) {
  return std::any_of(std::begin(names), std::end(names),
                     [&](const char* name) { return option == name; });
}

}  // namespace

bool parseRenderOptions(int argc, const char* const* argv, SRenderOptions& o, bool& help,
                        std::string& message) {
  help = false;
  bool scaleGiven = false;
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // "--name=VALUE" is "--name VALUE" for an option that takes one.
    std::optional<std::string> attached;
    const size_t eq = arg.find('=');
    if (arg.compare(0, 2, "--") == 0 && eq != std::string::npos) {
      const std::string name = arg.substr(0, eq);
      if (listed(kWithValue, name)) {
        attached = arg.substr(eq + 1);
        arg = name;
      } else if (listed(kWithoutValue, name)) {
        message = name + " takes no value, got '" + arg + "'";
        return false;
      }
    }
    // Every value is refused empty: an unset variable in a script would otherwise give
    // a run that silently leaves out what it names.
    auto value = [&](std::string& into, const char* what = "a value") {
      if (attached) {
        into = *attached;
      } else if (i + 1 >= argc) {
        message = arg + " needs a value";
        return false;
      } else {
        into = argv[++i];
      }
      if (into.empty()) {
        message = arg + " needs " + what + ", got an empty one";
        return false;
      }
      return true;
    };
    auto setting = [&](SParamSetting::EKind kind) {
      std::string v;
      if (!value(v)) return false;
      // Blanks around the name and the value are no part of them.
      const size_t at = v.find('=');
      const std::string key = at == std::string::npos ? std::string() : trimmed(v.substr(0, at));
      if (key.empty()) {
        message = arg + " takes NAME=VALUE, got '" + v + "'";
        return false;
      }
      const std::string text = trimmed(v.substr(at + 1));
      if (text.empty()) {
        message = arg + " takes NAME=VALUE, got no value for '" + key + "'";
        return false;
      }
      o.params.push_back(SParamSetting{kind, key, text});
      return true;
    };
    if (arg == "--help" || arg == "-h") {
      help = true;
      return true;
    } else if (arg == "--component") {
      if (!value(o.component, "a file name")) return false;
    } else if (arg == "--entry") {
      o.way = EHostEntry::entry;
    } else if (arg == "--block") {
      std::string v;
      unsigned long n = 0;
      if (!value(v)) return false;
      if (!parseUnsigned(v, n) || n == 0 || n > kMaxBlock) {
        message = "block size must be 1 to " + std::to_string(kMaxBlock) + ", got '" + v + "'";
        return false;
      }
      o.blockSize = static_cast<UInt32>(n);
    } else if (arg == "--param") {
      if (!setting(SParamSetting::EKind::name)) return false;
    } else if (arg == "--param-id") {
      if (!setting(SParamSetting::EKind::id)) return false;
    } else if (arg == "--norm") {
      if (!setting(SParamSetting::EKind::normalised)) return false;
    } else if (arg == "--preset" || arg == "--mode") {
      std::string& into = arg == "--preset" ? o.preset : o.mode;
      if (!value(into)) return false;
      // A name or a number is read between blanks: blanks alone name nothing.
      if (trimmed(into).empty()) {
        message = arg + " needs a name or a number, got '" + into + "'";
        return false;
      }
    } else if (arg == "--load-state") {
      if (!value(o.loadState, "a file name")) return false;
    } else if (arg == "--save-state") {
      if (!value(o.saveState, "a file name")) return false;
    } else if (arg == "--compensate") {
      o.compensate = true;
    } else if (arg == "--phase") {
      std::string v;
      if (!value(v)) return false;
      if (sameText(v, "min") || sameText(v, "minimum") || sameText(v, "Min-Phase"))
        o.phase = EPhase::minimum;
      else if (sameText(v, "lin") || sameText(v, "linear") || sameText(v, "Lin-Phase"))
        o.phase = EPhase::linear;
      else {
        message = "phase must be min or lin, got '" + v + "'";
        return false;
      }
    } else if (arg == "--sample-format") {
      std::string v;
      if (!value(v)) return false;
      if (v == "16")
        o.sampleFormat = ESampleFormat::int16;
      else if (v == "24")
        o.sampleFormat = ESampleFormat::int24;
      else if (v == "32")
        o.sampleFormat = ESampleFormat::int32;
      else if (sameText(v, "float"))
        o.sampleFormat = ESampleFormat::float32;
      else {
        message = "sample format must be 16, 24, 32 or float, got '" + v + "'";
        return false;
      }
    } else if (arg == "--list-params") {
      o.listParams = true;
    } else if (arg == "--list-presets") {
      o.listPresets = true;
    } else if (arg == "--editor-png") {
      if (!value(o.editorPng, "a file name")) return false;
      // The picture is PNG data whatever the name says, so the name must say so.
      const std::string ext = ".png";
      if (o.editorPng.size() < ext.size() ||
          !sameText(o.editorPng.substr(o.editorPng.size() - ext.size()), ext)) {
        message = "--editor-png writes a PNG picture: give a name ending in .png, got '" +
                  o.editorPng + "'";
        return false;
      }
    } else if (arg == "--editor-scale") {
      std::string v;
      if (!value(v)) return false;
      if (v != "1" && v != "2") {
        message = "editor scale must be 1 or 2, got '" + v + "'";
        return false;
      }
      o.editorScale = v == "1" ? 1 : 2;
      scaleGiven = true;
    } else if (arg == "--quiet") {
      o.quiet = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      message = "unknown option " + arg;
      return false;
    } else {
      positional.push_back(arg);
    }
  }
  if (scaleGiven && o.editorPng.empty()) {
    message = "--editor-scale needs --editor-png";
    return false;
  }
  const bool listing = o.listParams || o.listPresets || !o.editorPng.empty();
  // A list answers a question; files given with it would look rendered when they are not.
  if ((o.listParams || o.listPresets) && !positional.empty()) {
    message = std::string(o.listParams ? "--list-params" : "--list-presets") +
              " prints a list and renders nothing: give it without files";
    return false;
  }
  for (size_t k = 0; k < positional.size() && k < 2; ++k) {
    if (positional[k].empty()) {
      message = std::string(k == 0 ? "the INPUT" : "the OUTPUT") + " file name is empty";
      return false;
    }
  }
  if (positional.size() > 2) {
    const size_t extra = positional.size() - 2;
    std::string got;
    for (size_t k = 0; k < positional.size(); ++k)
      got += (k == 0 ? "" : k + 1 == positional.size() ? " and " : ", ") + ("'" + positional[k] + "'");
    message = (extra == 1 ? std::string("one file name") : std::to_string(extra) + " file names") +
              " too many: give an INPUT and an OUTPUT file, got " + got;
    return false;
  }
  if (positional.size() == 2) {
    o.input = positional[0];
    o.output = positional[1];
  } else if (!(listing && positional.empty()) && !(positional.empty() && !o.saveState.empty())) {
    message = "give an INPUT and an OUTPUT file";
    return false;
  }
  return true;
}

namespace {

// Why a sound file did not open, in one plain reason: what the system says of the path
// ("no such file"), else what the sound file library says of its contents.
std::string soundFileFailure(const std::string& path) {
  const std::string library = sf_strerror(nullptr);
  struct stat st {};
  int error = 0;
  if (::stat(path.c_str(), &st) != 0)
    error = errno;
  else if (S_ISDIR(st.st_mode))
    return "it is a folder";
  else if (::access(path.c_str(), R_OK) != 0)
    error = errno;
  if (error == ENOENT || error == ENOTDIR) return "no such file";
  if (error == EACCES) return "permission denied";
  std::string why = error != 0 ? std::strerror(error) : library;
  // The library's own wording: "System error : ..." or a sentence with a full stop.
  const std::string system = "System error : ";
  if (why.compare(0, system.size(), system) == 0) why = why.substr(system.size());
  while (!why.empty() && (why.back() == '.' || why.back() == ' ')) why.pop_back();
  if (!why.empty()) why[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(why[0])));
  return why.empty() ? "not a sound file" : why;
}

// Every file the run writes names none of the files it reads nor another it writes,
// compared once all are open: a write would otherwise replace what the run still needs or
// has made.
CError* checkFileRoles(const SRenderOptions& o, const CReadFile& input, const CReadFile& state,
                       const std::optional<CAtomicFile>& output,
                       const std::optional<CAtomicFile>& savedState,
                       const std::optional<CAtomicFile>& picture) {
  std::vector<SFileRole> roles;
  if (input.fd() >= 0) roles.push_back({"input file", &o.input, &input});
  if (state.fd() >= 0) roles.push_back({"loaded state", &o.loadState, &state});
  if (output) roles.push_back({"output", &o.output, nullptr, &*output});
  if (savedState) roles.push_back({"saved state", &o.saveState, nullptr, &*savedState});
  if (picture) roles.push_back({"picture", &o.editorPng, nullptr, &*picture});
  const std::string clash = fileRolesClash(roles);
  return clash.empty() ? nullptr : jobError(clash);
}

// Opens the temporary file of a file the run writes (none for an empty path), so a folder
// that takes no file ends the run before any work.
CError* openWritten(const std::string& path, std::optional<CAtomicFile>& file) {
  if (path.empty()) return nullptr;
  file.emplace(path);
  return file->open();
}

CError* runJob(const SRenderOptions& o, FILE* out, FILE* err) {
  // Check the input before anything is loaded, so a bad file is reported plainly.
  SF_INFO info{};
  CReadFile input, loadedState;
  CSndFile reader;
  std::vector<int> layout;  // the input's channel layout
  std::vector<std::string> warnings;
  if (!o.input.empty()) {
    if (input.open(o.input) != 0)
      return jobError("cannot read '" + o.input + "': " + soundFileFailure(o.input));
    reader.file = sf_open_fd(input.fd(), SFM_READ, &info, SF_FALSE);
    if (!reader.file) return jobError("cannot read '" + o.input + "': " + soundFileFailure(o.input));
    if (info.channels < 1 || info.samplerate < 1)
      return jobError("cannot read '" + o.input + "': no audio");
    if (hostInputTruncated(reader.file)) return jobError("cannot read '" + o.input + "': truncated");
    std::string unread;
    layout = hostInputLayout(reader.file, info, input.fd(), unread);
    if (!unread.empty()) warnings.push_back("'" + o.input + "': " + unread);
    int format = 0;
    ZUN_TRY(outputFormat(o.output, info.format, o.sampleFormat, format));
  }
  if (!o.loadState.empty()) {
    if (const int error = loadedState.open(o.loadState))
      return stateFileError(o.loadState, std::strerror(error));
  }
  std::optional<CAtomicFile> outputFile, stateFile, pictureFile;
  if (reader.file) ZUN_TRY(openWritten(o.output, outputFile));
  ZUN_TRY(openWritten(o.saveState, stateFile));
  ZUN_TRY(openWritten(o.editorPng, pictureFile));
  ZUN_TRY(checkFileRoles(o, input, loadedState, outputFile, stateFile, pictureFile));
  // The phase for this run, set where the effect's stores look first when it starts.
  CPreferenceOverlay preferences;
  if (o.phase != EPhase::stored) {
    ZUN_TRY(preferences.open(o.component));
    ZUN_TRY(
        preferences.setLocal("lp-oversampling-enable", o.phase == EPhase::linear ? "1" : "0"));
  }
  AudioComponent component = nullptr;
  ZUN_TRY(hostLoadComponent(o.component, o.way, component));
  CHostUnit unit;
  ZUN_TRY(unit.open(component));
  const double rate = o.input.empty() ? 48000.0 : info.samplerate;
  const UInt32 channels = o.input.empty() ? 2 : static_cast<UInt32>(info.channels);
  ZUN_TRY(unit.configure(rate, channels, o.blockSize));
  // A file renders offline: every setting is in force from the first block on.
  ZUN_TRY(unit.setOffline(true));
  if (o.listParams) ZUN_TRY(listParams(unit, out));
  if (o.listPresets) {
    std::vector<std::string> names;
    ZUN_TRY(unit.presets(names));
    for (size_t i = 0; i < names.size(); ++i) std::fprintf(out, "%3zu  %s\n", i, names[i].c_str());
  }
  if (!o.loadState.empty()) ZUN_TRY(loadStateFile(unit, loadedState, o.loadState));
  if (!o.preset.empty()) ZUN_TRY(applyPreset(unit, o.preset));
  if (!o.mode.empty()) ZUN_TRY(applyMode(unit, o.mode));
  for (auto& s : o.params) ZUN_TRY(applySetting(unit, s));
  // The state as the settings left it, written once the render has succeeded.
  std::vector<uint8_t> stateBlob;
  if (stateFile) ZUN_TRY(unit.saveState(stateBlob));
  CEditorHost editor;
  if (pictureFile) {
    ZUN_TRY(editor.open(o.component, unit, o.editorScale));
    editor.advance(kEditorSettle);
  }
  if (reader.file)
    ZUN_TRY(renderFile(unit, o, reader.file, info, layout, *outputFile, pictureFile ? &editor : nullptr,
                       out, err, warnings));
  if (stateFile) ZUN_TRY(writeWholeFile(*stateFile, stateBlob));
  if (pictureFile) {
    if (reader.file) editor.advance(kEditorAfterRender);
    ZUN_TRY(editor.writePicture(*pictureFile));
  }
  // Every file is whole before any replaces what its name held: a run that fails on the way
  // leaves them all as they were.
  // Each says it was written as soon as it is, out before an interrupt that waited for a
  // write in place ends the run.
  const auto commitSaying = [&](CAtomicFile& file, const std::string& name) {
    return file.commit([&] {
      if (o.quiet) return;
      std::fprintf(out, "wrote %s\n", name.c_str());
      std::fflush(out);
    });
  };
  if (outputFile) ZUN_TRY(commitSaying(*outputFile, o.output));
  if (stateFile) ZUN_TRY(commitSaying(*stateFile, o.saveState));
  if (pictureFile) ZUN_TRY(commitSaying(*pictureFile, o.editorPng));
  // Shown even when quiet: the file holds other audio than the effect gave.
  for (const std::string& warning : warnings)
    std::fprintf(err, "swrender: warning: %s\n", warning.c_str());
  return nullptr;
}

}  // namespace

int runRenderJob(const SRenderOptions& o, FILE* out, FILE* err) {
  if (CError* e = runJob(o, out, err)) {
    std::fprintf(err, "swrender: %s\n", hostTakeErrorText(e).c_str());
    return 1;
  }
  return 0;
}

int swrenderMain(int argc, const char* const* argv, const char* defaultComponent, FILE* out,
                 FILE* err) {
  SRenderOptions options;
  options.component = defaultComponent ? defaultComponent : "";
  bool help = false;
  std::string message;
  if (!parseRenderOptions(argc, argv, options, help, message)) {
    std::fprintf(err, "swrender: %s (see swrender --help)\n", message.c_str());
    return 2;
  }
  if (help) {
    std::fputs(renderUsage(), out);
    return 0;
  }
  if (options.component.empty()) {
    std::fprintf(err, "swrender: no component library given (--component)\n");
    return 2;
  }
  return runRenderJob(options, out, err);
}

}  // namespace zun
