// Files and folders of the tests: whole files as bytes, and a folder of its own for each test.
#pragma once

#include <filesystem>
#include <string>

namespace kx::testing {

// The file's bytes; empty when it cannot be read.
std::string readFile(const std::filesystem::path& path);
// Replaces the file (or makes it) with `bytes`.
void writeFile(const std::filesystem::path& path, const std::string& bytes);

// "<Suite>_<Test>" of the running test, the '/' of parameterised names made '_'.
std::string testName();
// <build>/test-output/<area>/<testName()>, made empty.
std::string freshTestFolder(const std::string& area);

}  // namespace kx::testing
