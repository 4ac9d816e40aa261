#pragma once

// The bank tool's reader: a text list of presets turned into a bank, with every
// storable or persistent parameter of the description at its default unless listed.
//
//   # comment
//   bank = <bank name>
//   [<preset name>]           (or [<registry id>:<preset name>])
//   <parameter name> = <value> [<value> ...]
//   <parameter name>@<group> = <value> [<value> ...]
//
// Parameter names are relative to the definitions root; values are plain values in the
// units of the parameter's limits (read by its converter), the text of a text parameter,
// or the bytes of a raw parameter as hexadecimal digit pairs ("01 00 00 00"). A line is the
// whole of its group (the elements it leaves out read as the parameter's defaults), so a line
// of a per-element number that gives fewer elements than the parameter's defaults hold, or
// than another line of the list gives it, is refused.

#include <string>
#include <vector>

#include "CAudioPreset.h"
#include "CError.h"
#include "CObject.h"
#include "CString.h"

namespace zun {

// definitions: the object holding the definitions (for example "shared::audio");
// registryId prefixes each preset's name that does not carry its own "<id>:"; listName
// names the list in errors. With includeGlobals the global parameters are stored too (for
// a registry that stores its global members). The parameters below each excluded relative
// name belong to another registry and are neither stored nor accepted.
CError* buildBankFromList(CObject* definitions, const CString& registryId,
                          const CByteBuffer& listText, const CString& listName,
                          CAudioPresetBank& out, bool includeGlobals = false,
                          const std::vector<std::string>& excluded = {});

}  // namespace zun
