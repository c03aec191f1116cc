#pragma once
// What the replays of kept fuzz inputs share: a test name made of a kept file's name.
#include <string>

namespace bq::test {

// The name with every character that is not a letter or digit made '_', as a test name
// must be.
inline std::string PlainTestName(std::string name) {
  for (char& c : name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!plain) c = '_';
  }
  return name;
}

}  // namespace bq::test
