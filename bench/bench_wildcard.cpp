// How long a mask test takes per directory entry: a folder of 20,000 names (some with
// double-byte characters) against the masks users type most.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/sjis.h"
#include "platform/wildcard.h"

int main() {
  using namespace sumbra;
  std::vector<std::string> names;
  const std::string kanji = sjis::Cp932("表示ソフト");
  for (int i = 0; i < 20000; ++i) {
    // Stems repeat every 3 names and extensions every 5, so each stem meets each extension within
    // 15 names. For example, 5 gives "report_5.txt", while 6 gets the double-byte stem and ".TXT".
    std::string name = (i % 3 == 0 ? kanji : std::string("report_")) + std::to_string(i);
    static const char* const kExtensions[] = {".txt", ".TXT", ".doc", "", ".tar.gz"};
    name += kExtensions[i % 5];
    names.push_back(name);
  }
  const char* const masks[] = {"*.*", "*.TXT", "*.", "REPORT_1????.*", "*1*2*3*", "A.TXT"};
  const int rounds = 20;
  for (const char* mask : masks) {
    // Built before the clock starts, so the figures cover matching alone.
    wildcard::Pattern pattern(mask);
    std::size_t matched = 0;
    auto start = std::chrono::steady_clock::now();
    for (int round = 0; round < rounds; ++round) {
      for (const std::string& name : names) matched += pattern.Matches(name) ? 1 : 0;
    }
    // Held in nanoseconds over all rounds: 40,000,000 ns for 20 rounds comes to 100 ns per name
    // and 2 ms per round.
    std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
    std::printf("%-16s %7zu matches per round  %8.1f ns per name  %6.2f ms per 20,000 names\n",
                mask, matched / rounds, took.count() / (rounds * names.size()),
                took.count() / rounds / 1e6);
  }
  return 0;
}
