#include "BankList.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "CAudioParamConverter.h"
#include "CAudioParamDef.h"
#include "CAudioParamInfo.h"
#include "CAudioParamStorage.h"
#include "CWriteSeqBuffer.h"

namespace zun {

namespace {
constexpr const char* kPath = "tools/banktool/BankList.cpp";

struct CDefinition {
  CString relative;
  const CAudioParamInfo* info;
};

void collect(CObject* object, const CString& prefix, bool globals, std::vector<CDefinition>& out) {
  for (CObject* child : object->getChildren()) {
    const CString name = prefix.isEmpty() ? child->getName() : prefix + "." + child->getName();
    if (auto* def = dynamic_cast<CAudioParamDef*>(child)) {
      const CAudioParamInfo& info = def->info();
      if (info.storable || info.persistent || (globals && info.global))
        out.push_back(CDefinition{name, &info});
    }
    collect(child, name, globals, out);
  }
}

// One listed line: groups of values for a parameter.
struct CListed {
  int32_t group;
  std::vector<std::string> values;
};

struct CPresetText {
  std::string name;
  int line;
  std::vector<std::pair<std::string, CListed>> entries;
  std::vector<int> lines;
};

std::string trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return std::string();
  const size_t b = s.find_last_not_of(" \t\r\n");
  return s.substr(a, b - a + 1);
}

CError* lineError(const CString& file, int line, const std::string& what) {
  return CError::make(nullptr, CString(kPath), __LINE__, CString::empty(),
                      CString("@zunstr_BankList_read_LineError %1( %2 ): %3"), file,
                      CString::fromInt(line), CString(what.c_str()));
}

CString fromUtf8(const std::string& s) {
  CString out;
  out.setUTF8(reinterpret_cast<const uint8_t*>(s.data()), static_cast<int32_t>(s.size()));
  return out;
}

// The entry bytes of a definition: its default groups with the listed groups applied.
CError* buildEntry(const CDefinition& def, const std::vector<CListed>& listed,
                   const std::string& displayName, const CString& file,
                   const std::vector<int>& lines, CByteBuffer& out) {
  const CAudioParamInfo& info = *def.info;
  const CAudioParamStorage& defaults = info.defaultValues;
  CAudioParamStorage storage;
  storage.reset(info.format());
  int32_t groups = defaults.groupCount();
  for (const CListed& l : listed)
    if (l.group + 1 > groups) groups = l.group + 1;
  storage.setGroupCount(groups);
  auto apply = [&](int32_t g, int32_t count, const double* values, const CAudioParamData* items) {
    CAudioParamChange r;
    r.group = static_cast<uint32_t>(g);
    r.count = count;
    r.truncate = 1;
    r.setFormat(info.format());
    r.values = count > 0 ? values : nullptr;
    r.data = items;
    return storage.applyChange(r);
  };
  for (int32_t g = 0; g < defaults.groupCount(); ++g)
    apply(g, defaults.elementCount(g), defaults.groupValues(g), &defaults.items());
  const bool text = info.dataType == kParamDataString;
  std::vector<CListed> all = listed;
  if (text && def.relative == CString("preset-name") && all.empty())
    all.push_back(CListed{0, {displayName}});
  for (size_t k = 0; k < all.size(); ++k) {
    const CListed& l = all[k];
    const int line = k < lines.size() ? lines[k] : 0;
    CArray<double, 8> values;
    CAudioParamData items;
    if (text) {
      std::string joined;
      for (const std::string& v : l.values) joined += (joined.empty() ? "" : " ") + v;
      values.add(items.addString(fromUtf8(joined)));
    } else if (info.dataType == kParamDataFloat) {
      const int32_t es = info.elementCount > 0 ? info.elementCount : 1;
      if (l.values.size() % size_t(es) != 0)
        return lineError(file, line, "the value count is not a multiple of the element size");
      for (size_t i = 0; i < l.values.size(); ++i) {
        const int32_t index = static_cast<int32_t>(i % size_t(es));
        CAudioParamConverter* cvt = info.converter(index);
        bool ok = false;
        const double v = cvt ? cvt->textToValue(info, index, fromUtf8(l.values[i]), &ok) : 0.0;
        if (!ok)
          return lineError(file, line, "'" + l.values[i] + "' is not a value of the parameter");
        values.add(v);
      }
    } else {
      // Raw bytes as hexadecimal digit pairs; blanks may split them anywhere between pairs.
      std::string digits;
      for (const std::string& v : l.values) digits += v;
      CByteBuffer bytes;
      bytes.resize(uint32_t(digits.size() / 2));
      bool ok = digits.size() % 2 == 0;
      for (size_t i = 0; ok && i < digits.size(); i += 2) {
        ok = std::isxdigit(static_cast<unsigned char>(digits[i])) &&
             std::isxdigit(static_cast<unsigned char>(digits[i + 1]));
        const int32_t b = ok ? fromUtf8("$" + digits.substr(i, 2)).toInt(-1, &ok) : -1;
        ok = ok && b >= 0 && b <= 255;
        if (ok) bytes.data()[i / 2] = uint8_t(b);
      }
      if (!ok) return lineError(file, line, "the raw value is not pairs of hexadecimal digits");
      values.add(items.addRaw(bytes));
    }
    const bool single = info.dataType != kParamDataFloat;
    const int32_t count = static_cast<int32_t>(values.count()) /
                          (single ? 1 : (info.elementCount > 0 ? info.elementCount : 1));
    if (!apply(l.group, count, values.data(), &items))
      return lineError(file, line, "the values do not fit the parameter");
  }
  storage.clampToRange(info);
  CWriteSeqBuffer buffer;
  if (CError* e = buffer.writeString(info.name)) return e;
  if (CError* e = storage.save(buffer, -1)) return e;
  buffer.copyTo(out);
  return nullptr;
}
// A preset's values of a parameter are applied as the whole of the group: the elements it
// leaves out read as the parameter's defaults (the first preset's values, once a selector
// has bound them), never as what the preset chosen before set. A mode that gave one band
// of a three-band factor would silently keep the others at the defaults, so every listed
// line of a per-element number gives as many elements as the parameter's defaults hold and
// as any preset of the list gives it; a shorter one is refused.
CError* checkElementCounts(const std::vector<CDefinition>& defs,
                           const std::vector<CPresetText>& presets, const CString& file) {
  for (const CDefinition& d : defs) {
    const CAudioParamInfo& info = *d.info;
    if (info.dataType != kParamDataFloat || info.singleElement) continue;
    const size_t es = size_t(info.elementCount > 0 ? info.elementCount : 1);
    const CAudioParamStorage& defaults = info.defaultValues;
    size_t want = defaults.groupCount() > 0 ? size_t(defaults.elementCount(0)) : 0;
    for (const CPresetText& p : presets)
      for (const auto& [key, listed] : p.entries)
        if (fromUtf8(key) == d.relative) want = std::max(want, listed.values.size() / es);
    for (const CPresetText& p : presets)
      for (size_t k = 0; k < p.entries.size(); ++k) {
        const auto& [key, listed] = p.entries[k];
        const size_t given = listed.values.size() / es;
        if (fromUtf8(key) == d.relative && given < want)
          return lineError(file, p.lines[k],
                           "'" + key + "' gives " + std::to_string(given) + " of its " +
                               std::to_string(want) +
                               " elements (the others would read as the parameter's defaults)");
      }
  }
  return nullptr;
}
}  // namespace

CError* buildBankFromList(CObject* definitions, const CString& registryId,
                          const CByteBuffer& listText, const CString& listName,
                          CAudioPresetBank& out, bool includeGlobals,
                          const std::vector<std::string>& excluded) {
  std::vector<CDefinition> all, defs;
  collect(definitions, CString(), includeGlobals, all);
  for (const CDefinition& d : all) {
    bool keep = true;
    for (const std::string& prefix : excluded) {
      const CString p = fromUtf8(prefix + ".");
      keep = keep && !(d.relative.length() >= p.length() &&
                       CString::compare(d.relative.substring(0, p.length()), p) == 0);
    }
    if (keep) defs.push_back(d);
  }
  const std::string text(reinterpret_cast<const char*>(listText.data()), listText.size());
  std::string bankName;
  bool haveBank = false;
  std::vector<CPresetText> presets;
  int lineNo = 0;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    const std::string line = trim(text.substr(pos, end - pos));
    pos = end + 1;
    ++lineNo;
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      if (line.back() != ']' || line.size() < 3)
        return lineError(listName, lineNo, "bad preset line");
      presets.push_back(CPresetText{trim(line.substr(1, line.size() - 2)), lineNo, {}, {}});
      continue;
    }
    const size_t eq = line.find('=');
    if (eq == std::string::npos) return lineError(listName, lineNo, "expected 'name = values'");
    std::string key = trim(line.substr(0, eq));
    const std::string rest = trim(line.substr(eq + 1));
    if (presets.empty()) {
      if (key != "bank" || haveBank)
        return lineError(listName, lineNo, "expected 'bank = <name>' or '['");
      bankName = rest;
      haveBank = true;
      continue;
    }
    CListed listed{0, {}};
    const size_t at = key.find('@');
    if (at != std::string::npos) {
      bool ok = false;
      listed.group = fromUtf8(key.substr(at + 1)).toInt(-1, &ok);
      if (!ok || listed.group < 0 || listed.group >= int32_t(kParamMaxGroups))
        return lineError(listName, lineNo, "bad group in '" + key + "'");
      key = trim(key.substr(0, at));
    }
    size_t p = 0;
    while (p < rest.size()) {
      const size_t a = rest.find_first_not_of(" \t", p);
      if (a == std::string::npos) break;
      const size_t b = rest.find_first_of(" \t", a);
      listed.values.push_back(rest.substr(a, b == std::string::npos ? std::string::npos : b - a));
      p = b == std::string::npos ? rest.size() : b;
    }
    if (listed.values.empty()) return lineError(listName, lineNo, "no value for '" + key + "'");
    bool known = false;
    for (const CDefinition& d : defs) known = known || d.relative == fromUtf8(key);
    if (!known) return lineError(listName, lineNo, "unknown parameter '" + key + "'");
    presets.back().entries.emplace_back(key, listed);
    presets.back().lines.push_back(lineNo);
  }
  if (presets.empty()) return lineError(listName, lineNo, "no presets listed");
  if (CError* e = checkElementCounts(defs, presets, listName)) return e;

  CAudioPresetBank bank;
  bank.name = fromUtf8(bankName);
  for (const CPresetText& p : presets) {
    CAudioPreset* preset = bank.addPreset();
    // A listed name that carries its registry id ("procmode:Drums") stands as it is.
    preset->name = p.name.find(':') != std::string::npos ? fromUtf8(p.name)
                                                         : registryId + ":" + fromUtf8(p.name);
    // The preset-name parameter shows the name without its registry id, as the registry
    // itself sets it when a preset is applied.
    const size_t colon = p.name.find(':');
    const std::string display = colon == std::string::npos ? p.name : p.name.substr(colon + 1);
    for (const CDefinition& d : defs) {
      std::vector<CListed> listed;
      std::vector<int> lines;
      for (size_t k = 0; k < p.entries.size(); ++k)
        if (fromUtf8(p.entries[k].first) == d.relative) {
          listed.push_back(p.entries[k].second);
          lines.push_back(p.lines[k]);
        }
      CByteBuffer bytes;
      if (CError* e = buildEntry(d, listed, display, listName, lines, bytes)) return e;
      preset->values.findOrInsert(d.relative)->value = bytes;
    }
  }
  out.copyFrom(bank);
  return nullptr;
}

}  // namespace zun
