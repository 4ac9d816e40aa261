// The routing labels of "audio-routing-labels": the instance's channel model (internal
// channels in groups, inputs routed into them and summed, M/S pairs, side-chain sources,
// muted channels) as the texts of rulers, meters, group lists and the group selector.

#include <cmath>

#include "CAudioInterfaceClient.h"
#include "CListTexts.h"
#include "CDynListColorSwatch.h"
#include "CUIParam.h"
#include "CValueListAudio.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/UI/CValueListAudio";

// The inputs of one internal channel, in input order.
using CInputs = CArray<int32_t, 8>;

}  // namespace

CError* CValueListAudio::buildRoutingLabels(CStringList& entries) {
  const int32_t n = roleParam(kGrouping) ? roleParam(kGrouping)->getElementCount(-1) : 0;
  CUIParam* mute = activeParam(kChannelMute);
  CUIParam* msPairs = activeParam(kMsPairs);
  CUIParam* sidechain = activeParam(kSidechain);
  auto muted = [&](int32_t c) { return mute && mute->getValue(c, -1).v[0] >= 0.5; };

  // Input names.
  CStringList names;
  const int32_t inputs = client() ? int32_t(client()->inputChannelCount()) : 0;
  for (int32_t i = 0; i < inputs; ++i) names.add(roleText(kInNames, i, true));

  // Internal channel -> its inputs.
  CMap<int32_t, CInputs> routeMap;
  CUIParam* routing = roleParam(kInRouting);
  const int32_t routed = routing ? routing->getElementCount(-1) : 0;
  for (int32_t i = 0; i < routed && i < names.count(); ++i) {
    const int32_t r = roleInt(kInRouting, i);
    if (r > 0) routeMap.findOrInsert(r - 1)->value.add(i);
  }
  auto inputList = [&](int32_t c) {
    CString text;
    auto* node = routeMap.find(c);
    if (!node) return text;
    for (int32_t k = 0; k < node->value.count(); ++k) {
      if (k > 0) text.append(CString("+"));
      const int32_t i = node->value[k];
      text.append(i < names.count() ? names.at(i) : CString("?"));
    }
    return text;
  };

  // M/S roles: pair index for M, pair index + 1000 for S.
  CMap<int32_t, CInputs> pairs;
  if (msPairs)
    for (int32_t c = 0; c < msPairs->getElementCount(-1); ++c) {
      const int32_t p = roleInt(kMsPairs, c);
      if (p > 0 && routeMap.find(c)) pairs.findOrInsert(p - 1)->value.add(c);
    }
  CMap<int32_t, int32_t> msRole;
  struct CPair {
    int32_t m = 0, s = 0;
  };
  CMap<int32_t, CPair> pairChannels;
  for (auto& pair : pairs) {
    if (pair.value.count() != 2) continue;
    msRole.findOrInsert(pair.value[0])->value = pair.key;
    msRole.findOrInsert(pair.value[1])->value = pair.key + 1000;
    pairChannels.findOrInsert(pair.key)->value = CPair{pair.value[0], pair.value[1]};
  }

  // Side-chain sources.
  CMap<int32_t, int32_t> sideMap;
  if (sidechain)
    for (int32_t c = 0; c < sidechain->getElementCount(-1); ++c) {
      const int32_t s = roleInt(kSidechain, c);
      if (s >= 0 && s != c && routeMap.find(c)) sideMap.findOrInsert(c)->value = s;
    }

  const bool groupModes =
      m_routingLabelMode == kActiveGroups || m_routingLabelMode == kActiveGroupsWithChannels;
  auto shown = [&](int32_t g) { return m_routingLabelShowAllGroups || g == m_groupIndex; };

  if (m_routingLabelMode == kActiveGroupPerChannel) {
    for (int32_t c = 0; c < n; ++c) {
      const int32_t g = roleInt(kGrouping, c);
      const bool on = !muted(c) && shown(g) && routeMap.find(c);
      entries.add(CString::fromInt(on ? g : -1));
    }
    return nullptr;
  }

  CMap<int32_t, int32_t> seenGroups;
  for (int32_t c = 0; c < n; ++c) {
    if (muted(c)) continue;
    const int32_t g = roleInt(kGrouping, c);
    if (groupModes)
      seenGroups.findOrInsert(g);
    else if (!shown(g))
      continue;
    CString label;
    bool summed = false;
    if (auto* role = msRole.find(c)) {
      const int32_t pair = role->value % 1000;
      const CPair& members = pairChannels.find(pair)->value;
      label = CString(role->value >= 1000 ? "s(" : "m(") + inputList(members.m) + " & " +
              inputList(members.s) + ")";
    } else if (auto* node = routeMap.find(c)) {
      label = inputList(c);
      summed = node->value.count() > 1;
    }
    if (m_routingLabelMode == kActiveChannelNames || m_routingLabelMode == kActiveInChannelLabels) {
      if (auto* node = routeMap.find(c)) {
        const int32_t first = node->value[0];
        CString text = first < names.count() ? names.at(first) : CString("?");
        if (m_routingLabelMode == kActiveInChannelLabels) text = text + ";" + channelText(c);
        entries.add(text);
      }
      continue;
    }
    if (label.isEmpty()) continue;
    switch (m_routingLabelMode) {
      case kActiveGroupsWithChannels:
        ++seenGroups.findOrInsert(g)->value;
        break;
      case kActiveChannels:
        entries.add(channelText(c));
        break;
      case kFull: {
        if (summed) label = CString("(") + label + ")";
        if (auto* side = sideMap.find(c))
          if (routeMap.find(side->value)) label = label + ":sc(" + inputList(side->value) + ")";
        entries.add(label + "[SUP]" + channelText(c) + "[/SUP]");
        break;
      }
      default:
        break;
    }
  }
  if (!groupModes) return nullptr;

  const bool disableCurrent = getAttrBool("routing-label-disable-current");
  if (disableCurrent && !m_groupSelector.resolve()) initGroupSelector();
  CStringList colors;
  if (activeParam(kGroupColor)) {
    CDynListColorSwatch* swatch = nullptr;
    if (CError* e = findObjectByAttr(&swatch, CString("group-color-swatch"), true))
      return ZUN_LOCATION(kPath, e, getFullName());
    swatch->clearItems(0);
    swatch->getItems(0, colors);
  }
  for (auto& group : seenGroups) {
    const int32_t g = group.key;
    if (m_routingLabelMode == kActiveGroupsWithChannels && group.value == 0) continue;
    CString text = roleText(kGroupNames, g, true);
    if (colors.count() > 0) {
      CUIParam* color = roleParam(kGroupColor);
      const int32_t k = color ? CUIParam::roundIndex(color->getValue(0, g).v[0]) : -1;
      if (k >= 0 && k < colors.count()) text = colors.at(k) + " " + text;
    }
    text = text + ";" + CString::fromInt(g + 1);
    if (disableCurrent && g == m_groupIndex) text = CListTexts::unavailable() + text;
    entries.add(text);
  }
  return nullptr;
}

}  // namespace zun
