// banktool: writes a bank file (".cbf") from a text list of presets.
//
//   banktool [--id <registry id>] [--definitions <path>] <description> <list> <output>
//
// <description> is a compiled shared-data description; the definitions are read from the
// object at <path> in it ("audio" by default). Preset names become "<id>:<name>" (the
// id "master" by default).

#include <cstdio>
#include <cstring>
#include <string>

#include "BankList.h"
#include "CClassInfo.h"
#include "CFileStream.h"
#include "CNotifyServer.h"
#include "CResourceReader.h"

using namespace zun;

namespace {

int fail(CError* e) {
  CString text;
  CError::takeText(e, text, true);
  CByteBuffer utf8 = text.toUTF8();
  std::fprintf(stderr, "banktool: %s", reinterpret_cast<const char*>(utf8.data()));
  return 1;
}

CError* readAll(const CString& path, CByteBuffer& out) {
  CFileReader file;
  if (CError* e = file.open(path, false)) return e;
  int64_t size = 0;
  CError* e = file.getSize(size);
  if (!e && (size < 0 || size > (int64_t{1} << 30)))
    e = CError::make(nullptr, CString("tools/banktool/banktool.cpp"), __LINE__, path,
                     CString("@zunstr_banktool_readAll_Size File too large."));
  if (!e) {
    out.resize(static_cast<uint32_t>(size));
    if (size > 0) e = file.read(out.data(), static_cast<int32_t>(size));
  }
  CError::free(file.close());
  return e;
}

}  // namespace

int main(int argc, char** argv) {
  std::string id = "master", defs = "audio";
  int i = 1;
  for (; i + 1 < argc && argv[i][0] == '-' && argv[i][1] == '-'; i += 2) {
    if (!std::strcmp(argv[i], "--id"))
      id = argv[i + 1];
    else if (!std::strcmp(argv[i], "--definitions"))
      defs = argv[i + 1];
    else
      break;
  }
  if (argc - i != 3) {
    std::fprintf(stderr,
                 "usage: banktool [--id <registry id>] [--definitions <path>] <description> "
                 "<list> <output.cbf>\n");
    return 2;
  }
  const CString descriptionPath(argv[i]), listPath(argv[i + 1]), outPath(argv[i + 2]);

  // The compiled description goes in as an embedded resource, the way the loader reads it.
  CByteBuffer description;
  if (CError* e = readAll(descriptionPath, description)) return fail(e);
  CByteBuffer resource;
  resource.resize(description.size() + 4);
  const uint32_t n = description.size();
  const uint8_t head[4] = {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
  std::memcpy(resource.data(), head, 4);
  if (n) std::memcpy(resource.data() + 4, description.data(), n);
  const CEmbeddedResource table[] = {{resource.data(), "banktool-description"}, {nullptr, nullptr}};
  CEmbeddedResources::index(table);

  if (CError* e = CTypeRegistry::registerSystemTypes()) return fail(e);
  CObject* shared = poolNew<CObject>(poolNew<CNotifyServer>());
  CObject::setSharedObject(shared);
  if (CError* e = shared->loadXMLData(CString("banktool-description"), true)) return fail(e);
  CObject* root = shared->findObject(CString(defs.c_str()));
  if (!root) {
    std::fprintf(stderr, "banktool: no object '%s' in %s\n", defs.c_str(), argv[i]);
    return 1;
  }
  CByteBuffer list;
  if (CError* e = readAll(listPath, list)) return fail(e);
  CAudioPresetBank bank;
  if (CError* e = buildBankFromList(root, CString(id.c_str()), list, listPath, bank))
    return fail(e);
  if (CError* e = bank.saveFile(outPath)) return fail(e);
  return 0;
}
