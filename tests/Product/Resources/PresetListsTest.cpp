// The text lists from which the build makes the factory bank and the default app-data
// preset lists: their form, and that every value names a parameter of the description
// that the registry captures and lies inside that parameter's range.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "CAudioParamDef.h"
#include "CAudioParamConverter.h"
#include "support/SharedDataModel.h"

using namespace zun;
using namespace zuntest;

namespace {

struct Entry {
  std::string name;  // relative parameter name
  int group = -1;    // -1: no "@group"
  std::vector<std::string> values;
  std::string text;  // everything after "="
  int line = 0;
};

struct Preset {
  std::string name;
  std::vector<Entry> entries;
};

struct Bank {
  std::string name;
  bool named = false;
  std::vector<Preset> presets;
  std::vector<std::string> faults;
};

std::string trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return std::string();
  return s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
}

Bank parseList(const std::string& text) {
  Bank bank;
  std::istringstream in(text);
  std::string raw;
  int lineNo = 0;
  while (std::getline(in, raw)) {
    ++lineNo;
    const std::string line = trim(raw);
    const std::string at = " (line " + std::to_string(lineNo) + ")";
    if (line.empty() || line[0] == '#') continue;
    if (!bank.named) {
      if (line.rfind("bank", 0) != 0 || line.find('=') == std::string::npos ||
          trim(line.substr(4, line.find('=') - 4)) != "") {
        bank.faults.push_back("the first line is not 'bank = <name>'" + at);
        return bank;
      }
      bank.name = trim(line.substr(line.find('=') + 1));
      bank.named = true;
      continue;
    }
    if (line[0] == '[') {
      if (line.back() != ']') bank.faults.push_back("unclosed preset name" + at);
      bank.presets.push_back({line.substr(1, line.size() - 2), {}});
      continue;
    }
    const size_t eq = line.find('=');
    if (eq == std::string::npos || bank.presets.empty()) {
      bank.faults.push_back("not a value line inside a preset" + at);
      continue;
    }
    Entry e;
    e.line = lineNo;
    e.name = trim(line.substr(0, eq));
    if (const size_t g = e.name.find('@'); g != std::string::npos) {
      e.group = std::stoi(e.name.substr(g + 1));
      e.name = e.name.substr(0, g);
    }
    e.text = trim(line.substr(eq + 1));
    std::istringstream values(e.text);
    for (std::string v; values >> v;) e.values.push_back(v);
    if (e.name == "bank") bank.faults.push_back("a second bank line" + at);
    bank.presets.back().entries.push_back(e);
  }
  if (!bank.named) bank.faults.push_back("no bank line");
  return bank;
}

std::string readResource(const std::string& relative) {
  std::ifstream in(std::string(ZUN_RESOURCES_DIR) + "/" + relative, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct ListCase {
  const char* file;
  const char* bankName;
  const char* registryId;
  const char* hierarchy;  // full names are hierarchy + "." + relative name
  size_t presetCount;
  bool globalsStored;  // the registry stores its global members too
};

void PrintTo(const ListCase& c, std::ostream* os) {
  *os << c.file;
}

const ListCase kLists[] = {
    {"FactoryROM.txt", "Factory ROM", "plugin", "plugin.modMain", 14, false},
    {"AppData/procmode-presets.txt", "", "procmode",
     "plugin.modMain.modSurgewinder.procmode-params", 8, false},
    {"AppData/routing-presets-sys.txt", "", "routing", "plugin.modMain", 7, false},
    {"AppData/uicolor-presets.txt", "", "uicolor", "plugin.modMain.uicolor-params", 3, true},
};

class PresetLists : public ::testing::TestWithParam<ListCase> {};

TEST_P(PresetLists, ValuesNameCapturedParametersWithinTheirRanges) {
  const ListCase& c = GetParam();
  std::string error;
  CObject* shared = sharedData(&error);
  ASSERT_EQ(error, "");
  const GraphModel model = buildGraphModel(shared->findChild(CString("audio")));
  const std::string text = readResource(c.file);
  ASSERT_FALSE(text.empty()) << c.file;
  const Bank bank = parseList(text);
  for (const std::string& f : bank.faults) ADD_FAILURE() << c.file << ": " << f;
  EXPECT_EQ(bank.name, c.bankName);
  ASSERT_EQ(bank.presets.size(), c.presetCount);
  // A line of a per-element number is applied as the whole group: the elements it leaves
  // out read as the parameter's defaults. So each gives as many as the most any preset of
  // the list gives (a processing mode every band of a factor).
  std::map<std::string, size_t> most;
  for (const Preset& p : bank.presets)
    for (const Entry& e : p.entries) most[e.name] = std::max(most[e.name], e.values.size());
  std::set<std::string> names;
  for (const Preset& p : bank.presets) {
    EXPECT_EQ(p.name.rfind(std::string(c.registryId) + ":", 0), 0u) << p.name;
    EXPECT_TRUE(names.insert(p.name).second) << "two presets " << p.name;
    std::set<std::string> seen;
    for (const Entry& e : p.entries) {
      const std::string where = std::string(c.file) + ":" + std::to_string(e.line) + " ";
      EXPECT_TRUE(seen.insert(e.name + "@" + std::to_string(e.group)).second)
          << where << "listed twice";
      const auto it = model.defs.find(std::string(c.hierarchy) + "." + e.name);
      if (it == model.defs.end()) {
        ADD_FAILURE() << where << e.name << " is not a parameter";
        continue;
      }
      const CAudioParamInfo& info = dynamic_cast<CAudioParamDef*>(it->second)->info();
      // Presets carry what the registry captures and applies.
      EXPECT_TRUE(info.storable || (c.globalsStored && info.global))
          << where << e.name << " is not stored by presets";
      ASSERT_FALSE(e.values.empty()) << where;
      if (info.singleGroup) {
        EXPECT_LE(e.group, 0) << where << "group of a single-group parameter";
      }
      if (info.dataType != 0) continue;  // a text value is the whole rest of the line
      if (info.singleElement) {
        EXPECT_EQ(e.values.size(), 1u) << where << e.name;
      } else {
        const size_t defaults =
            info.defaultValues.groupCount() > 0 ? size_t(info.defaultValues.elementCount(0)) : 0;
        EXPECT_GE(e.values.size(), std::max(most[e.name], defaults))
            << where << e.name << " gives part of its elements";
      }
      const double lo = std::min(info.minimum(0), info.maximum(0));
      const double hi = std::max(info.minimum(0), info.maximum(0));
      for (const std::string& v : e.values) {
        bool ok = false;
        const double x = info.converter(0)->textToValueUnclamped(info, 0, CString(v.c_str()), &ok);
        EXPECT_TRUE(ok) << where << e.name << " = " << v;
        EXPECT_GE(x, lo) << where << e.name << " = " << v;
        EXPECT_LE(x, hi) << where << e.name << " = " << v;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Resources, PresetLists, ::testing::ValuesIn(kLists), [](const auto& info) {
  std::string n = info.param.registryId;
  return n;
});

TEST(FactoryBank, FirstPresetHoldsTheDefaults) {
  const Bank bank = parseList(readResource("FactoryROM.txt"));
  ASSERT_FALSE(bank.presets.empty());
  EXPECT_EQ(bank.presets[0].name, "plugin:Default");
  EXPECT_TRUE(bank.presets[0].entries.empty());
  // Every preset that names an algorithm picks one that exists ("mainalgo" 4 is inside the
  // range but names none); the presets pick among more than one.
  const std::set<std::string> existing{"0", "1", "2", "3"};
  std::set<std::string> algorithms;
  for (const Preset& p : bank.presets)
    for (const Entry& e : p.entries)
      if (e.name == "modSurgewinder.mainalgo") {
        EXPECT_EQ(existing.count(e.text), 1u) << p.name << " picks algorithm " << e.text;
        algorithms.insert(e.text);
      }
  EXPECT_GE(algorithms.size(), 2u);
}

// The "procmode" parameter names the modes of the shipped list, in its order; the
// modes' own "name" values agree.
TEST(ProcessingModes, NamesFollowTheShippedList) {
  std::string error;
  CObject* shared = sharedData(&error);
  ASSERT_EQ(error, "");
  auto* procmode = dynamic_cast<CAudioParamDef*>(
      shared->findObject(CString("audio.modMain.modSurgewinder.procmode")));
  ASSERT_NE(procmode, nullptr);
  const Bank bank = parseList(readResource("AppData/procmode-presets.txt"));
  ASSERT_EQ(static_cast<int>(bank.presets.size()), procmode->info().stateNames.count());
  ASSERT_EQ(procmode->info().maximum(0), bank.presets.size() - 1.0);
  for (size_t i = 0; i < bank.presets.size(); ++i) {
    const Preset& p = bank.presets[i];
    const std::string title = p.name.substr(p.name.find(':') + 1);
    EXPECT_EQ(utf8(procmode->info().stateNames.at(static_cast<int32_t>(i))), title);
    std::string named;
    for (const Entry& e : p.entries)
      if (e.name == "name") named = e.text;
    EXPECT_EQ(named, title);
  }
}

}  // namespace
