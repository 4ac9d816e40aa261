// The offline host takes a parameter's named value only whole, in any case: the names
// `--list-params` lists (and the full names the README gives), never their first
// characters with something else after them, which the effect itself would read as the name
// they start with; anything else is refused with the list of names. Generated from every
// list `--list-params` prints.

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cctype>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "CHostUnit.h"
#include "CRenderJob.h"
#include "support/SwrenderProduct.h"

namespace {

using swrtest::SwrenderProduct;
using zun::CError;

// A parameter with names, as --list-params lists it.
struct SListed {
  std::string host;                // its host name
  std::vector<std::string> names;  // in order
  bool numbered = false;           // "names, by number": each also by its number
  std::vector<std::string> norms;  // where it takes no numbers, the --norm value of each
};

// Every parameter with names in the listing, of no channel group or of group 1 (groups 2 to
// 4 have group 1's lists).
std::vector<SListed> listedNames(const std::string& listing) {
  std::vector<SListed> all;
  std::istringstream lines(listing);
  std::string line, host, group, names;
  auto take = [&] {
    if (names.empty()) return;
    SListed l;
    l.host = host;
    const bool numbered = names.compare(0, 17, "names, by number:") == 0;
    l.numbered = numbered;
    std::string list = names.substr(names.find(':') + 1);
    const size_t note = list.find(" (by name only");
    if (note != std::string::npos) {
      const size_t norm = list.find("--norm ", note);
      if (norm != std::string::npos) {
        std::istringstream values(list.substr(norm + 7, list.rfind(')') - norm - 7));
        for (std::string v; std::getline(values, v, ',');)
          l.norms.push_back(v.substr(v.find_first_not_of(' ')));
      }
      list = list.substr(0, note);
    }
    std::istringstream items(list);
    for (std::string item; std::getline(items, item, ',');) {
      item = item.substr(item.find_first_not_of(' '));
      if (numbered) item = item.substr(item.find(' ') + 1);
      l.names.push_back(item);
    }
    if (group == "-" || group == "1") all.push_back(l);
    names.clear();
  };
  while (std::getline(lines, line)) {
    if (line.empty()) continue;
    if (std::isdigit(static_cast<unsigned char>(line[0]))) {
      take();
      std::istringstream row(line);
      std::string id;
      row >> id >> host >> group;
    } else if (line.compare(0, 6, "      ") == 0 && !host.empty()) {
      const std::string text = line.substr(line.find_first_not_of(' '));
      names += names.empty() ? text : " " + text;
    }
  }
  take();
  return all;
}

std::string lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string alternating(std::string s) {
  for (size_t i = 0; i < s.size(); ++i) {
    const auto u = static_cast<unsigned char>(s[i]);
    s[i] = char(i % 2 ? std::tolower(u) : std::toupper(u));
  }
  return s;
}

// Texts near a name: each of its cases; its prefixes; extensions; separators put inside it
// or in place of its own; every letter changed, dropped, or swapped with the next.
std::vector<std::string> variants(const std::string& name) {
  std::vector<std::string> v = {name, lower(name), upper(name), alternating(name)};
  for (size_t n = 1; n < name.size(); ++n) v.push_back(name.substr(0, n));
  for (const char* more : {"X", "2", "_B", " B2", "ly", "U"}) v.push_back(name + more);
  v.push_back(name + name.back());
  const std::string separators = " _-.";
  for (char sep : separators) {
    v.push_back(name.substr(0, name.size() / 2) + sep + name.substr(name.size() / 2));
    for (size_t i = 0; i < name.size(); ++i) {
      if (separators.find(name[i]) == std::string::npos || name[i] == sep) continue;
      v.push_back(name.substr(0, i) + sep + name.substr(i + 1));
      v.push_back(name.substr(0, i) + name.substr(i + 1));
      v.push_back(name.substr(0, i) + sep + sep + name.substr(i + 1));
    }
  }
  for (size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    std::string changed = name;
    changed[i] = std::isalpha(c)
                     ? char(std::islower(c) ? 'a' + (c - 'a' + 1) % 26 : 'A' + (c - 'A' + 1) % 26)
                     : 'x';
    v.push_back(changed);
    v.push_back(name.substr(0, i) + name.substr(i + 1));
    if (i + 1 < name.size() && name[i] != name[i + 1]) {
      std::string swapped = name;
      std::swap(swapped[i], swapped[i + 1]);
      v.push_back(swapped);
    }
  }
  return v;
}

// The README's full names of values whose listed name is shorter.
const std::map<std::string, std::vector<std::pair<std::string, std::string>>> kFullNames = {
    {"Algorit", {{"Precise U", "PrecisU"}, {"Precise B", "PrecisB"}}}};

std::string trimmedText(const std::string& s) {
  const size_t first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// Every name of every list, and the texts near each: a text that is a name (or a full
// name) whole, in any case and with blanks around it, sets that value; every other is
// refused with the list, the value left as it was. One instance of the product takes them
// all, as a run applies its settings.
TEST_F(SwrenderProduct, ListedValuesAreTakenOnlyWhole) {
  const swrtest::RunResult listing = run({"--list-params"});
  ASSERT_EQ(listing.status, 0) << listing.err;
  const std::vector<SListed> lists = listedNames(listing.out);
  std::set<std::string> hosts;
  for (const SListed& l : lists) hosts.insert(l.host);
  // The lists the effect has: the algorithm, the oversampling, bypass, auto mode, the mode.
  ASSERT_EQ(hosts, (std::set<std::string>{"Algorit", "Bypass", "Oversmp", "1Auto", "1Mode"}));
  AudioComponent component = nullptr;
  CError* e =
      zun::hostLoadComponent(ZUN_PRODUCT_COMPONENT_PATH, zun::EHostEntry::factory, component);
  zun::CHostUnit unit;
  if (!e) e = unit.open(component);
  if (!e) e = unit.configure(48000, 2, 512);
  ASSERT_EQ(e, nullptr) << zun::hostTakeErrorText(e);
  auto apply = [&](zun::SParamSetting::EKind kind, const std::string& key,
                   const std::string& value) {
    zun::SParamSetting s;
    s.kind = kind;
    s.key = key;
    s.value = value;
    CError* failed = zun::hostApplySetting(unit, s);
    return failed ? zun::hostTakeErrorText(failed) : std::string();
  };
  size_t taken = 0, refused = 0;
  for (const SListed& l : lists) {
    SCOPED_TRACE(l.host);
    zun::SHostParam p;
    ASSERT_TRUE(unit.findParameter(l.host, p));
    // Each name's value, set by its number or its --norm value.
    std::vector<float> values;
    std::string listText;
    for (size_t k = 0; k < l.names.size(); ++k) {
      const std::string error =
          l.numbered ? apply(zun::SParamSetting::EKind::name, l.host, std::to_string(k))
                     : apply(zun::SParamSetting::EKind::normalised, l.host, l.norms.at(k));
      ASSERT_EQ(error, "");
      float v = 0;
      ASSERT_EQ(unit.getParameter(p.id, v), nullptr);
      values.push_back(v);
      listText += (k ? ", " : "") + l.names[k] + (l.numbered ? " (" + std::to_string(k) + ")" : "");
    }
    // The names whole, case aside: the listed ones and the full ones.
    std::map<std::string, size_t> whole;
    std::vector<std::pair<std::string, size_t>> bases;
    for (size_t k = 0; k < l.names.size(); ++k) {
      whole[lower(l.names[k])] = k;
      bases.push_back({l.names[k], k});
    }
    if (kFullNames.count(l.host)) {
      for (const auto& [full, shown] : kFullNames.at(l.host)) {
        for (size_t k = 0; k < l.names.size(); ++k) {
          if (l.names[k] == shown) {
            whole[lower(full)] = k;
            bases.push_back({full, k});
          }
        }
      }
    }
    for (const auto& [base, index] : bases) {
      for (const std::string& typed : variants(base)) {
        SCOPED_TRACE("'" + typed + "'");
        // Set to another value first, so a refusal that changes it shows.
        const size_t before = (index + 1) % values.size();
        ASSERT_EQ(unit.setParameter(p.id, values[before]), nullptr);
        const auto found = whole.find(lower(trimmedText(typed)));
        const std::string error = apply(zun::SParamSetting::EKind::name, l.host, typed);
        float now = 0;
        ASSERT_EQ(unit.getParameter(p.id, now), nullptr);
        if (found != whole.end()) {
          EXPECT_EQ(error, "");
          EXPECT_EQ(now, values[found->second]);
          ++taken;
        } else {
          EXPECT_EQ(error, "cannot read '" + typed + "' as a value of '" + l.host + "' (one of " +
                               listText + ")");
          EXPECT_EQ(now, values[before]);
          ++refused;
        }
      }
      if (testing::Test::HasFailure()) return;
    }
  }
  EXPECT_GT(taken, 0u);
  EXPECT_GT(refused, taken);
}

// On the command line: a misspelt algorithm or mode ends the run before anything is
// written, with the list of names; the same names whole render.
TEST_F(SwrenderProduct, AMisspeltNameEndsTheRunWithTheList) {
  swrtest::Audio in;
  in.rate = 48000;
  in.channels = 2;
  in.samples = swrtest::bursts(2 * 2400);
  const std::string input = dir.slashed() + "in.wav", output = dir.slashed() + "out.wav";
  ASSERT_TRUE(swrtest::writeAudio(input, in, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
  const std::string algorithms = "(one of Legacy (0), Precise (1), PrecisU (2), PrecisB (3))";
  for (const char* typed : {"PreciseB", "PreciseU", "Precise_B", "Precise B2", "Precisely"}) {
    SCOPED_TRACE(typed);
    const swrtest::RunResult r = run({"--param", std::string("Algorit=") + typed, input, output});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "swrender: cannot read '" + std::string(typed) + "' as a value of 'Algorit' " +
                         algorithms + "\n");
    EXPECT_EQ(swrtest::namesIn(dir), std::vector<std::string>{"in.wav"});
  }
  const swrtest::RunResult mode = run({"--mode", "Defaults", input, output});
  EXPECT_EQ(mode.status, 1);
  EXPECT_EQ(
      mode.err,
      "swrender: unknown processing mode 'Defaults' (one of Default (0), Drums (1), Snare (2), "
      "Bass (3), Guitar (4), Vocals (5), Piano (6), Master (7))\n");
  EXPECT_EQ(swrtest::namesIn(dir), std::vector<std::string>{"in.wav"});
  EXPECT_EQ(stateAfter({"--mode", " snare "}), stateAfter({"--mode", "Snare"}));
  for (const char* typed : {"Precise B", "precisb", "PRECISE b"}) {
    SCOPED_TRACE(typed);
    EXPECT_EQ(run({"--param", std::string("Algorit=") + typed, input, output}).status, 0);
  }
}

}  // namespace
