#pragma once

// The framework's one layer between the system and the platform for files, folders, the
// component's bundle, platform strings and fatal-error reports. Every operation is a
// static member; the only state is the two process-wide bundle paths.
//
// Paths are CString; '\\' and '/' are both accepted as separators and every path handed
// to the file system is UTF-8 with '/' separators.

#include <cstdint>

#include "CError.h"
#include "CMap.h"
#include "CString.h"
#include "CStringList.h"

typedef const struct CFBundleImpl* CFBundleRef;

namespace zun {

// One entry of a collected file list, keyed by its full path.
struct CFileEntry {
  CString name;          // own name, without the folder
  uint8_t isFolder = 0;  // 1 for a folder listed because folders were asked for
};

class CSystem {
public:
  // The component's bundle path (POSIX style) and the folder that holds it, with its
  // trailing '/'. Empty until init; read-only afterwards.
  static CString bundlePath;
  static CString bundleFolder;

  // Finds the component's bundle by its identifier (the build option "_bundle-id"; an
  // empty identifier means the option is absent) and fills the two paths. Runs once at
  // start-up before any other thread of the component exists.
  static void init(const CString& bundleId);
  // Empties the two paths (unload: the folder first).
  static void releasePaths();

  // --- Bundle and platform strings ----------------------------------------------------
  // Not owned by the caller; null when there is no such bundle.
  static CFBundleRef getBundle(const CString& identifier);
  // ASCII text comes back narrow; any other text wide, one code point per UTF-16 unit.
  static CString fromCFString(CFStringRef s);
  // The text decoded whole, for names the system hands over (chosen or dropped paths):
  // surrogate pairs joined into one code point, a lone surrogate as '?'.
  static CString fromCFStringJoined(CFStringRef s);

  // --- Paths and files -----------------------------------------------------------------
  // UTF-8 with each '\\' written as '/', followed by one 0 byte.
  static CByteBuffer toSystemPath(const CString& path);
  // The empty path counts as existing.
  static bool folderExists(const CString& path);
  // Creates every missing folder of the path, outermost first; false for the empty path
  // or at the first folder that cannot be made (those made before stay).
  static bool createFolders(const CString& path);
  // The user's Preferences folder with a trailing '/', or empty when unknown.
  static CString getUserPrefsFolder();
  // The machine-wide Preferences folder with a trailing '/', or empty when unknown.
  static CString getLocalPrefsFolder();
  // Lower-cased text after the last '.' of the last path component; empty without one.
  static CString getFileExt(const CString& name);
  // Adds the files (and, with addFolders, the folders) of folder, and with recursive of
  // its subfolders, to out keyed by full path. Hidden entries are skipped.
  static CError* collectFiles(const CString& folder, bool recursive, bool addFolders,
                              CMap<CString, CFileEntry>& out, const CStringList& includeMasks,
                              const CStringList& excludeMasks);
  // The lower-cased name matches no exclude mask, and some include mask (or the include
  // list is empty).
  static bool matchFileMasks(const CString& name, const CStringList& includeMasks,
                             const CStringList& excludeMasks);
  // The working folder with a trailing '/', or empty when it cannot be read.
  static CString getCurrentFolder();
  // An absolute form of path with '/' separators and no "/./" or "/../" parts; a relative
  // path is taken from the working folder.
  static CString normalizePath(const CString& path);
  // In place: blanks before the first separator dropped, runs of separators made one '/',
  // a root or drive made explicit, and with trailingSlash a final '/'.
  static void cleanFolderPath(CString& path, bool trailingSlash);
  // The empty path counts as existing.
  static bool fileExists(const CString& path);
  // Modification time in whole seconds; false (seconds untouched) when it cannot be read.
  static bool getFileTime(const CString& path, int64_t& seconds);
  // True when either time cannot be read or a was modified before b.
  static bool isOlder(const CString& a, const CString& b);
  static bool removeFile(const CString& path);
  // Only an empty folder is removed.
  static bool removeFolder(const CString& path);
  static bool renameFile(const CString& from, const CString& to);

  // --- Errors ----------------------------------------------------------------------------
  // Report of an error that ends an operation for good: logs every line and frees the
  // record. err is set to null. Null logs nothing. Any thread.
  static void showErrorBox(CError*& err);
  // Prints the record to standard output (unless its first line is empty) and frees it;
  // err is set to null.
  static void printError(CError*& err);
  // All lines of the record, each with a line feed, and frees it; err is set to null.
  static CString errorText(CError*& err);
  // Reads the 32 hex digits of a "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" text into out in
  // text order; false on a short text or a non-hex digit (bytes read so far stay).
  static bool parseUUID(const CString& text, uint8_t out[16]);
};

}  // namespace zun
