#pragma once

// One switch for every suite that keeps reference pictures (and the artwork's fuzz seeds):
// with ZUN_WRITE_REFERENCES set in the environment (to anything), each suite writes what it
// painted over its reference files in the source tree instead of comparing. Look at every
// picture before committing.

namespace zun::test {

inline constexpr const char* kWriteReferencesVariable = "ZUN_WRITE_REFERENCES";

// True when this run rewrites the reference pictures.
bool rewritingReferences();

}  // namespace zun::test
