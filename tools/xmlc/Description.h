// The description compiler's work on a document in memory: parse, expand the fragments,
// compile. The tool reads and writes the files around it; the fuzz target calls it alone.
#pragma once

#include "XmlTree.h"

#include <string>

namespace xmlc {

// The compiled bytes of the XML text xml in out, or false with the line and the fault.
bool compileDescription(const std::string& xml, std::string& out, Failure& failure);

}  // namespace xmlc
