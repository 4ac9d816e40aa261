// palettegen: writes the embedded defaults of the colour scheme from a description.
//
//   palettegen [--palette <path>] <description> <cache output> <parameter output>
//
// <description> is a compiled description, loaded into the object "ui" of a fresh editor
// tree; the palette is found at <path> ("ui.palette" by default). Every colour takes its
// description's values (as with palette parameter data that lists no colour), and the
// tool writes the app-data items "ui-palette-cache" (every computed record) and
// "uicolor-palette" (every editable colour's values) as tagged blocks ("adat"), meant to be
// embedded as "AppDataLocal_ui-palette-cache" and "AppDataLocal_uicolor-palette". No user
// folder is read, so the output depends on the description only.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "CAppData.h"
#include "CClassInfo.h"
#include "CDynamicPalette.h"
#include "CFileStream.h"
#include "CNotifyServer.h"
#include "CResourceReader.h"
#include "CStreamFields.h"
#include "CWriteSeqBuffer.h"
#include "ToolFiles.h"
#include "SystemTypes.h"

using namespace zun;

namespace {

int fail(CError* e) {
  return reportToolError("palettegen", e);
}

}  // namespace

int main(int argc, char** argv) {
  std::string palettePath = "ui.palette";
  int i = 1;
  if (i + 1 < argc && !std::strcmp(argv[i], "--palette")) {
    palettePath = argv[i + 1];
    i += 2;
  }
  if (argc - i != 3) {
    std::fprintf(stderr,
                 "usage: palettegen [--palette <path>] <description> <cache output> "
                 "<parameter output>\n");
    return 2;
  }
  const CString descriptionPath(argv[i]), cachePath(argv[i + 1]), paramPath(argv[i + 2]);

  CByteBuffer file;
  if (CError* e = readToolFile(descriptionPath, file)) return fail(e);
  const CByteBuffer description = resourceBlock(file);
  const CEmbeddedResource table[] = {{description.data(), "palettegen-description"},
                                     {nullptr, nullptr}};
  CEmbeddedResources::index(table);
  // No user folder and no embedded cache: every colour is computed from the description.
  ::setenv("ZUN_USER_LIBRARY_DIR", "/dev/null/palettegen", 1);
  CAppData::startup(CString("Tembrik"), CString("Audio Plug-Ins"), CString("Surgewinder"));
  if (CError* e = registerSystemTypes()) return fail(e);
  // Objects stay writable only below a process with a shared object.
  CObject::setSharedObject(poolNew<CObject>(poolNew<CNotifyServer>()));
  CObject* root = poolNew<CObject>(poolNew<CNotifyServer>());
  CObject* ui = nullptr;
  if (CError* e = root->addChild(&ui, CString("core:object"), CString("ui"), false)) return fail(e);
  if (CError* e = ui->loadXMLData(CString("palettegen-description"), false)) return fail(e);
  auto* palette = dynamic_cast<CDynamicPalette*>(root->findObject(CString(palettePath.c_str())));
  if (!palette) {
    std::fprintf(stderr, "palettegen: no palette '%s' in %s\n", palettePath.c_str(), argv[i]);
    return 1;
  }

  // Parameter data that lists no colour: every editable colour takes its defaults.
  CWriteSeqBuffer reset;
  if (CError* e = CStreamFields::writeU32(reset, CDynamicPalette::kParamVersion)) return fail(e);
  if (CError* e = reset.writeString(CString())) return fail(e);
  CByteBuffer resetBytes;
  reset.copyTo(resetBytes);
  if (CError* e = palette->applyParamData(resetBytes)) return fail(e);

  CWriteSeqBuffer cache;
  palette->writeCache(cache);
  CByteBuffer cacheBytes;
  cache.copyTo(cacheBytes);
  if (CError* e = CFileWriter::writeCompressedFile(cachePath, cacheBytes, kAppDataRaw))
    return fail(e);
  CWriteSeqBuffer params;
  if (CError* e = palette->writeColorParams(params)) return fail(e);
  CByteBuffer paramBytes;
  params.copyTo(paramBytes);
  if (CError* e = CFileWriter::writeCompressedFile(paramPath, paramBytes, kAppDataRaw))
    return fail(e);
  std::printf("palettegen: %d records, %d colours\n", palette->colorData().count(),
              palette->colors().count());
  return 0;
}
