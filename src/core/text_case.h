// Letter case in Windows-1252, the code page of scripts, their files and the names in scenes and
// packages: ASCII plus the accented letters that have a partner in the page.
#pragma once

#include <string>
#include <string_view>

namespace kx::core {

char ansiUpper(char c);
char ansiLower(char c);
std::string ansiUpperCase(std::string_view text);
std::string ansiLowerCase(std::string_view text);

}  // namespace kx::core
