#include "SharedDataModel.h"

#include <cstdlib>

#include "CAppData.h"

#include "CClassInfo.h"
#include "CError.h"
#include "CResourceReader.h"
#include "CStringList.h"
#include "CZunMemAllocator.h"
#include "SystemTypes.h"

extern const zun::CEmbeddedResource g_zunEmbeddedResources[];

using namespace zun;

namespace zuntest {

namespace {

bool startsWith(const std::string& s, const std::string& prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> out;
  std::string piece;
  for (char c : text) {
    if (c == separator) {
      if (!piece.empty()) out.push_back(piece);
      piece.clear();
    } else {
      piece += c;
    }
  }
  if (!piece.empty()) out.push_back(piece);
  return out;
}

std::string trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return std::string();
  return s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
}

std::string tagOf(CObject* o) {
  return utf8(o->getTypeTag());
}
std::string nameOf(CObject* o) {
  return utf8(o->getName());
}
std::string fullOf(CObject* o) {
  return utf8(o->getFullName());
}

bool isProcessType(const std::string& tag) {
  return tag == "audio:process-def" || startsWith(tag, "audio:mod");
}

class Walker {
public:
  explicit Walker(GraphModel& m) : m_model(m) {}

  void walk(CObject* def, const std::string& process) {
    const std::string tag = tagOf(def);
    checkGenArray(def);
    if (tag == "audio:process-def") {
      if (attr(def, "is-multiband") == "true")
        walkMultiband(def, process);
      else
        walkComposite(def, process, process);
    } else if (tag == "audio:modProcessSwitch") {
      collect(def, process, process);
      walkSwitch(def, process);
    } else if (tag == "audio:modResampler") {
      collect(def, process, process);
      walkResampler(def, process);
    } else {
      collect(def, process, process);
      const std::string counts = attr(def, "channel-counts-param");
      if (!counts.empty()) use(counts, def);
    }
  }

private:
  void fault(const std::string& text) { m_model.faults.push_back(text); }
  void use(const std::string& name, CObject* where) {
    m_model.uses.push_back({name, fullOf(where)});
  }

  // The parameter-related children of a definition: definitions and what binds or
  // redirects parameters resolve against the process, bypass states against the
  // composite that evaluates them.
  void collect(CObject* def, const std::string& process, const std::string& composite) {
    for (CObject* c : def->getChildren()) {
      const std::string tag = tagOf(c);
      if (tag == "audio:param") {
        m_model.defs[process + "." + nameOf(c)] = c;
      } else if (tag == "core:object") {
        for (CObject* g : c->getChildren())
          if (tagOf(g) == "audio:param")
            m_model.defs[process + "." + nameOf(c) + "." + nameOf(g)] = g;
          else
            fault(fullOf(g) + ": only parameters are read from a container");
      } else if (tag == "audio:param-alloc") {
        use(resolveParamName(attr(c, "param-name"), process), c);
      } else if (tag == "audio:param-remap") {
        collectRemap(c, process);
      } else if (tag == "audio:param-shared-storage") {
        use(process + "." + attr(c, "param"), c);
      } else if (startsWith(tag, "audio:param-filter-")) {
        for (const char* key : {"src", "dst"})
          for (const std::string& n : split(attr(c, key), ','))
            use(resolveParamName(n, process), c);
      } else if (tag == "audio:process-bypass-state") {
        use(resolveParamName(attr(c, "param"), composite), c);
        if (!attr(c, "and-param").empty())
          use(resolveParamName(attr(c, "and-param"), composite), c);
      }
    }
  }

  void collectRemap(CObject* remap, const std::string& process) {
    std::vector<std::pair<std::string, std::string>> pairs;
    if (!attr(remap, "orig").empty() && !attr(remap, "new").empty())
      pairs.emplace_back(attr(remap, "orig"), attr(remap, "new"));
    for (CObject* c : remap->getChildren()) {
      if (tagOf(c) != "content") continue;
      const std::string text = attr(c, "value");
      const char separator = text.find(';') != std::string::npos ? ';' : ' ';
      for (const std::string& piece : split(text, separator)) {
        const std::vector<std::string> sides = split(piece, '=');
        if (sides.size() != 2) {
          fault(fullOf(remap) + ": bad remap piece '" + piece + "'");
          continue;
        }
        pairs.emplace_back(trim(sides[0]), trim(sides[1]));
      }
    }
    if (pairs.empty()) fault(fullOf(remap) + ": no remapping");
    for (const auto& [orig, target] : pairs)
      m_model.remaps[resolveParamName(orig, process)] = resolveParamName(target, process);
  }

  // Children, links and bypass states of a composite whose children run as
  // childPrefix + "." + name.
  void walkChildren(CObject* def, const std::string& childPrefix) {
    std::set<std::string> children;
    std::set<int> states{-1};
    for (CObject* c : def->getChildren())
      if (tagOf(c) == "audio:process-bypass-state") states.insert(std::stoi(attr(c, "id")));
    for (CObject* c : def->getChildren()) {
      const std::string tag = tagOf(c);
      if (isProcessType(tag)) {
        if (!states.count(
                std::stoi(attr(c, "bypass-state-id").empty() ? "0" : attr(c, "bypass-state-id"))))
          fault(fullOf(c) + ": bypass state id names no state of its parent");
        if (attr(c, "is-prototype") == "true") continue;
        children.insert(nameOf(c));
        walk(c, childPrefix + "." + nameOf(c));
      }
    }
    for (CObject* c : def->getChildren()) {
      if (tagOf(c) != "audio:process-link") continue;
      for (const char* key : {"src", "dst"}) {
        const std::string text = attr(c, key);
        const size_t slash = text.find('/');
        const std::string process = text.substr(0, slash);
        if (process != "*" && !children.count(process))
          fault(fullOf(c) + ": '" + text + "' names no child process");
        if (slash != std::string::npos &&
            text.find_first_not_of("0123456789", slash + 1) != std::string::npos)
          fault(fullOf(c) + ": bad port in '" + text + "'");
      }
      for (const std::string& id : split(attr(c, "bypass-state-id"), ' '))
        if (!states.count(std::stoi(id)))
          fault(fullOf(c) + ": bypass state " + id + " is not defined");
    }
  }

  void walkComposite(CObject* def, const std::string& process, const std::string& composite) {
    collect(def, process, composite);
    walkChildren(def, composite);
  }

  // The process registers the definition's parameters; every band instance "mod" runs
  // the children; the crossovers run as "lp" and "hp".
  void walkMultiband(CObject* def, const std::string& process) {
    const std::string band = process + ".mod";
    collect(def, process, band);
    use(resolveParamName(attr(def, "multiband-freq-param"), process), def);
    use(resolveParamName(attr(def, "multiband-count-param"), process), def);
    for (auto [key, suffix] :
         {std::pair{"multiband-lp", ".lp"}, std::pair{"multiband-hp", ".hp"}}) {
      CObject* x = findProcess(def, attr(def, key), key);
      if (x) walk(x, process + suffix);
    }
    walkChildren(def, band);
  }

  void walkSwitch(CObject* def, const std::string& process) {
    std::set<int> indices;
    for (const std::string& item : split(attr(def, "process-list"), ';')) {
      const size_t colon = item.find(':');
      if (colon == std::string::npos || !indices.insert(std::stoi(item.substr(0, colon))).second) {
        fault(fullOf(def) + ": bad process-list item '" + item + "'");
        continue;
      }
      std::string path = item.substr(colon + 1), child;
      const size_t eq = path.find('=');
      if (eq != std::string::npos) {
        child = path.substr(eq + 1);
        path = path.substr(0, eq);
      }
      if (child.empty()) child = attr(def, "def-child-name");
      if (CObject* x = findProcess(def, path, "process-list"))
        walk(x, child.empty() ? process : process + "." + child);
    }
    if (!indices.count(std::stoi(attr(def, "def-index").empty() ? "0" : attr(def, "def-index"))))
      fault(fullOf(def) + ": def-index has no entry");
  }

  // One stage of each kind, named as the sequence names its children.
  void walkResampler(CObject* def, const std::string& process) {
    const bool up = attr(def, "is-upsampler") == "true";
    const std::string rate =
        up ? "shared::audio.modUpsamplerInterpolator" : "shared::audio.modDownsamplerDecimator";
    const std::string steep =
        up ? "shared::audio.modUpsamplerFilterSteep" : "shared::audio.modDownsamplerFilterSteep";
    const std::string base = up ? ".modInterpInterp" : ".modInterpDecim";
    if (CObject* x = findProcess(def, rate, "rate changer")) walk(x, process + base + "0");
    if (CObject* x = findProcess(def, steep, "steep filter")) walk(x, process + ".modFilter1");
    if (CObject* x = findProcess(def, "shared::audio.modResamplerFilterSoft", "soft filter"))
      walk(x, process + ".modFilter3");
  }

  CObject* findProcess(CObject* from, const std::string& path, const char* what) {
    CObject* x = path.empty() ? nullptr : from->findObject(CString(path.c_str()));
    if (!x || !isProcessType(tagOf(x))) {
      fault(fullOf(from) + ": " + what + " '" + path + "' names no process definition");
      return nullptr;
    }
    return x;
  }

  void checkGenArray(CObject* def) {
    const std::string path = attr(def, "gen-array");
    if (path.empty()) return;
    CObject* x = def->findObject(CString(path.c_str()));
    if (!x || tagOf(x) != "audio:fltgen-array")
      fault(fullOf(def) + ": gen-array '" + path + "' names no generator array");
  }

  GraphModel& m_model;
};

}  // namespace

CObject* sharedData(std::string* error) {
  static std::string failure;
  static CObject* const shared = [] {
    // App-data defaults (the processing modes' names) come from the embedded resources.
    ::setenv("ZUN_USER_LIBRARY_DIR", "/dev/null/zun-resource-tests", 1);
    CAppData::startup(CString("Tembrik"), CString("Audio Plug-Ins"), CString("Surgewinder"));
    CEmbeddedResources::index(g_zunEmbeddedResources);
    CError::free(registerSystemTypes());
    // Published before loading, as the start-up does, so that the objects find the
    // converters by their "shared::" paths while they initialise.
    CObject* o = poolNew<CObject>(nullptr);
    CObject::setSharedObject(o);
    if (CError* e = o->loadXMLData(CString("SharedData.xml"), true)) {
      failure = utf8(CError::getText(e));
      CError::free(e);
    }
    return o;
  }();
  if (error) *error = failure;
  return shared;
}

std::string attr(CObject* o, const char* name) {
  return utf8(o->getAttrString(CString(name)));
}

std::string resolveParamName(const std::string& name, const std::string& process) {
  if (!name.empty() && name[0] == '/') return name.substr(1);
  std::string p = process;
  size_t i = 0;
  for (; i < name.size() && name[i] == '^'; ++i) {
    const size_t dot = p.rfind('.');
    p = dot == std::string::npos ? std::string() : p.substr(0, dot);
  }
  const std::string rest = name.substr(i);
  if (rest.empty()) return p;
  if (rest[0] == '.') return p + rest;
  return p + "." + rest;
}

std::string GraphModel::follow(const std::string& name) const {
  std::string n = name;
  for (size_t steps = 0; steps <= remaps.size(); ++steps) {
    const auto it = remaps.find(n);
    if (it == remaps.end()) return n;
    n = it->second;
  }
  return std::string();
}

GraphModel buildGraphModel(CObject* audio) {
  GraphModel model;
  Walker walker(model);
  for (auto [name, process] :
       {std::pair{"modMain", "plugin.modMain"}, std::pair{"modOutput", "plugin.modOutput"}}) {
    CObject* def = audio->findChild(CString(name));
    if (!def)
      model.faults.push_back(std::string("no definition ") + name);
    else
      walker.walk(def, process);
  }
  return model;
}

void collectTypeIds(CObject* o, std::set<std::string>& out) {
  out.insert(tagOf(o));
  for (CObject* c : o->getChildren()) collectTypeIds(c, out);
}

}  // namespace zuntest
