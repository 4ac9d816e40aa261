// Every file the offline host writes, in every form its name and folder take, by each
// writer: the render output, the saved state and the editor picture, and the run's
// settings overlay (--phase) with the stored setting it writes over the product's portable
// settings folder. The forms: a plain name; an absolute and a relative link to the file,
// to its folder and to a folder above; a link inside the portable folder; two names (a
// hard link); another owner's file; a folder the writer may not write; a full disk (a
// file size limit). One run a form, the outputs' names and the portable folder in it
// together (the link to a folder above in two runs: as the portable folder's it refuses
// the run). The writers: the files' owner, and root where the tests run as root (the owner
// then is the user nobody). Each run is the built program in a child process;
// after it, every name but the outputs' reads as before (bytes, link, mode, owner), no
// name is added or gone, the run's folder in TMPDIR has gone, and each output, where the
// run succeeds, is whole: the bytes the plain row wrote. The portable folder's own links
// are followed for reading only: the overlay holds a copy, and a link it cannot follow
// safely (one back to a folder it is in) refuses the run, nothing written.

#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <sndfile.h>

#include "support/SwrenderFiles.h"

namespace {

using swrtest::Audio;

constexpr uid_t kNobody = 65534;
constexpr uid_t kOtherOwner = 1000;

enum class EForm {
  kPlain,
  kAbsoluteLinkToFile,
  kRelativeLinkToFile,
  kAbsoluteLinkToFolder,
  kRelativeLinkToFolder,
  kLinkToAFolderAbove,
  kLinkInsideThePortableFolder,
  kTwoNames,
  kAnotherOwnersFile,
  kUnwritableFolder,
  kFullDisk,
  kCount
};

const char* formName(EForm f) {
  static const char* const names[] = {"plain name",
                                      "absolute link to the file",
                                      "relative link to the file",
                                      "absolute link to its folder",
                                      "relative link to its folder",
                                      "link to a folder above",
                                      "link inside the portable folder",
                                      "two names",
                                      "another owner's file",
                                      "a folder the writer may not write",
                                      "full disk"};
  return names[int(f)];
}

// What a name held before a run: its kind, mode, owner, and its bytes or link.
struct SEntry {
  mode_t mode = 0;
  uid_t uid = 0;
  gid_t gid = 0;
  ino_t ino = 0;
  std::string content;
  bool operator==(const SEntry& o) const {
    return mode == o.mode && uid == o.uid && gid == o.gid && content == o.content;
  }
};
using Tree = std::map<std::string, SEntry>;

// Every name below folder (links not followed), by its path from folder.
void snapshot(const std::string& folder, const std::string& shown, Tree& out) {
  DIR* list = ::opendir(folder.c_str());
  if (!list) return;
  while (const dirent* e = ::readdir(list)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = folder + "/" + name, key = shown + name;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) continue;
    SEntry& entry = out[key];
    entry.mode = st.st_mode;
    entry.uid = st.st_uid;
    entry.gid = st.st_gid;
    entry.ino = st.st_ino;
    if (S_ISLNK(st.st_mode)) {
      char link[4096];
      const ssize_t n = ::readlink(path.c_str(), link, sizeof link);
      entry.content = "-> " + std::string(link, size_t(std::max<ssize_t>(n, 0)));
    } else if (S_ISREG(st.st_mode)) {
      entry.content = swrtest::readBytes(path);
    } else if (S_ISDIR(st.st_mode)) {
      snapshot(path, key + "/", out);
    }
  }
  ::closedir(list);
}

Tree snapshotOf(const std::string& folder) {
  Tree t;
  snapshot(folder, "", t);
  return t;
}

// Sets the environment for the runs started meanwhile, as it was after.
struct SEnvironment {
  explicit SEnvironment(std::vector<std::pair<const char*, std::string>> values) {
    for (auto& [name, value] : values) {
      const char* was = std::getenv(name);
      saved.emplace_back(name, was ? std::optional<std::string>(was) : std::nullopt);
      ::setenv(name, value.c_str(), 1);
    }
  }
  ~SEnvironment() {
    for (auto& [name, value] : saved) {
      if (value)
        ::setenv(name, value->c_str(), 1);
      else
        ::unsetenv(name);
    }
  }
  std::vector<std::pair<const char*, std::optional<std::string>>> saved;
};

// Gives every name below path (and path) to user, but those another owner holds.
void giveTo(const std::string& path, uid_t user) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || st.st_uid == kOtherOwner) return;
  EXPECT_EQ(::lchown(path.c_str(), user, user), 0) << path;
  if (!S_ISDIR(st.st_mode)) return;
  for (const std::string& name : swrtest::namesIn(path)) giveTo(path + "/" + name, user);
}

const char* const kPortable = "bundle/Tembrik Settings";
const char* const kStore = "Audio Plug-Ins/Surgewinder";
const char* const kItem = "lp-oversampling-enable";

// One run: the forms of the outputs' names and of the portable folder.
struct SRow {
  EForm outputs, portable;
};

struct SOutcome {
  bool fails = false;           // the run must fail, nothing written
  std::string message;          // what its failure says
  std::vector<std::string> targets;  // the files (from the scratch folder) the outputs go to
};

class SwrenderNameForms : public testing::Test {
protected:
  void SetUp() override {
    input.rate = 48000;
    input.channels = 2;
    input.samples.resize(2 * 4800);
    for (size_t i = 0; i < input.samples.size(); ++i)
      input.samples[i] = float(0.4 * std::sin(double(i) * 0.05) * std::exp(-double(i % 2400) / 400.0));
  }

  // Makes the scratch folder d for row r: the input, the portable folder, the user's own
  // library, the run's TMPDIR and the old files the outputs' names lead to. The arguments
  // of the run go to args; what must happen to outcome.
  void lay(const std::string& d, const SRow& r, bool picture, std::vector<std::string>& args,
           SOutcome& outcome) {
    auto folder = [&](const std::string& p) {
      ASSERT_EQ(::mkdir((d + p).c_str(), 0755), 0) << p;
    };
    auto file = [&](const std::string& p, const std::string& bytes) { swrtest::writeBytes(d + p, bytes); };
    auto link = [&](const std::string& to, const std::string& p) {
      ASSERT_EQ(::symlink(to.c_str(), (d + p).c_str()), 0) << p;
    };
    ASSERT_TRUE(swrtest::writeAudio(d + "in.wav", input, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    for (const char* f : {"bundle", "lib", "lib/Tembrik", "tmp", "real", "w"}) folder(f);
    file("lib/Tembrik/own", "the user's own setting");
    // The portable folder and the store in it, in the row's form where it is the settings'.
    const EForm p = r.portable;
    const std::string portable = kPortable;
    std::string store = portable + "/" + kStore;
    switch (p) {
      case EForm::kAbsoluteLinkToFolder:
      case EForm::kRelativeLinkToFolder:
        folder("real/TS");
        folder("real/TS/Audio Plug-Ins");
        folder("real/TS/Audio Plug-Ins/Surgewinder");
        link(p == EForm::kAbsoluteLinkToFolder ? d + "real/TS" : "../real/TS", portable);
        store = "real/TS/" + std::string(kStore);
        break;
      case EForm::kLinkInsideThePortableFolder:
        folder(portable);
        folder("real/plugins");
        folder("real/plugins/Surgewinder");
        link("../../real/plugins", portable + "/Audio Plug-Ins");
        store = "real/plugins/Surgewinder";
        break;
      default:
        folder(portable);
        folder(portable + "/Audio Plug-Ins");
        folder(store);
        break;
    }
    file(store + "/other", "another stored setting");
    const std::string item = store + "/" + kItem;
    switch (p) {
      case EForm::kAbsoluteLinkToFile:
      case EForm::kRelativeLinkToFile:
        file("real/item", "0");
        link(p == EForm::kAbsoluteLinkToFile ? d + "real/item" : "../../../../real/item", item);
        break;
      case EForm::kLinkToAFolderAbove:
        file(item, "0");
        link("../..", store + "/up");
        outcome.fails = true;
        outcome.message = "leads back to a folder it is in";
        break;
      case EForm::kTwoNames:
        file(item, "0");
        ASSERT_EQ(::link((d + item).c_str(), (d + "real/item").c_str()), 0);
        break;
      case EForm::kAnotherOwnersFile:
        file(item, "0");
        ASSERT_EQ(::chmod((d + item).c_str(), 0644), 0);
        ASSERT_EQ(::lchown((d + item).c_str(), kOtherOwner, kOtherOwner), 0);
        break;
      default:
        file(item, "0");
        break;
    }
    // The outputs, each named in the row's form where it is the outputs'.
    const EForm o = r.outputs;
    std::vector<std::string> names{"out.wav", "state.st"};
    if (picture) names.push_back("picture.png");
    for (const std::string& n : names) {
      std::string given = "w/" + n, target = given;
      switch (o) {
        case EForm::kAbsoluteLinkToFile:
        case EForm::kRelativeLinkToFile:
          target = "real/" + n;
          link(o == EForm::kAbsoluteLinkToFile ? d + target : "../" + target, given);
          break;
        case EForm::kAbsoluteLinkToFolder:
        case EForm::kRelativeLinkToFolder:
          if (::access((d + "wl").c_str(), F_OK) != 0)
            link(o == EForm::kAbsoluteLinkToFolder ? d + "real" : "real", "wl");
          given = "wl/" + n;
          target = "real/" + n;
          break;
        case EForm::kLinkToAFolderAbove:
          if (::access((d + "w/up").c_str(), F_OK) != 0) link("..", "w/up");
          given = "w/up/w/" + n;
          break;
        case EForm::kLinkInsideThePortableFolder:
          target = portable + "/" + n;
          link("../" + target, given);
          break;
        case EForm::kTwoNames:
          break;
        default:
          break;
      }
      file(target, "old bytes of " + n);
      if (o == EForm::kTwoNames) {
        ASSERT_EQ(::link((d + target).c_str(), (d + "real/second-" + n).c_str()), 0);
      }
      if (o == EForm::kAnotherOwnersFile) {
        ASSERT_EQ(::chmod((d + target).c_str(), 0666), 0);
        ASSERT_EQ(::lchown((d + target).c_str(), kOtherOwner, kOtherOwner), 0);
      }
      outcome.targets.push_back(target);
      if (n == "state.st") args.insert(args.end(), {"--save-state", d + given});
      if (n == "picture.png") args.insert(args.end(), {"--editor-png", d + given});
      if (n == "out.wav") args.insert(args.end(), {d + "in.wav", d + given});
    }
    if (o == EForm::kFullDisk || p == EForm::kFullDisk) {
      outcome.fails = true;
      outcome.message = "File too large";
    }
  }

  Audio input;
};

TEST_F(SwrenderNameForms, EveryNameButTheOutputsReadsAsBefore) {
  const bool root = ::geteuid() == 0;
#ifdef ZUN_SANITIZED_TESTS
  // The editor's picture costs most of a run here: its rows are the plain build's.
  constexpr bool kPicture = false;
#else
  constexpr bool kPicture = true;
#endif
  // Each form for the outputs and the portable folder together, but the link to a folder
  // above, which refuses a run when it is the portable folder's.
  std::vector<SRow> rows;
  for (int f = 0; f < int(EForm::kCount); ++f) {
    if (EForm(f) == EForm::kLinkToAFolderAbove) {
      rows.push_back({EForm(f), EForm::kPlain});
      rows.push_back({EForm::kPlain, EForm(f)});
    } else {
      rows.push_back({EForm(f), EForm(f)});
    }
  }
  // The owner's rows (the user nobody's when the tests run as root) run under the
  // sanitizers; root's rows run the same code, with the pictures, in the plain build, which
  // runs the owner's only where there is no root to write them.
#ifdef ZUN_SANITIZED_TESTS
  const std::vector<uid_t> writers{root ? kNobody : ::geteuid()};
#else
  const std::vector<uid_t> writers{root ? 0 : ::geteuid()};
#endif
  for (const uid_t writer : writers) {
    std::map<std::string, std::string> whole;  // each output's bytes as the plain row wrote them
    for (const SRow& r : rows) {
      const bool otherOwner = r.outputs == EForm::kAnotherOwnersFile;
      if (otherOwner && !root) continue;  // giving a file to another user takes root
      SCOPED_TRACE(testing::Message() << "the outputs: " << formName(r.outputs)
                                      << "; the portable folder: " << formName(r.portable)
                                      << "; written by " << (writer == 0 ? "root" : "its owner"));
      zun::test::CScratchFolder scratch{"swrforms"};
      ASSERT_EQ(::chmod(scratch.path().c_str(), 0755), 0);
      const std::string d = scratch.slashed();
      std::vector<std::string> args{"--phase", "lin", "--component", ZUN_PRODUCT_COMPONENT_PATH};
      SOutcome outcome;
      // The picture where its name takes a form of its own, or in the first row.
      lay(d, r, kPicture && (r.outputs != EForm::kPlain || &r == &rows[0]), args, outcome);
      if (HasFatalFailure()) return;
      if (writer != 0) giveTo(scratch.path(), writer);
      if (r.outputs == EForm::kUnwritableFolder) {
        for (const std::string& folder : {std::string("w"), std::string(kPortable) + "/" + kStore,
                                          std::string(kPortable)})
          ASSERT_EQ(::chmod((d + folder).c_str(), 0555), 0) << folder;
      }
      const Tree before = snapshotOf(scratch.path());
      swrtest::Child child;
      {
        const SEnvironment env({{"ZUN_BUNDLE_PATH", d + "bundle/Surgewinder.component"},
                                {"TMPDIR", d + "tmp"},
                                {"ZUN_USER_LIBRARY_DIR", d + "lib"}});
        // A limit the saved state and the stored setting fit in, the audio and picture not.
        child = swrtest::startSwrender(args, r.outputs == EForm::kFullDisk ? 4096 : -1,
                                       writer == ::geteuid() ? -1 : int(writer));
      }
      ASSERT_GT(child.pid, 0);
      std::string err;
      const int status = swrtest::finish(child, err);
      if (WIFEXITED(status) && WEXITSTATUS(status) == 126)
        GTEST_SKIP() << "cannot run as user " << writer << " here";
      if (outcome.fails) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status << ": " << err;
        EXPECT_NE(err.find(outcome.message), std::string::npos) << err;
      } else {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << ": " << err;
      }
      const bool written = !outcome.fails && WIFEXITED(status) && WEXITSTATUS(status) == 0;
      Tree after = snapshotOf(scratch.path());
      // Where the run has written, the outputs' files (and any other name of them) read the
      // new bytes, whole; they keep their mode and owner.
      if (written) {
        for (const std::string& target : outcome.targets) {
          const auto was = before.find(target);
          const auto now = after.find(target);
          ASSERT_TRUE(was != before.end() && now != after.end()) << target;
          EXPECT_NE(now->second.content, was->second.content) << target << " was not written";
          std::string name = target.substr(target.rfind('/') + 1);
          auto [reference, first] = whole.emplace(name, now->second.content);
          EXPECT_TRUE(first || reference->second == now->second.content) << target << " is not whole";
          for (auto& [path, entry] : after) {
            const auto old = before.find(path);
            if (old == before.end() || old->second.ino != was->second.ino || !S_ISREG(entry.mode)) continue;
            EXPECT_TRUE(entry.content == now->second.content) << path << " reads other bytes than " << target;
            SEntry kept = old->second;
            kept.content = entry.content;
            EXPECT_TRUE(entry == kept) << path << " lost its mode or owner: " << std::oct << entry.mode;
            entry = old->second;
          }
          after[target] = was->second;
        }
      }
      for (auto& [path, entry] : before) {
        const auto now = after.find(path);
        if (now == after.end()) {
          ADD_FAILURE() << path << " has gone";
          continue;
        }
        EXPECT_TRUE(now->second == entry) << path << " changed";
      }
      for (auto& [path, entry] : after) {
        if (path.rfind("tmp/", 0) == 0) continue;  // below
        EXPECT_TRUE(before.count(path)) << path << " was made";
      }
      EXPECT_EQ(swrtest::namesIn(d + "tmp"), std::vector<std::string>{}) << "the run's folder stayed";
      // Listed and removed with the scratch folder by any user.
      for (const std::string& folder : {std::string("w"), std::string(kPortable) + "/" + kStore,
                                        std::string(kPortable)})
        ::chmod((d + folder).c_str(), 0755);
    }
  }
}

}  // namespace
