#pragma once

// The editor's current channel group, as UI parameters and value lists ask for it. Only
// what they use is declared here: the index and the event "group-change" {"index"} that
// announces a new one. The selector's own type, with its group parameter and its list of
// active groups, derives its behaviour from this.

#include <cstdint>

#include "CObject.h"
#include "CUIParamUpdateHandler.h"

namespace zun {

class CParamGroupSelector : public CObject, public CUIParamUpdateHandler {
public:
  // The effective group index (from 0); this base selects group 0.
  virtual int32_t getGroupIndex() { return 0; }
  // Sends "group-change" with {"index": index} to the subscribers.
  CError* sendGroupChange(int32_t index);
};

}  // namespace zun
