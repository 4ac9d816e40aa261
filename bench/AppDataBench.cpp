// App-data stores and the text reader: a cached read, a stored write (temporary file,
// sync, rename) and tokenizing a text file.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "CAppData.h"
#include "CMemoryReader.h"
#include "CTextReader.h"

namespace {

// A temporary library folder for the stores, removed at the end of each benchmark.
struct Prefs {
  Prefs() {
    char pattern[] = "/tmp/zunbenchXXXXXX";
    const char* made = mkdtemp(pattern);
    if (made) {
      path = made;
      setenv("ZUN_USER_LIBRARY_DIR", made, 1);
    }
  }
  ~Prefs() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
  std::string path;
};

void BM_AppDataCachedRead(benchmark::State& state) {
  Prefs prefs;
  zun::CAppDataGlobal store(zun::CString("Tembrik"));
  const zun::CString name("frames-per-second");
  zun::CAppData::writeString(&store, name, zun::CString("40"), nullptr);
  for (auto _ : state) {
    zun::CString v = zun::CAppData::readString(&store, name, zun::CString("0"));
    benchmark::DoNotOptimize(v);
  }
}
BENCHMARK(BM_AppDataCachedRead);

void BM_AppDataWrite(benchmark::State& state) {
  Prefs prefs;
  zun::CAppDataGlobal store(zun::CString("Tembrik"));
  const zun::CString name("blob");
  zun::CByteBuffer data;
  data.resize(uint32_t(state.range(0)));
  for (uint32_t i = 0; i < data.size(); ++i) data.data()[i] = uint8_t(i * 31);
  for (auto _ : state) benchmark::DoNotOptimize(store.write(name, data, nullptr, zun::kAppDataRaw));
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_AppDataWrite)->Arg(64)->Arg(65536);

void BM_TextReaderIdentifiers(benchmark::State& state) {
  std::string text;
  while (text.size() < 1 << 20) text += "  name_12 = 'value' // comment\n  /* block */ other.id\n";
  for (auto _ : state) {
    zun::CMemoryReader memory(text.data(), int32_t(text.size()));
    zun::CTextReader reader;
    reader.open(memory, zun::CString("bench"), false, zun::CTextReader::kUtf8);
    uint32_t c = 0;
    do {
      zun::CError::free(reader.readChar(c));
    } while (c != 0);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_TextReaderIdentifiers);

}  // namespace

BENCHMARK_MAIN();
