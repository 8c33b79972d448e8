// Turns script source into tokens. Skips the three comment forms; compiler directives in
// braces ({$...}) are reported as ignored with a warning.
#pragma once

#include <string_view>
#include <vector>

#include "compiler/diagnostics.h"
#include "compiler/token.h"

namespace kx::compiler {

// Tokenises the whole source. The result always ends with a Tok::End token; malformed input
// (an unterminated string or comment, a stray character) is reported and skipped.
std::vector<Token> tokenize(std::string_view source, Diagnostics& diags);

}  // namespace kx::compiler
