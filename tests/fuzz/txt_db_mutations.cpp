// Without libFuzzer: runs the text database target over the seed files of
// a folder and a bounded number of mutations of them that favour the
// characters the reader decides on (tab, line feed, backslash, '#', NUL)
// and long lines, with a fixed seed so that a failure repeats.
// Arguments: seed folder, [iterations].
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

std::vector<Input> read_seeds(const char* folder) {
  std::vector<Input> seeds;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::ifstream file(entry.path(), std::ios::binary);
    seeds.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  return seeds;
}

void mutate(Input& input, std::mt19937& rng) {
  static constexpr uint8_t decisive[] = {'\t', '\n', '\\', '#', 0, 'a'};
  auto position = [&](size_t extra) { return static_cast<long>(rng() % (input.size() + extra)); };
  switch (rng() % 5) {
    case 0:
      if (!input.empty()) input[static_cast<size_t>(position(0))] = static_cast<uint8_t>(rng());
      break;
    case 1:
      input.insert(input.begin() + position(1), decisive[rng() % sizeof decisive]);
      break;
    case 2:
      if (!input.empty()) input.erase(input.begin() + position(0));
      break;
    case 3: {
      // A run long enough to take the line past the buffer's first size.
      size_t run = 1 + rng() % 1200;
      input.insert(input.begin() + position(1), run, static_cast<uint8_t>('a' + rng() % 3));
      break;
    }
    default:
      if (!input.empty()) input.resize(static_cast<size_t>(position(0)));
      break;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  long iterations = argc > 2 ? std::atol(argv[2]) : 20000;
  const std::vector<Input> seeds = read_seeds(argv[1]);
  if (seeds.empty()) return 2;
  for (const auto& s : seeds) LLVMFuzzerTestOneInput(s.data(), s.size());
  std::mt19937 rng(12345);
  for (long i = 0; i < iterations; ++i) {
    Input input = seeds[rng() % seeds.size()];
    for (int e = 1 + static_cast<int>(rng() % 4); e > 0; --e) mutate(input, rng);
    LLVMFuzzerTestOneInput(input.data(), input.size());
  }
  std::printf("%ld inputs\n", static_cast<long>(seeds.size()) + iterations);
  return 0;
}
