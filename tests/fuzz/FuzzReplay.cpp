// The main of a fuzz target where libFuzzer is not linked (g++ builds, and ctest everywhere):
// every file named on the command line, or found below a named folder, is run once through the
// target, in name order. A failed check or a sanitizer report ends the program with an error.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
namespace FuzzEnv {
int filesBelowRoot();
}

int main(int argc, char** argv) {
  LLVMFuzzerInitialize(&argc, &argv);
  namespace fs = std::filesystem;
  std::vector<fs::path> inputs;
  for (int i = 1; i < argc; ++i) {
    const fs::path p(argv[i]);
    if (fs::is_directory(p)) {
      for (const auto& entry : fs::recursive_directory_iterator(p))
        if (entry.is_regular_file()) inputs.push_back(entry.path());
    } else if (fs::is_regular_file(p)) {
      inputs.push_back(p);
    } else {
      std::fprintf(stderr, "no such input: %s\n", argv[i]);
      return 2;
    }
  }
  std::sort(inputs.begin(), inputs.end());
  if (inputs.empty()) {
    std::fprintf(stderr, "no inputs\n");
    return 2;
  }
  // What the target sets up, and what the first input adds once (the database's log, the
  // settings file), may stay; what a later input makes must go with it, or a fuzz run of
  // millions of inputs fills the disk.
  int setUpFiles = -1;
  for (const fs::path& p : inputs) {
    std::ifstream in(p, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::fprintf(stderr, "%s\n", p.c_str());
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    const int files = FuzzEnv::filesBelowRoot();
    if (setUpFiles < 0) setUpFiles = files;
    if (files > setUpFiles) {
      std::fprintf(stderr, "%s left %d files or folders behind\n", p.c_str(), files - setUpFiles);
      return 1;
    }
  }
  std::fprintf(stderr, "%zu inputs ran\n", inputs.size());
  return 0;
}
