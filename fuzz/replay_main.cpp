// Runs a fuzz target over files instead of generated inputs: every regular file of every
// folder named on the command line (or a file named directly), in name order, so a replay
// is the same on every machine. A folder that does not exist is no error: a target may have
// no kept regression inputs yet. A broken property aborts inside the target; the last
// "input:" line on stderr names the file that broke it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

std::vector<std::filesystem::path> InputsOf(const std::filesystem::path& place) {
  std::vector<std::filesystem::path> inputs;
  std::error_code ec;
  if (std::filesystem::is_regular_file(place, ec)) {
    inputs.push_back(place);
  } else if (std::filesystem::is_directory(place, ec)) {
    for (const auto& entry : std::filesystem::directory_iterator(place)) {
      if (entry.is_regular_file()) inputs.push_back(entry.path());
    }
  }
  std::sort(inputs.begin(), inputs.end());
  return inputs;
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t count = 0;
  for (int i = 1; i < argc; ++i) {
    for (const auto& path : InputsOf(argv[i])) {
      std::ifstream in(path, std::ios::binary);
      if (!in) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return 1;
      }
      std::string data(std::istreambuf_iterator<char>(in), {});
      std::fprintf(stderr, "input: %s\n", path.c_str());
      // A copy of exactly the file's size, so a read past the end is a read past the buffer.
      std::vector<std::uint8_t> bytes(data.begin(), data.end());
      LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
      ++count;
    }
  }
  if (count == 0) {
    // A target whose corpus went missing would otherwise pass without testing anything.
    std::fprintf(stderr, "no inputs found\n");
    return 1;
  }
  std::fprintf(stderr, "%zu inputs replayed\n", count);
  return 0;
}
