#pragma once

// The product's shared-data description as the tests see it: loaded from the embedded
// resources, and a model of the parameter names an instance's graph would use.

#include <map>
#include <set>
#include <string>
#include <vector>

#include "../../Core/System/support/SystemTestSupport.h"
#include "CObject.h"

namespace zuntest {

// The shared object loaded from the embedded "SharedData.xml" with the system's types,
// once per process; error receives the load's error text ("" on success).
zun::CObject* sharedData(std::string* error);

// An attribute's text ("" when absent).
std::string attr(zun::CObject* o, const char* name);

// A parameter name resolved against a process name: "/" absolute, each "^" one level up,
// anything else appended after a ".".
std::string resolveParamName(const std::string& name, const std::string& process);

// What an instance's graph would name: the run-time full name of every parameter
// definition, the remaps every process registers, every parameter a process binds and
// the structural faults met on the way (a dangling path, a link to no child, ...).
struct GraphModel {
  struct Use {
    std::string name;   // full name before remapping
    std::string where;  // the definition object that names it
  };
  std::map<std::string, zun::CObject*> defs;
  std::map<std::string, std::string> remaps;
  std::vector<Use> uses;
  std::vector<std::string> faults;

  // The name after every remap; "" when the chain loops.
  std::string follow(const std::string& name) const;
};

// Walks "modMain" as "plugin.modMain" and "modOutput" as "plugin.modOutput".
GraphModel buildGraphModel(zun::CObject* audio);

// Every type id used below o (o included).
void collectTypeIds(zun::CObject* o, std::set<std::string>& out);

}  // namespace zuntest
