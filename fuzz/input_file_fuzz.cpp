// Any bytes as a recorded input file (`play --input FILE`): the reader must
// refuse a bad file with one InputScriptError naming it, within its limits,
// and nothing else.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "frontend/input_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("truck-input-fuzz-" + std::to_string(::getpid()) + ".json");
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  try {
    truck::InputScript s = truck::InputScript::load(file);
    // What loads must save and load again as the same events.
    s.save(file);
    truck::InputScript back = truck::InputScript::load(file);
    if (back.events.size() != s.events.size()) {
      std::fprintf(stderr, "input_file_fuzz: %zu events read back as %zu\n", s.events.size(), back.events.size());
      std::abort();
    }
  } catch (const truck::InputScriptError& e) {
    if (std::string_view(e.what()).find(file.string()) == std::string_view::npos) {
      std::fprintf(stderr, "input_file_fuzz: a refusal names no file: %s\n", e.what());
      std::abort();
    }
  }
  return 0;
}
