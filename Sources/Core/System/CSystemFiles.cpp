// CSystem: paths, folders and files.

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "CFURL.h"
#include "CSystem.h"
#include "NSFileManager.h"

namespace zun {

namespace {

const char* const kSourcePath = "Sources/Core/CSystem";

bool isSeparator(uint32_t c) {
  return c == '/' || c == '\\';
}

const char* cPath(const CByteBuffer& path) {
  return reinterpret_cast<const char*>(path.data());
}

// The Preferences folder under the library folder of a domain, or empty.
CString prefsFolder(NSSearchPathDomainMask domain) {
  CString out;
  CFURLRef url = NSFileManagerURLForDirectory(NSLibraryDirectory, domain, nullptr, false, nullptr);
  if (!url) return out;
  uint8_t buffer[1025];
  if (CFURLGetFileSystemRepresentation(url, true, buffer, 1024)) {
    int32_t n = 0;
    while (buffer[n]) ++n;
    out.setUTF8(buffer, n);
    out.append(CString("/Preferences/"));
  }
  CFRelease(url);
  return out;
}

}  // namespace

CByteBuffer CSystem::toSystemPath(const CString& path) {
  CByteBuffer out = path.toUTF8();
  // A '\\' byte never occurs inside a multi-byte UTF-8 sequence.
  for (uint32_t i = 0; i < out.size(); ++i)
    if (out.data()[i] == '\\') out.data()[i] = '/';
  return out;
}

bool CSystem::folderExists(const CString& path) {
  if (path.isEmpty()) return true;
  const CByteBuffer sys = toSystemPath(path);
  DIR* dir = opendir(cPath(sys));
  if (!dir) return false;
  closedir(dir);
  return true;
}

bool CSystem::createFolders(const CString& path) {
  if (path.isEmpty()) return false;
  CString built;
  const int32_t length = path.length();
  int32_t pos = 0;
  while (pos < length) {
    int32_t end = pos;
    while (end < length && !isSeparator(path.at(end))) ++end;
    if (end == pos) {
      built.appendChar('/');
      pos = pos + 1;
      continue;
    }
    built.append(path.substring(pos, end - pos));
    const bool drive = built.at(built.length() - 1) == ':';
    if (drive) built.appendChar('/');
    if (!folderExists(built)) {
      const CByteBuffer sys = toSystemPath(built);
      if (mkdir(cPath(sys), 0755) != 0) return false;
    }
    if (!drive) built.appendChar('/');
    pos = end + 1;
  }
  return true;
}

CString CSystem::getUserPrefsFolder() {
  return prefsFolder(NSUserDomainMask);
}

CString CSystem::getLocalPrefsFolder() {
  return prefsFolder(NSLocalDomainMask);
}

CString CSystem::getFileExt(const CString& name) {
  // Only the last path component counts: "dir.old/file" has no extension.
  for (int32_t i = name.length() - 1; i >= 0; --i) {
    const uint32_t c = name.at(i);
    if (isSeparator(c)) break;
    if (c == '.') return name.substring(i + 1, -1).toLower();
  }
  return CString();
}

CError* CSystem::collectFiles(const CString& folder, bool recursive, bool addFolders,
                              CMap<CString, CFileEntry>& out, const CStringList& includeMasks,
                              const CStringList& excludeMasks) {
  CString dir = folder.isEmpty() ? CString("./") : folder;
  if (!isSeparator(dir.at(dir.length() - 1))) dir.appendChar('/');
  const CByteBuffer sys = toSystemPath(dir);
  DIR* handle = opendir(cPath(sys));
  if (!handle) {
    return CError::make(nullptr, kSourcePath, 817, CString::empty(),
                        "@zunstr_CSystem_collectFiles_FolderError Folder '%1' cannot be opened",
                        dir);
  }
  CError* err = nullptr;
  while (dirent* entry = readdir(handle)) {
    CString name;
    name.setUTF8(entry->d_name);
    if (name.isEmpty() || name.at(0) == '.') continue;
    unsigned type = entry->d_type;
    if (type == DT_UNKNOWN) {
      // Some file systems do not fill in the type; ask for it.
      const CByteBuffer full = toSystemPath(dir + name);
      struct stat info;
      if (lstat(cPath(full), &info) == 0) {
        if (S_ISREG(info.st_mode))
          type = DT_REG;
        else if (S_ISDIR(info.st_mode))
          type = DT_DIR;
      }
    }
    if (type & DT_REG) {
      if (matchFileMasks(name, includeMasks, excludeMasks))
        out.findOrInsert(dir + name)->value.name = name;
    } else if ((type & DT_DIR) && recursive) {
      const CString full = dir + name;
      if (addFolders) {
        CFileEntry& e = out.findOrInsert(full)->value;
        e.name = name;
        e.isFolder = 1;
      }
      err = collectFiles(full + "/", recursive, addFolders, out, includeMasks, excludeMasks);
      if (err) {
        err = CError::make(err, kSourcePath, 875, CString::empty(), CString::empty());
        break;
      }
    }
  }
  closedir(handle);
  return err;
}

bool CSystem::matchFileMasks(const CString& name, const CStringList& includeMasks,
                             const CStringList& excludeMasks) {
  const CString lower = name.toLower();
  auto matches = [&lower](const CString& mask) {
    return mask.isWide() ? lower.matchMask(mask.wideData()) : lower.matchMask(mask.narrowData());
  };
  for (int32_t i = 0; i < excludeMasks.count(); ++i)
    if (matches(excludeMasks.at(i))) return false;
  if (includeMasks.isEmpty()) return true;
  for (int32_t i = 0; i < includeMasks.count(); ++i)
    if (matches(includeMasks.at(i))) return true;
  return false;
}

CString CSystem::getCurrentFolder() {
  char buffer[1025];
  CString out;
  if (!getcwd(buffer, sizeof buffer)) return out;
  out.setUTF8(buffer);
  if (!out.isEmpty() && out.at(out.length() - 1) != '/') out.appendChar('/');
  return out;
}

CString CSystem::normalizePath(const CString& path) {
  if (path.isEmpty()) return CString();
  CString p = isSeparator(path.at(0)) ? path : getCurrentFolder() + path;
  p.replaceAll("\\", "/");
  const CString dot("/./");
  for (int32_t i; (i = p.find(dot, 0)) >= 0;) p.replace(i + 1, 2, "");
  const CString dotDot("/../");
  for (int32_t i; (i = p.find(dotDot, 0)) >= 0;) {
    int32_t j = i - 1;
    while (j >= 0 && p.at(j) != '/') --j;
    // At the very start there is no component to drop: the "/.." goes and the text
    // shrinks, so the loop always ends.
    if (j < 0)
      p.replace(i, 3, "");
    else
      p.replace(j + 1, i + 4 - (j + 1), "");
  }
  return p;
}

void CSystem::cleanFolderPath(CString& path, bool trailingSlash) {
  CString out;
  bool separatorWritten = false;
  bool lastWasSeparator = false;
  int32_t colon = -1;
  for (int32_t i = 0; i < path.length(); ++i) {
    const uint32_t c = path.at(i);
    if (isSeparator(c)) {
      if (!lastWasSeparator) out.appendChar('/');
      separatorWritten = true;
      lastWasSeparator = true;
      continue;
    }
    lastWasSeparator = false;
    if (c == ' ' && !separatorWritten) continue;
    if (c == ':') colon = out.length();
    if (c < 256) {
      out.appendChar(static_cast<char>(c));
    } else {
      const uint32_t unit[2] = {c, 0};
      out.append(CString(unit));
    }
  }
  if (out.isEmpty()) out = CString("/");
  if (colon >= 0) {
    if (colon == out.length() - 1)
      out.appendChar('/');
    else if (out.at(colon + 1) != '/')
      out.replace(colon + 1, 0, "/");
  } else if (out.at(0) != '/') {
    out.replace(0, 0, "/");
  }
  if (trailingSlash && out.at(out.length() - 1) != '/') out.appendChar('/');
  path = out;
}

bool CSystem::fileExists(const CString& path) {
  if (path.isEmpty()) return true;
  const CByteBuffer sys = toSystemPath(path);
  return access(cPath(sys), F_OK) == 0;
}

bool CSystem::getFileTime(const CString& path, int64_t& seconds) {
  const CByteBuffer sys = toSystemPath(path);
  struct stat info;
  if (stat(cPath(sys), &info) != 0) return false;
  seconds = static_cast<int64_t>(info.st_mtime);
  return true;
}

bool CSystem::isOlder(const CString& a, const CString& b) {
  int64_t ta = 0, tb = 0;
  if (!getFileTime(a, ta) || !getFileTime(b, tb)) return true;
  return ta < tb;
}

bool CSystem::removeFile(const CString& path) {
  const CByteBuffer sys = toSystemPath(path);
  return std::remove(cPath(sys)) == 0;
}

bool CSystem::removeFolder(const CString& path) {
  return removeFile(path);
}

bool CSystem::renameFile(const CString& from, const CString& to) {
  const CByteBuffer a = toSystemPath(from);
  const CByteBuffer b = toSystemPath(to);
  return std::rename(cPath(a), cPath(b)) == 0;
}

}  // namespace zun
