#pragma once

// The effect's stored preferences changed for one run, the user's own left as they are: a
// throw-away folder that the effect's app-data stores take for theirs (the portable
// "Tembrik Settings" folder beside the bundle path the component is given in
// ZUN_BUNDLE_PATH) holds the items set here over a copy of the effect's own portable folder
// where it has one. The copy reads through every link in that folder (the folder itself may
// be one) and holds only files and folders of its own, so nothing the run writes reaches
// the user's folders through a link; a link that leads nowhere, back to a folder it is in,
// into the kernel's own files (/proc, /sys) or to something neither a file nor a folder,
// an entry it cannot read, or a copy far deeper or larger than settings take
// (CSettingsCopy), refuses the run, nothing written. Every other item the stores read from the user's folder as always, and
// whatever they write lands in the throw-away folder, which
// goes at the end of the run, or with the process when an interrupt ends it (once
// hostRemovePartsOnInterrupt has run). The component reads its bundle path once per process, when
// it starts, so the folder must be made before the component is loaded.

#include <string>

#include "CAtomicFile.h"
#include "CError.h"

namespace zun {

class CPreferenceOverlay {
public:
  CPreferenceOverlay() = default;
  ~CPreferenceOverlay();
  CPreferenceOverlay(const CPreferenceOverlay&) = delete;
  CPreferenceOverlay& operator=(const CPreferenceOverlay&) = delete;

  // Makes the folder and gives the component (the library at componentPath) its path.
  // Refused when the component is loaded in this process already (it would not look).
  CError* open(const std::string& componentPath);
  // Stores a text item in the product's store of the folder.
  CError* setLocal(const std::string& name, const std::string& value);

private:
  std::string m_root;       // the throw-away folder; empty until open
  std::string m_oldBundle;  // ZUN_BUNDLE_PATH as it was
  bool m_hadBundle = false;
  // Given up only after the folder has gone (members go after the destructor's body).
  CInterruptRemoval m_removal;
};

}  // namespace zun
