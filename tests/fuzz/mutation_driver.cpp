// Without libFuzzer: runs the fuzz target over the seed files of a folder
// and a bounded number of random mutations of them, with a fixed seed so
// that a failure repeats. Besides byte edits, the mutations copy bytes that
// the input already holds (the format's own separators and brackets) and
// insert long runs of them, which takes line-based readers past their
// buffer sizes. Arguments: iterations, seed folder.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

using Input = std::vector<uint8_t>;

// The folder's files in name order, so that the runs repeat.
std::vector<Input> read_seeds(const char* folder) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  std::vector<Input> seeds;
  for (const auto& file : files) {
    std::ifstream in(file, std::ios::binary);
    seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return seeds;
}

void mutate(Input& input, std::mt19937& rng) {
  auto position = [&](size_t extra) { return static_cast<long>(rng() % (input.size() + extra)); };
  switch (rng() % 6) {
    case 0:
      if (!input.empty()) input[static_cast<size_t>(position(0))] = static_cast<uint8_t>(rng());
      break;
    case 1:
      if (!input.empty()) input.erase(input.begin() + position(0));
      break;
    case 2:
      input.insert(input.begin() + position(1), static_cast<uint8_t>(rng()));
      break;
    case 3:
      if (!input.empty()) input.insert(input.begin() + position(1), input[static_cast<size_t>(position(0))]);
      break;
    case 4:
      if (!input.empty()) {
        uint8_t byte = input[static_cast<size_t>(position(0))];
        input.insert(input.begin() + position(1), 1 + rng() % 1200, byte);
      }
      break;
    default:
      if (!input.empty()) input.resize(static_cast<size_t>(position(0)));
      break;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s iterations seed-folder\n", argv[0]);
    return 2;
  }
  long iterations = std::atol(argv[1]);
  const std::vector<Input> seeds = read_seeds(argv[2]);
  if (seeds.empty()) {
    std::fprintf(stderr, "no seeds\n");
    return 1;
  }
  std::mt19937 rng(12345);
  for (const auto& s : seeds) LLVMFuzzerTestOneInput(s.data(), s.size());
  for (long i = 0; i < iterations; ++i) {
    Input input = seeds[rng() % seeds.size()];
    for (int e = 1 + static_cast<int>(rng() % 4); e > 0; --e) mutate(input, rng);
    LLVMFuzzerTestOneInput(input.data(), input.size());
  }
  std::printf("%ld inputs\n", static_cast<long>(seeds.size()) + iterations);
  return 0;
}
