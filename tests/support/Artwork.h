#pragma once

// The editor's fonts and image sets by name, loaded from the embedded resources.

#include <string>
#include <vector>

#include "CDataSet.h"

namespace zuntest {

// Short names, as the build lists them.
const std::vector<std::string>& fontNames();
const std::vector<std::string>& imageSetNames();
// Resource names, spelled as the editor asks for them.
std::string fontResource(const std::string& name);
std::string imageSetResource(const std::string& name);
// Every font and image-set resource name.
std::vector<std::string> artworkNames();

// Reads the embedded resource name into set (indexing the product's table first); false
// when it is not embedded or does not read.
bool loadResource(zun::CDataSet& set, const std::string& name);

}  // namespace zuntest
