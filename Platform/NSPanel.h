#pragma once

// Stand-in for the AppKit open and save panels. runModal asks a scripted backend (set by
// tests) what the user chose; no other program runs and nothing is shown. Without a
// backend every panel is cancelled. Paths travel as platform strings (UTF-16), as the
// system hands them.

#include <cstdint>
#include <string>
#include <vector>

#include "AppKit.h"
#include "CFString.h"

typedef int64_t NSModalResponse;
enum : NSModalResponse { NSModalResponseCancel = 0, NSModalResponseOK = 1 };

// What a panel asked for, and what the scripted user answers.
struct NSPanelStandInRequest {
  int mode;                        // 0 open, 1 save, 2 directory
  std::vector<std::string> types;  // allowed file types (UTF-8)
  bool allowsOtherTypes;
  bool multiple;
  bool extensionHidden;
  std::string name;  // the name field (UTF-8)
};
struct NSPanelStandInAnswer {
  bool ok;
  std::vector<std::string> paths;  // UTF-8
};

class NSSavePanel : public NSObject {
public:
  // A new panel the caller owns (released with objc_release); null when the backend says
  // the system made none.
  static NSSavePanel* savePanel();
  ~NSSavePanel() override;
  void setExtensionHidden(BOOL flag) { m_request.extensionHidden = flag; }
  // Copies the types (UTF-8).
  void setAllowedFileTypes(const std::vector<std::string>& types) { m_request.types = types; }
  void setAllowsOtherFileTypes(BOOL flag) { m_request.allowsOtherTypes = flag; }
  void setNameFieldStringValue(CFStringRef name);
  NSModalResponse runModal();
  // The chosen path (not owned), null before an accepted run.
  CFStringRef URL() const { return m_paths.empty() ? nullptr : m_paths[0]; }

  // Stand-in only: the backend; returning false for `made` makes the panel calls return null.
  static NSPanelStandInAnswer (*s_backend)(const NSPanelStandInRequest& request);
  static bool s_made;
  // Every request that reached runModal, in order.
  static std::vector<NSPanelStandInRequest>& standInRequests();

protected:
  NSSavePanel() { m_request = NSPanelStandInRequest{1, {}, true, false, false, {}}; }
  NSPanelStandInRequest m_request;
  std::vector<CFStringRef> m_paths;
};

class NSOpenPanel : public NSSavePanel {
public:
  static NSOpenPanel* openPanel();
  void setCanChooseDirectories(BOOL flag) {
    m_dirs = flag;
    update();
  }
  void setCanChooseFiles(BOOL flag) {
    m_files = flag;
    update();
  }
  void setAllowsMultipleSelection(BOOL flag) { m_request.multiple = flag; }
  // The chosen paths (not owned).
  const std::vector<CFStringRef>& URLs() const { return m_paths; }

private:
  NSOpenPanel() { m_request.mode = 0; }
  void update() { m_request.mode = (m_dirs && !m_files) ? 2 : 0; }
  bool m_dirs = false;
  bool m_files = true;
};
