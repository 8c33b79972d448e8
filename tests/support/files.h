// Whole files as bytes, for the tests that make files and check what was written.
#pragma once

#include <filesystem>
#include <string>

namespace kx::testing {

// The file's bytes; empty when it cannot be read.
std::string readFile(const std::filesystem::path& path);
// Replaces the file (or makes it) with `bytes`.
void writeFile(const std::filesystem::path& path, const std::string& bytes);

}  // namespace kx::testing
