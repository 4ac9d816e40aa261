#include "NSPanel.h"

#include "CFStringText.h"

NSPanelStandInAnswer (*NSSavePanel::s_backend)(const NSPanelStandInRequest&) = nullptr;
bool NSSavePanel::s_made = true;

std::vector<NSPanelStandInRequest>& NSSavePanel::standInRequests() {
  static std::vector<NSPanelStandInRequest> requests;
  return requests;
}

NSSavePanel* NSSavePanel::savePanel() {
  return s_made ? new NSSavePanel() : nullptr;
}

NSOpenPanel* NSOpenPanel::openPanel() {
  return s_made ? new NSOpenPanel() : nullptr;
}

NSSavePanel::~NSSavePanel() {
  for (CFStringRef p : m_paths) CFRelease(p);
}

void NSSavePanel::setNameFieldStringValue(CFStringRef name) {
  m_request.name = cfStringToUtf8(name);
}

NSModalResponse NSSavePanel::runModal() {
  for (CFStringRef p : m_paths) CFRelease(p);
  m_paths.clear();
  standInRequests().push_back(m_request);
  if (!s_backend) return NSModalResponseCancel;
  const NSPanelStandInAnswer answer = s_backend(m_request);
  if (!answer.ok) return NSModalResponseCancel;
  for (const std::string& p : answer.paths)
    m_paths.push_back(CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(p.data()),
                                              CFIndex(p.size()), kCFStringEncodingUTF8, false));
  return NSModalResponseOK;
}
