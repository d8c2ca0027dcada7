#pragma once
// The command line the benchmark programs share: --help, a few words in
// fixed places, nothing else. Wrong usage ends the program with status 2, so
// that a mistyped run does not print figures of something else.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

struct BenchUsage {
  const char* program;  // "cia_bench"
  const char* words;    // "[million ticks]"
  const char* measures; // what the figures are ("the host time of ..."), for
                        // --help and the first line of the output
  const char* details;  // the words explained, or ""
};

[[noreturn]] inline void bench_usage_error(const BenchUsage& u, const std::string& what) {
  std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", u.program, what.c_str(), u.program);
  std::exit(2);
}

// The words after the program name; --help prints the usage and ends the
// program, any other option or more than max_words words are wrong usage.
inline std::vector<std::string> bench_args(int argc, char** argv, const BenchUsage& u,
                                           std::size_t max_words) {
  std::vector<std::string> words;
  bool options_ended = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (!options_ended && a == "--") {
      options_ended = true;
    } else if (!options_ended && (a == "--help" || a == "-h")) {
      std::printf("Usage: %s%s%s\nPrints %s.\n%s", u.program, *u.words ? " " : "", u.words,
                  u.measures, u.details);
      std::exit(0);
    } else if (!options_ended && a.size() > 1 && a[0] == '-') {
      bench_usage_error(u, "unknown option " + a);
    } else {
      words.push_back(a);
    }
  }
  if (words.size() > max_words)
    bench_usage_error(u, "too many arguments (at most " + std::to_string(max_words) + ")");
  return words;
}

// A number from min to max, or wrong usage naming it.
inline double bench_number(const BenchUsage& u, const std::string& word, const char* what,
                           double min, double max) {
  errno = 0;
  char* end = nullptr;
  const double v = std::strtod(word.c_str(), &end);
  if (word.empty() || errno != 0 || *end != 0 || !(v >= min && v <= max))
    bench_usage_error(u, "invalid " + std::string(what) + ": " + word);
  return v;
}

// A whole number from min to max, or wrong usage naming it.
inline long bench_count(const BenchUsage& u, const std::string& word, const char* what, long min,
                        long max) {
  const double v = bench_number(u, word, what, double(min), double(max));
  if (v != double(long(v))) bench_usage_error(u, "invalid " + std::string(what) + ": " + word);
  return long(v);
}

// The first line of the output: which program measures what.
inline void bench_header(const BenchUsage& u) {
  std::printf("%s: %s\n", u.program, u.measures);
  std::fflush(stdout);
}
