#pragma once

#include <string>

namespace NX2Test {

// Absolute folders of the tree under test and of its build. They live in one compiled file, so the
// test sources carry no absolute paths and a compiler cache shares their objects between checkouts.
const std::string& sourceDir();
const std::string& binaryDir();

// sourceDir() / binaryDir() followed by a path that starts with '/'.
inline std::string sourcePath(const char* rest) { return sourceDir() + rest; }
inline std::string binaryPath(const char* rest) { return binaryDir() + rest; }

} // namespace NX2Test
