#include "CReplacingFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#ifdef __linux__
#include <sys/mman.h>
#include <sys/xattr.h>
#endif
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zun {

namespace {

constexpr char kPartSuffix[] = ".part";
constexpr int kRandomChars = 6;
// Links followed before the path counts as a loop, as the system counts them.
constexpr int kMaxLinks = 40;
// The folder is held only to name files in it: no permission to list it is needed.
#ifdef O_PATH
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

void setBytes(CByteBuffer& out, const char* bytes, size_t count) {
  out.resize(static_cast<uint32_t>(count + 1));
  if (count) std::memcpy(out.data(), bytes, count);
  out.data()[count] = 0;
}

const char* text(const CByteBuffer& b) {
  return b.size() ? reinterpret_cast<const char*>(b.data()) : "";
}

size_t length(const CByteBuffer& b) {
  return b.size() ? b.size() - 1 : 0;
}

// Index just past the last '/', 0 when there is none.
size_t folderLength(const char* path, size_t n) {
  while (n > 0 && path[n - 1] != '/') --n;
  return n;
}

// Six letters or digits that differ between calls, processes and moments.
void randomLetters(char* out) {
  static std::atomic<uint64_t> counter{0};
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  uint64_t x = (uint64_t(now.tv_nsec) << 20) ^ uint64_t(now.tv_sec) ^ (uint64_t(getpid()) << 40) ^
               (counter.fetch_add(1) * 0x9E3779B97F4A7C15ull);
  static const char kAlphabet[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (int i = 0; i < kRandomChars; ++i) {
    x ^= x >> 33;
    x *= 0xFF51AFD7ED558CCDull;
    x ^= x >> 29;
    out[i] = kAlphabet[x % 62];
  }
}

// The process's umask, read without setting it: setting it, even for a moment, would
// change what other threads create meanwhile.
mode_t processUmask() {
#ifdef __linux__
  const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    char status[1024];
    const ssize_t n = ::read(fd, status, sizeof status - 1);
    ::close(fd);
    status[n > 0 ? n : 0] = 0;
    if (const char* line = std::strstr(status, "\nUmask:"))
      return mode_t(std::strtoul(line + 7, nullptr, 8)) & 0777;
  }
#endif
  // Without it, the most private mask for a moment: what another thread creates meanwhile
  // gets fewer permissions, never more.
  const mode_t mask = ::umask(077);
  ::umask(mask);
  return mask;
}

#ifdef __linux__
// Whether an attribute that cannot be set may be left behind: those only a privileged
// writer sets (security labels, capabilities, trusted data), as the owner is.
bool privilegedAttribute(const char* name, int error) {
  const bool privileged = std::strncmp(name, "security.", 9) == 0 || std::strncmp(name, "trusted.", 8) == 0;
  return privileged && (error == EPERM || error == EACCES || error == ENOTSUP);
}

// The names or the value of one attribute of the file at path, into out (resized to what
// was read); 0 or the system's error number. Sized by a first call and read again when
// the file changed between the two.
int readAttribute(const char* path, const char* name, CByteBuffer& out) {
  for (int attempt = 0; attempt < 4; ++attempt) {
    const ssize_t size = name ? ::getxattr(path, name, nullptr, 0) : ::listxattr(path, nullptr, 0);
    if (size < 0) return errno;
    out.resize(static_cast<uint32_t>(size));
    if (size == 0) return 0;
    const ssize_t n = name ? ::getxattr(path, name, out.data(), size_t(size))
                           : ::listxattr(path, reinterpret_cast<char*>(out.data()), size_t(size));
    if (n >= 0) {
      // Shrunk keeping the bytes read (resize would not keep them).
      out.setCapacity(static_cast<uint32_t>(n));
      return 0;
    }
    if (errno != ERANGE) return errno;
  }
  return ERANGE;
}

constexpr char kAccessList[] = "system.posix_acl_access";
constexpr char kDefaultList[] = "system.posix_acl_default";

// A file or folder held by descriptor, by its /proc name: no path to it can change
// meanwhile; by its path where /proc is not there.
const char* heldPath(int fd, const char* path, char (&proc)[64]) {
  std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
  return ::access(proc, F_OK) == 0 ? proc : path;
}

// Gives the file at fd the extended attributes of name in folder: its access control list
// ("system.posix_acl_access") among them, so named users and groups keep their access and
// the group its own (the mode's group bits are the list's mask). A list the file at fd
// took from its folder's default goes when the replaced file has none, so the file keeps
// exactly the access it had. 0 or the system's error number; a file system without
// attributes has none to give.
int copyAttributes(int folder, const char* name, const char* targetPath, int fd) {
  const int source = ::openat(folder, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
  // A file removed while its replacement was written has none left to give.
  if (source < 0 && errno != ENOENT) return errno;
  char proc[64];
  const char* path = source >= 0 ? heldPath(source, targetPath, proc) : nullptr;
  CByteBuffer names, value;
  bool hadList = false;
  int error = path ? readAttribute(path, nullptr, names) : 0;
  if (error == ENOTSUP) error = 0;
  const char* list = reinterpret_cast<const char*>(names.data());
  for (size_t at = 0; !error && at < names.size(); at += std::strlen(list + at) + 1) {
    const char* attribute = list + at;
    error = readAttribute(path, attribute, value);
    if (error == ENODATA) {  // removed meanwhile
      error = 0;
      continue;
    }
    if (!error && std::strcmp(attribute, kAccessList) == 0) hadList = true;
    if (!error && ::fsetxattr(fd, attribute, value.data(), value.size(), 0) != 0 &&
        !privilegedAttribute(attribute, errno))
      error = errno;
  }
  if (source >= 0) ::close(source);
  if (!error && !hadList && ::fremovexattr(fd, kAccessList) != 0 && errno != ENODATA &&
      errno != ENOTSUP)
    error = errno;
  return error;
}

// The stored form of an access control list: a version, then per entry a tag, its
// permissions and an id (little-endian).
constexpr uint32_t kListVersion = 2;
constexpr size_t kListHeader = 4, kListEntry = 8;
enum : uint16_t { kUserObj = 0x01, kGroupObj = 0x04, kMask = 0x10, kOther = 0x20 };

uint16_t readU16(const uint8_t* p) {
  return uint16_t(p[0] | p[1] << 8);
}

// Turns a folder's default list into the access list a plain create with mode gives a
// file in it, and gives the mode that goes with the list: the owner's, the mask's (the
// group's where there is no mask) and the others' entries keep only what mode grants,
// the umask plays no part, as the system creates files. False for a list of another form.
bool createdList(CByteBuffer& list, uint32_t mode, mode_t& created) {
  const size_t size = list.size();
  if (size < kListHeader || (size - kListHeader) % kListEntry != 0) return false;
  uint8_t* bytes = list.data();
  if ((uint32_t(readU16(bytes)) | uint32_t(readU16(bytes + 2)) << 16) != kListVersion)
    return false;
  bool hasMask = false;
  for (size_t at = kListHeader; at < size; at += kListEntry) hasMask |= readU16(bytes + at) == kMask;
  created = mode & 07000;
  int found = 0;
  for (size_t at = kListHeader; at < size; at += kListEntry) {
    int shift = -1;
    switch (readU16(bytes + at)) {
      case kUserObj: shift = 6; break;
      case kGroupObj: shift = hasMask ? -1 : 3; break;
      case kMask: shift = 3; break;
      case kOther: shift = 0; break;
    }
    if (shift < 0) continue;
    const uint16_t perm = readU16(bytes + at + 2) & (mode >> shift) & 7;
    bytes[at + 2] = uint8_t(perm);
    bytes[at + 3] = 0;
    created |= mode_t(perm) << shift;
    ++found;
  }
  return found == 3;
}

// The mode of a new file, and its access control list where its folder has a default one
// (the file at fd, made private, took the default's named entries but not its own
// permissions): what a plain create with createMode gives there. 0 or the system's error
// number.
int newFileAccess(int folder, const char* folderPath, int fd, uint32_t createMode, mode_t& mode) {
  char proc[64];
  CByteBuffer list;
  const int error = readAttribute(heldPath(folder, folderPath, proc), kDefaultList, list);
  if (error == ENODATA || error == ENOTSUP || (!error && list.size() == 0)) {
    mode = createMode & 07777 & ~processUmask();
    return 0;
  }
  if (error) return error;
  if (!createdList(list, createMode, mode)) return EINVAL;
  if (::fsetxattr(fd, kAccessList, list.data(), list.size(), 0) != 0) return errno;
  return 0;
}
#endif

// Reserves the blocks count bytes take in the file at fd without changing what it holds:
// a full disk or quota fails here, before a byte of the old content is overwritten. 0 or
// the system's error number.
int reserveSpace(int fd, off_t count) {
  if (count <= 0) return 0;
#ifdef __linux__
  // A signal its caller holds back may still cut the reservation short (EINTR).
  int reserved;
  while ((reserved = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, count)) != 0 && errno == EINTR) {
  }
  if (reserved == 0) return 0;
  if (errno != EOPNOTSUPP && errno != ENOSYS) return errno;
#endif
  // Where the file system cannot reserve without a new size, only what lies past the old
  // end is taken, and given back when it cannot all be.
  struct stat st {};
  if (::fstat(fd, &st) != 0) return errno;
  if (count <= st.st_size) return 0;
  int error;
  while ((error = ::posix_fallocate(fd, st.st_size, count - st.st_size)) == EINTR) {
  }
  if (error == 0 || error == EOPNOTSUPP || error == ENOSYS) return 0;
  const int ignored = ::ftruncate(fd, st.st_size);
  (void)ignored;
  return error;
}

#ifdef __linux__
constexpr char kCapability[] = "security.capability";
#endif

// What a write clears on the file it changes (its set-id bits, its capabilities), taken
// when it is opened and given back after each copy into it, where the writer may (its
// owner, a privileged writer): a copy that failed half way has cleared them already.
int takePrivileges(int fd, CReplacingFile::SPrivileges& kept) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return errno;
  kept.mode = st.st_mode & 07777;
#ifdef __linux__
  kept.capabilityBytes = int(::fgetxattr(fd, kCapability, kept.capability, sizeof kept.capability));
#endif
  return 0;
}

int givePrivilegesBack(int fd, const CReplacingFile::SPrivileges& kept) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return errno;
  if ((st.st_mode & 07777) != kept.mode && ::fchmod(fd, kept.mode) != 0 && errno != EPERM)
    return errno;
#ifdef __linux__
  if (kept.capabilityBytes >= 0 &&
      ::fsetxattr(fd, kCapability, kept.capability, size_t(kept.capabilityBytes), 0) != 0 &&
      !privilegedAttribute(kCapability, errno))
    return errno;
#endif
  return 0;
}

// Writes the whole of the file at from over the file at to, which then ends where it
// does, gives it back what the write cleared (kept, as it was when opened), and syncs
// it; step (when set) is called after each step. 0 or the system's error number.
int copyInPlace(int from, int to, const CReplacingFile::SPrivileges& kept, void (*step)(int)) {
  int steps = 0;
  auto stepDone = [&] {
    if (step) step(steps++);
  };
  struct stat st {};
  if (::fstat(from, &st) != 0) return errno;
  stepDone();
  if (const int error = reserveSpace(to, st.st_size)) return error;
  stepDone();
  constexpr size_t kStep = 1 << 16;
  CByteBuffer buffer;
  buffer.resize(kStep);
  off_t at = 0;
  for (;;) {
    const ssize_t n = ::pread(from, buffer.data(), kStep, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) break;
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::pwrite(to, buffer.data() + done, size_t(n - done), at + done);
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) return errno;
      if (w == 0) return ENOSPC;
      done += w;
    }
    at += n;
    stepDone();
  }
  if (::ftruncate(to, at) != 0) return errno;
  stepDone();
  if (const int error = givePrivilegesBack(to, kept)) return error;
  while (::fsync(to) != 0) {
    if (errno == EINTR) continue;
    if (errno != EINVAL && errno != EROFS) return errno;
    break;
  }
  stepDone();
  return 0;
}

}  // namespace

CReplacingFile::CReplacingFile(const char* path, uint32_t createMode) : m_createMode(createMode) {
  setBytes(m_path, path ? path : "", path ? std::strlen(path) : 0);
}

CReplacingFile::CReplacingFile(const CString& path, uint32_t createMode)
    : CReplacingFile(text(path.toUTF8()), createMode) {}

void (*CReplacingFile::s_madeTemp)(int descriptor) = nullptr;
void (*CReplacingFile::s_inPlaceStep)(int step) = nullptr;

CReplacingFile::~CReplacingFile() {
  if (m_fd >= 0) ::close(m_fd);
  if (m_written >= 0) ::close(m_written);
  if (m_inPlace >= 0) ::close(m_inPlace);
  if (!m_committed && m_tempInFolder) ::unlinkat(m_folder, tempName(), 0);
  if (m_folder >= 0) ::close(m_folder);
}

const char* CReplacingFile::tempPath() const {
  return text(m_temp);
}

const char* CReplacingFile::tempName() const {
  return m_tempInFolder ? text(m_temp) + m_folderLength : "";
}

const char* CReplacingFile::targetName() const {
  return m_target.size() ? text(m_target) + m_folderLength : "";
}

const char* CReplacingFile::targetPath() const {
  return m_target.size() ? text(m_target) : text(m_path);
}

int CReplacingFile::followLinks(const char* path, CByteBuffer& out) {
  setBytes(out, path, std::strlen(path));
  for (int hops = 0;; ++hops) {
    struct stat st {};
    if (::lstat(text(out), &st) != 0) return errno == ENOENT ? 0 : errno;
    if (!S_ISLNK(st.st_mode)) return 0;
    if (hops == kMaxLinks) return ELOOP;
    char link[PATH_MAX];
    const ssize_t n = ::readlink(text(out), link, sizeof link);
    if (n < 0) return errno;
    if (size_t(n) >= sizeof link) return ENAMETOOLONG;
    if (n == 0) return ENOENT;
    if (link[0] == '/') {
      setBytes(out, link, size_t(n));
      continue;
    }
    // A relative link reads from the folder that holds it.
    const size_t folder = folderLength(text(out), length(out));
    CByteBuffer joined;
    joined.resize(static_cast<uint32_t>(folder + size_t(n) + 1));
    std::memcpy(joined.data(), out.data(), folder);
    std::memcpy(joined.data() + folder, link, size_t(n));
    joined.data()[folder + size_t(n)] = 0;
    out = joined;
  }
}

int CReplacingFile::open() {
  if (m_fd >= 0 || m_folder >= 0) return EBUSY;
  if (length(m_path) == 0) return ENOENT;
  if (const int e = followLinks(text(m_path), m_target)) return e;
  const char* target = text(m_target);
  const size_t targetLength = length(m_target);
  const size_t folder = folderLength(target, targetLength);
  if (folder == targetLength) return EISDIR;  // ends in '/'
  CByteBuffer folderPath;
  setBytes(folderPath, folder ? target : ".", folder ? folder : 1);
  m_folder = ::open(text(folderPath), kFolderFlags);
  if (m_folder < 0) return errno;
  m_folderLength = folder;
  struct stat existing {};
  const bool exists = ::fstatat(m_folder, targetName(), &existing, 0) == 0;
  if (exists && S_ISDIR(existing.st_mode)) return EISDIR;
  // A device, pipe or socket is never swapped for a regular file.
  if (exists && !S_ISREG(existing.st_mode)) return EEXIST;
  // A file its writer may not write (one its user made read-only to keep it) is refused,
  // as a plain write would refuse it: by the writer's effective ids, so a privileged one
  // may, as it may open the file.
  if (exists && ::faccessat(m_folder, targetName(), W_OK, AT_EACCESS) != 0) return errno;

  // The name must fit the folder's limit with the suffix, and the whole path the system's
  // where it can (for writers that take the temporary file by name); a cut never splits a
  // character.
  long limit = ::fpathconf(m_folder, _PC_NAME_MAX);
  if (limit <= 0) limit = NAME_MAX;
  const size_t suffix = sizeof kPartSuffix - 1 + kRandomChars;
  const size_t name = targetLength - folder;
  size_t base = std::min(name, size_t(limit) > suffix ? size_t(limit) - suffix : 0);
  if (folder + base + suffix >= PATH_MAX)
    base = folder + suffix < PATH_MAX ? PATH_MAX - 1 - folder - suffix : 0;
  if (base < name) {
    while (base > 0 && (static_cast<uint8_t>(target[folder + base]) & 0xC0) == 0x80) --base;
  }
  const size_t tempLength = folder + base + suffix;
  m_temp.resize(static_cast<uint32_t>(tempLength + 1));
  char* temp = reinterpret_cast<char*>(m_temp.data());
  std::memcpy(temp, target, folder + base);
  std::memcpy(temp + folder + base, kPartSuffix, sizeof kPartSuffix - 1);
  temp[tempLength] = 0;
  m_tempInFolder = true;
  int error = EEXIST;
  for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
    randomLetters(temp + tempLength - kRandomChars);
    // The owner's alone until the final permissions are set on finish.
    m_fd = ::openat(m_folder, tempName(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    error = m_fd >= 0 ? 0 : errno;
  }
  if (error) m_temp.clear();
  m_tempInFolder = !error;
  m_exists = exists;
  m_oldMode = existing.st_mode & 07777;
  // A file the writer may write in a folder it may not: written in place, as a plain write
  // writes it, the bytes held in memory until then.
  if (error == EACCES && exists) {
    if (const int e = openInMemory()) return e;
    return openInPlace();
  }
  if (error) return error;
  if (s_madeTemp) s_madeTemp(m_fd);
  // The new file takes the old one's owner and group where the writer may give them (a
  // privileged writer, or the group for one of its members). Where it may not (another
  // user's file), or where the old file has other names (hard links), which only the old
  // file itself can keep, the bytes go into the old file on commit, as a plain write puts
  // them, so its owner, group, attributes and names stay; the temporary file then only holds
  // them until then and stays the writer's alone.
  if (exists && (existing.st_nlink > 1 || ::fchown(m_fd, existing.st_uid, existing.st_gid) != 0))
    return openInPlace();
  return 0;
}

int CReplacingFile::openInMemory() {
#ifdef __linux__
  m_fd = ::memfd_create("replacing", MFD_CLOEXEC);
  if (m_fd < 0) return errno;
  char name[64];
  std::snprintf(name, sizeof name, "/proc/self/fd/%d", m_fd);
  setBytes(m_temp, name, std::strlen(name));
  return ::fchmod(m_fd, 0600) == 0 ? 0 : errno;
#else
  return EACCES;
#endif
}

int CReplacingFile::giveAccess() {
  // A replaced file's mode and attributes, or a new file's what a plain create gives it
  // (the mode asked, less the umask, or its folder's default access control list): set
  // only now the bytes are written, since a write clears set-id bits and capabilities.
  mode_t mode = m_oldMode;
#ifdef __linux__
  if (m_exists) {
    if (const int error = copyAttributes(m_folder, targetName(), targetPath(), m_fd)) return error;
  } else {
    CByteBuffer folderPath;
    setBytes(folderPath, m_folderLength ? text(m_target) : ".", m_folderLength ? m_folderLength : 1);
    if (const int error = newFileAccess(m_folder, text(folderPath), m_fd, m_createMode, mode))
      return error;
  }
#else
  if (!m_exists) mode = m_createMode & 07777 & ~processUmask();
#endif
  return ::fchmod(m_fd, mode) == 0 ? 0 : errno;
}

int CReplacingFile::writeAll(const void* bytes, size_t count) {
  if (m_fd < 0) return EBADF;
  size_t done = 0;
  while (done < count) {
    const ssize_t n = ::write(m_fd, static_cast<const char*>(bytes) + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return ENOSPC;
    done += size_t(n);
  }
  return 0;
}

int CReplacingFile::openInPlace() {
  // Not a pipe swapped in meanwhile: that open would wait for a reader.
  m_inPlace = ::openat(m_folder, targetName(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (m_inPlace < 0) return errno == ELOOP ? EEXIST : errno;
  struct stat st {};
  if (::fstat(m_inPlace, &st) != 0) return errno;
  if (!S_ISREG(st.st_mode)) return EEXIST;
  // Once, as the file is now: a failed commit clears them before a later one copies again.
  return takePrivileges(m_inPlace, m_kept);
}

int CReplacingFile::finish() {
  if (m_fd < 0) return m_finished ? 0 : EBADF;
  const int fd = m_fd;
  if (m_inPlace >= 0) {
    // Kept open to be copied on commit; the old file is not touched before then.
    m_fd = -1;
    m_written = fd;
    m_finished = true;
    return 0;
  }
  int error = giveAccess();
  m_fd = -1;
  // Synced first, so the rename never puts an empty file in the old one's place.
  while (!error && ::fsync(fd) != 0) {
    if (errno == EINTR) continue;
    // A file system that cannot sync (a pipe-backed or special one) still takes the rename.
    if (errno != EINVAL && errno != EROFS) error = errno;
    break;
  }
  if (::close(fd) != 0 && !error && errno != EINTR) error = errno;
  m_finished = !error;
  return error;
}

int CReplacingFile::commit() {
  if (m_committed) return EBADF;
  if (const int error = finish()) return error;
  if (m_inPlace >= 0) {
    // Both files stay open after a failure: a later commit writes again in place, never
    // renaming over a file that was to keep its owner or names.
    if (const int error = copyInPlace(m_written, m_inPlace, m_kept, s_inPlaceStep)) return error;
    ::close(m_written);
    m_written = -1;
    if (m_tempInFolder) ::unlinkat(m_folder, tempName(), 0);
    m_committed = true;
    const int closed = ::close(m_inPlace) == 0 || errno == EINTR ? 0 : errno;
    m_inPlace = -1;
    return closed;
  }
  if (::renameat(m_folder, tempName(), m_folder, targetName()) != 0) return errno;
  m_committed = true;
  return 0;
}

}  // namespace zun
