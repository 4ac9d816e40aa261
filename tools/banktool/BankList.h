#pragma once

// The bank tool's reader: a text list of presets turned into a bank, with every
// storable or persistent parameter of the description at its default unless listed.
//
//   # comment
//   bank = <bank name>
//   [<preset name>]
//   <parameter name> = <value> [<value> ...]
//   <parameter name>@<group> = <value> [<value> ...]
//
// Parameter names are relative to the definitions root; values are plain values in the
// units of the parameter's limits (read by its converter), or the text of a text
// parameter.

#include "CAudioPreset.h"
#include "CError.h"
#include "CObject.h"
#include "CString.h"

namespace zun {

// definitions: the object holding the definitions (for example "shared::audio");
// registryId prefixes each preset's name; listName names the list in errors.
CError* buildBankFromList(CObject* definitions, const CString& registryId,
                          const CByteBuffer& listText, const CString& listName,
                          CAudioPresetBank& out);

}  // namespace zun
