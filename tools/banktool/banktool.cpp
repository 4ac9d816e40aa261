// banktool: writes a bank file (".cbf") from a text list of presets, or with --list an
// app-data item "alst" holding that one bank.
//
//   banktool [--id <registry id>] [--definitions <path>] [--list] [--globals]
//            [--exclude <relative name>]...
//            [--resource <name> <file>]... [--empty-list <name>]...
//            <description> <list> <output>
//
// <description> is a compiled shared-data description; the definitions are read from the
// object at <path> in it ("audio" by default). Preset names become "<id>:<name>" (the
// id "master" by default) unless the listed name carries its own "<id>:"; --globals
// stores the global parameters too; --exclude leaves out the parameters below a name (those
// of another registry). The
// description may read app-data defaults while it loads (state names from a user list):
// --resource makes a file available under a resource name, --empty-list an item holding
// no bank (for the list that is being made from this very description).

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BankList.h"
#include "CAppData.h"
#include "CClassInfo.h"
#include "CFileStream.h"
#include "CNotifyServer.h"
#include "CResourceReader.h"
#include "CWriteSeqBuffer.h"
#include "ToolFiles.h"
#include "SystemTypes.h"

using namespace zun;

namespace {

int fail(CError* e) {
  return reportToolError("banktool", e);
}

CError* emptyListItem(CByteBuffer& out) {
  CAudioPresetBankList list;
  CWriteSeqBuffer payload;
  if (CError* e = list.save(payload)) return e;
  CByteBuffer bytes;
  payload.copyTo(bytes);
  CWriteSeqBuffer block;
  if (CError* e = block.writeCompressedData(bytes, kBankListTag)) return e;
  block.copyTo(out);
  return nullptr;
}

CError* saveListItem(const CAudioPresetBank& bank, const CString& path) {
  CAudioPresetBankList list;
  auto* copy = poolNew<CAudioPresetBank>();
  copy->copyFrom(bank);
  list.banks.add(copy);
  CWriteSeqBuffer payload;
  if (CError* e = list.save(payload)) return e;
  CByteBuffer bytes;
  payload.copyTo(bytes);
  return writeTaggedFile(path, bytes, kBankListTag);
}

}  // namespace

int main(int argc, char** argv) {
  std::string id = "master", defs = "audio";
  bool listItem = false, globals = false;
  std::vector<std::string> excluded;
  std::vector<std::pair<std::string, std::string>> extra;  // resource name, file ("" empty)
  int i = 1;
  bool bad = false;
  while (i < argc && argv[i][0] == '-' && argv[i][1] == '-') {
    const int left = argc - i - 1;
    if (!std::strcmp(argv[i], "--list")) {
      listItem = true;
      i += 1;
    } else if (!std::strcmp(argv[i], "--exclude") && left >= 1) {
      excluded.emplace_back(argv[i + 1]);
      i += 2;
    } else if (!std::strcmp(argv[i], "--globals")) {
      globals = true;
      i += 1;
    } else if (!std::strcmp(argv[i], "--id") && left >= 1) {
      id = argv[i + 1];
      i += 2;
    } else if (!std::strcmp(argv[i], "--definitions") && left >= 1) {
      defs = argv[i + 1];
      i += 2;
    } else if (!std::strcmp(argv[i], "--empty-list") && left >= 1) {
      extra.emplace_back(argv[i + 1], "");
      i += 2;
    } else if (!std::strcmp(argv[i], "--resource") && left >= 2) {
      extra.emplace_back(argv[i + 1], argv[i + 2]);
      i += 3;
    } else {
      bad = true;
      break;
    }
  }
  if (bad || argc - i != 3) {
    std::fprintf(stderr,
                 "usage: banktool [--id <registry id>] [--definitions <path>] [--list] [--globals] "
                 "[--exclude <name>]... "
                 "[--resource <name> <file>]... [--empty-list <name>]... <description> "
                 "<list> <output>\n");
    return 2;
  }
  const CString descriptionPath(argv[i]), listPath(argv[i + 1]), outPath(argv[i + 2]);

  // The compiled description goes in as an embedded resource, the way the loader reads it.
  CByteBuffer description;
  if (CError* e = readToolFile(descriptionPath, description)) return fail(e);
  std::vector<CByteBuffer> blocks;
  blocks.push_back(resourceBlock(description));
  for (const auto& [name, file] : extra) {
    CByteBuffer bytes;
    if (CError* e = file.empty() ? emptyListItem(bytes) : readToolFile(CString(file.c_str()), bytes))
      return fail(e);
    blocks.push_back(resourceBlock(bytes));
  }
  std::vector<CEmbeddedResource> table;
  table.push_back({blocks[0].data(), "banktool-description"});
  for (size_t k = 0; k < extra.size(); ++k)
    table.push_back({blocks[k + 1].data(), extra[k].first.c_str()});
  table.push_back({nullptr, nullptr});
  CEmbeddedResources::index(table.data());

  // App-data defaults come from the resources given here only: no user folder is read.
  ::setenv("ZUN_USER_LIBRARY_DIR", "/dev/null/banktool", 1);
  CAppData::startup(CString("Tembrik"), CString("Audio Plug-Ins"), CString("Surgewinder"));
  if (CError* e = registerSystemTypes()) return fail(e);
  CObject* shared = poolNew<CObject>(poolNew<CNotifyServer>());
  CObject::setSharedObject(shared);
  if (CError* e = shared->loadXMLData(CString("banktool-description"), true)) return fail(e);
  CObject* root = shared->findObject(CString(defs.c_str()));
  if (!root) {
    std::fprintf(stderr, "banktool: no object '%s' in %s\n", defs.c_str(), argv[i]);
    return 1;
  }
  CByteBuffer list;
  if (CError* e = readToolFile(listPath, list)) return fail(e);
  CAudioPresetBank bank;
  if (CError* e =
          buildBankFromList(root, CString(id.c_str()), list, listPath, bank, globals, excluded))
    return fail(e);
  if (CError* e = listItem ? saveListItem(bank, outPath) : bank.saveFile(outPath)) return fail(e);
  return 0;
}
