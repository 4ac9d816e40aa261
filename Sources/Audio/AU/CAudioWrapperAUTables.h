#pragma once

// The fixed tables of the plug-in's AudioUnit: the channel configurations it offers and
// the names it gives the host's input channels.

#include <cstdint>

#include "AudioUnitTypes.h"
#include "CArray.h"
#include "CStringList.h"

namespace zun {

// {1,1}; {1,2} unless input and output are symmetric; then {k,k} for k = 2 to the
// internal channel count.
void buildAUChannelTable(int32_t internalChannels, bool symmetricIo, CArray<AUChannelInfo>& out);

// The short name of a channel label ("L", "Lfe", "B-W", ...), null for unknown labels.
const char* channelLabelName(AudioChannelLabel label);

// One name per channel of the layout: by label for a layout of descriptions ("IN" and the
// 1-based position for unknown labels), by position for a tagged one (L, R, IN3, ...);
// at most limit names.
void channelNamesOfLayout(const AudioChannelLayout& layout, int32_t limit, CStringList& out);

}  // namespace zun
