#include "CAudioWrapperAUTables.h"

namespace zun {

namespace {

struct CLabelName {
  AudioChannelLabel label;
  const char* name;
};

constexpr CLabelName kLabelNames[] = {
    {1, "L"},      {2, "R"},     {3, "C"},     {4, "Lfe"},    {5, "Ls"},     {6, "Rs"},
    {7, "Lc"},     {8, "Rc"},    {9, "S"},     {10, "Sl"},    {11, "Sr"},    {12, "Tcs"},
    {13, "Vhl"},   {14, "Vhc"},  {15, "Vhr"},  {16, "Tbl"},   {17, "Tbc"},   {18, "Tbr"},
    {33, "Rsl"},   {34, "Rsr"},  {35, "Lw"},   {36, "Rw"},    {37, "Lfe2"},  {38, "Lt"},
    {39, "Rt"},    {40, "HeIm"}, {41, "Nar"},  {42, "M"},     {43, "Dlg"},   {44, "CSD"},
    {45, "Hapt"},  {200, "B-W"}, {201, "B-X"}, {202, "B-Y"},  {203, "B-Z"},  {204, "Mid"},
    {205, "Side"}, {206, "X"},   {207, "Y"},   {301, "HD-L"}, {302, "HD-R"}, {304, "Clik"},
    {305, "ForL"},
};

CString numbered(int32_t n) {
  return CString("IN") + CString::fromInt(n);
}

}  // namespace

void buildAUChannelTable(int32_t internalChannels, bool symmetricIo, CArray<AUChannelInfo>& out) {
  out.clear();
  out.add(AUChannelInfo{1, 1});
  if (internalChannels <= 1) return;
  if (!symmetricIo) out.add(AUChannelInfo{1, 2});
  for (int32_t k = 2; k <= internalChannels; ++k) out.add(AUChannelInfo{SInt16(k), SInt16(k)});
}

const char* channelLabelName(AudioChannelLabel label) {
  for (const CLabelName& row : kLabelNames)
    if (row.label == label) return row.name;
  return nullptr;
}

void channelNamesOfLayout(const AudioChannelLayout& layout, int32_t limit, CStringList& out) {
  const UInt32 most = limit < 0 ? 0 : UInt32(limit);
  if (layout.mChannelLayoutTag == kAudioChannelLayoutTag_UseChannelDescriptions) {
    for (UInt32 i = 0; i < layout.mNumberChannelDescriptions && i < most; ++i) {
      const char* name = channelLabelName(layout.mChannelDescriptions[i].mChannelLabel);
      out.add(name ? CString(name) : numbered(int32_t(i) + 1));
    }
    return;
  }
  UInt32 channels = AUChannelLayoutNumberChannels(layout);
  if (channels > most) channels = most;
  if (channels >= 1) out.add(CString("L"));
  if (channels >= 2) out.add(CString("R"));
  for (UInt32 c = 3; c <= channels; ++c) out.add(numbered(int32_t(c)));
}

}  // namespace zun
