#pragma once

// Object trees built by hand in tests: one way to add a child, set its attributes and
// initialise it as the loader does, reporting what failed by the child's name.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "CError.h"
#include "CObject.h"

namespace zun::test {

// Attribute name and text pairs, set in order.
using CTreeAttrs = std::vector<std::pair<std::string, std::string>>;

// Any list of name and text pairs (C strings or std::string) as attribute pairs.
template <typename Pairs>
CTreeAttrs attrPairs(const Pairs& pairs) {
  return CTreeAttrs(pairs.begin(), pairs.end());
}

// How a child is made; the default is the loader's order, stopping at the first error.
struct CChildWay {
  // Initialised after its attributes are set (false: only added, for the caller to finish).
  bool initialise = true;
  // Attributes are applied at once (their setters run), as a later change would.
  bool applyNow = false;
  // An empty text leaves the attribute unset.
  bool skipEmpty = false;
  // A refused attribute is dropped without an error (the steps still report theirs).
  bool ignoreRefusedAttrs = false;
  // A refused attribute or a failing step does not stop the others (the first error counts),
  // as far as the child could be added.
  bool carryOn = false;
  // The object's phase once made (0 leaves it); 4 marks it fully made, as the loader does.
  uint32_t phase = 0;
  // The phase is set only when every step succeeded.
  bool phaseOnSuccess = true;
  // Runs once the child is added, before its attributes are set (to watch it).
  std::function<void(CObject*)> afterAdd;
  // Runs after init and initAttrs, before the children are initialised.
  std::function<void(CObject*)> beforeChilds;
  // Then adds children whose error stops the child there and counts as its own.
  std::function<CError*(CObject*)> makeChildren;
};

// The way most editor rigs make children: stopping at the first error, marked made.
inline CChildWay madeWay() {
  CChildWay way;
  way.phase = 4;
  return way;
}

// Attributes applied at once (their setters run), as the audio side's objects take them.
inline CChildWay applyNowWay() {
  CChildWay way;
  way.applyNow = true;
  return way;
}

// Every step runs whatever failed before it (refused attributes dropped); the first
// error of the steps counts.
inline CChildWay lenientWay() {
  CChildWay way;
  way.ignoreRefusedAttrs = true;
  way.carryOn = true;
  return way;
}

// Only added: no attributes applied, nothing initialised.
inline CChildWay addedOnly() {
  CChildWay way;
  way.initialise = false;
  return way;
}

// Adds a child of type named name under parent, sets attrs and initialises it; the child
// (null when it could not be added) in out, the first error as the result.
CError* buildChild(CObject*& out, CObject* parent, const char* type, const char* name,
                   const CTreeAttrs& attrs = {}, const CChildWay& way = {});

// The same; the first error's message goes to *error, or, without error, becomes a test
// failure naming the child. The child, or null when it could not be added.
CObject* makeChildWith(CObject* parent, const char* type, const char* name, const CTreeAttrs& attrs,
                       std::string* error, const CChildWay& way);

// A child's error handed to *failure when given (the caller owns it), else a test failure
// naming the child.
void keepOrFail(CError* e, CError** failure, const char* name);

// makeChild for any list of name and text pairs (a braced list is taken as CTreeAttrs).
template <typename Pairs = CTreeAttrs>
CObject* makeChild(CObject* parent, const char* type, const char* name, const Pairs& attrs = {},
                   std::string* error = nullptr, const CChildWay& way = {}) {
  return makeChildWith(parent, type, name, attrPairs(attrs), error, way);
}

}  // namespace zun::test
