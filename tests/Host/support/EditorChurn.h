#pragma once

// A long run against one instance: the calling thread renders, one thread makes random
// structural changes (algorithm and oversampling), and editor threads attach over the
// unit's custom properties, listen to real and invented parameter names, poll their
// updates and detach, again and again. Shared by the threaded host test and the host
// benchmark, which measures the heap around it.

#include <string>
#include <vector>

#include "CHostUnit.h"

namespace hosttest {

struct EditorChurn {
  long structuralChanges = 0;
  long attached = 0;
  long listens = 0;   // listens of real names, all answered
  long refused = 0;   // listens of invented names, each refused
  long failures = 0;  // property calls that failed where they should not
  bool transport = false;  // the unit carries the editors' transport
};

// editors threads of rounds attach-listen-detach rounds each; blocks blocks rendered.
// With crash, each thread's first editor leaves without releasing its id, as a crashed
// editor does.
EditorChurn runEditorChurn(zun::CHostUnit& unit, int editors, int rounds, int blocks,
                           unsigned seed, bool crash);

// An editor attaches, listens to the parameter name, sets its value (one element, outside
// any undo set) and detaches: what an editor does for a parameter the host does not see.
// The status of the first call that failed, noErr when all went through.
OSStatus editorSetValue(zun::CHostUnit& unit, const std::string& name, double value);
// The same for the elements of one group from the first (a routing row, one group's solo).
OSStatus editorSetValues(zun::CHostUnit& unit, const std::string& name,
                         const std::vector<double>& values, uint32_t group);

}  // namespace hosttest
