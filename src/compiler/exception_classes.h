// The exception classes a script can name in `raise` and `on` handlers. The engine knows no
// classes, only error codes: each class stands for the codes of the errors it covers, and is
// raised with the first of them.
#pragma once

#include <string>
#include <vector>

#include "script/errors.h"

namespace kx::compiler {

struct ExceptionClass {
    const char* name;
    std::vector<script::ErrorCode> codes;  // empty: every error (Exception itself)
    script::ErrorCode raisedAs;
};

// The class of that upper-case name, or null.
const ExceptionClass* findExceptionClass(const std::string& upper);

}  // namespace kx::compiler
