// Options of a benchmark program that Google Benchmark does not know.
#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace bench {

// The value of the option `flag` ("--name=") and takes it out of the
// arguments; `otherwise` when it is not given.
inline std::string take_option(int& argc, char** argv, const std::string& flag,
                               const std::string& otherwise) {
  std::string value = otherwise;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind(flag, 0) == 0) {
      value = arg.substr(flag.size());
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  return value;
}

// The numbers of a list such as "25,30".
inline std::vector<int> numbers_of(const std::string& list) {
  std::vector<int> v;
  std::istringstream in(list);
  std::string item;
  while (std::getline(in, item, ',')) v.push_back(std::stoi(item));
  return v;
}

}  // namespace bench
