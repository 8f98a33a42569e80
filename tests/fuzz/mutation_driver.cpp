// Without libFuzzer: runs the fuzz target over seed encodings and a bounded
// number of random mutations of them, with a fixed seed so that a failure
// repeats. Arguments: [iterations [seed folder]]; without a folder the
// seeds are the built-in encodings.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

// The folder's files in name order, so that the runs repeat.
std::vector<std::vector<uint8_t>> read_seeds(const char* folder) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  std::vector<std::vector<uint8_t>> seeds;
  for (const auto& file : files) {
    std::ifstream in(file, std::ios::binary);
    seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return seeds;
}

}  // namespace

int main(int argc, char** argv) {
  long iterations = argc > 1 ? std::atol(argv[1]) : 20000;
  using seed_list = std::vector<std::vector<uint8_t>>;
  const seed_list seeds = argc > 2 ? read_seeds(argv[2]) : seed_list{
      {0x30, 0x16, 0x06, 0x05, 0x2B, 0x0E, 0x03, 0x02, 0x1A, 0x04, 0x03, 0x65, 0x6D, 0x62, 0x31,
       0x00, 0x02, 0x01, 0x05, 0xA4, 0x03, 0x02, 0x01, 0x07},
      {0x30, 0x80, 0x06, 0x03, 0x2A, 0x03, 0x04, 0x24, 0x80, 0x04, 0x01, 0x01, 0x00, 0x00, 0x01,
       0x01, 0xFF, 0xA1, 0x80, 0x05, 0x00, 0x02, 0x01, 0x01, 0x00, 0x00, 0xA2, 0x04, 0x30, 0x02,
       0x0C, 0x00, 0x13, 0x01, 0x41, 0x03, 0x02, 0x07, 0x80, 0x00, 0x00},
      {0x31, 0x05, 0x02, 0x01, 0x01, 0x05, 0x00},
      {0x17, 0x0D, '2', '0', '1', '2', '3', '1', '2', '3', '5', '9', '5', '9', 'Z'},
      {0x1F, 0x81, 0x80, 0x01, 0x00},
  };
  if (seeds.empty()) {
    std::fprintf(stderr, "no seeds\n");
    return 1;
  }
  std::mt19937 rng(12345);
  long runs = 0;
  for (const auto& s : seeds) {
    LLVMFuzzerTestOneInput(s.data(), s.size());
    ++runs;
  }
  for (long i = 0; i < iterations; ++i) {
    std::vector<uint8_t> input = seeds[rng() % seeds.size()];
    int edits = 1 + static_cast<int>(rng() % 4);
    for (int e = 0; e < edits; ++e) {
      switch (rng() % 4) {
        case 0:
          if (!input.empty()) input[rng() % input.size()] = static_cast<uint8_t>(rng());
          break;
        case 1:
          if (!input.empty()) input.erase(input.begin() + static_cast<long>(rng() % input.size()));
          break;
        case 2:
          input.insert(input.begin() + static_cast<long>(rng() % (input.size() + 1)),
                       static_cast<uint8_t>(rng()));
          break;
        default:
          if (!input.empty()) input.resize(rng() % input.size());
          break;
      }
    }
    LLVMFuzzerTestOneInput(input.data(), input.size());
    ++runs;
  }
  std::printf("%ld inputs\n", runs);
  return 0;
}
