/*
 * Maps upper-case exception class names to engine error codes through one fixed table that is
 * searched from the top.
 */
#include "compiler/exception_classes.h"

namespace kx::compiler {

using script::ErrorCode;

const ExceptionClass* findExceptionClass(const std::string& upper) {
    // Built on the first call and kept until the program ends, so the returned pointers stay valid
    // and callers need not free them. EXCEPTION covers no listed code, so the code it is raised
    // with has its own field.
    static const ExceptionClass kClasses[] = {
        {"EXCEPTION", {}, ErrorCode::ExceptionRaised},
        {"EDIVBYZERO", {ErrorCode::DivideByZero}, ErrorCode::DivideByZero},
        {"ERANGEERROR", {ErrorCode::OutOfRange, ErrorCode::OutOfRecordFieldsRange}, ErrorCode::OutOfRange},
        {"EMATHERROR", {ErrorCode::MathError}, ErrorCode::MathError},
        {"EACCESSVIOLATION",
         {ErrorCode::NullPointerException, ErrorCode::CouldNotCallProc},
         ErrorCode::NullPointerException},
        {"EVARIANTERROR",
         {ErrorCode::NullVariantError, ErrorCode::TypeMismatch},
         ErrorCode::NullVariantError},
        {"EINTFCASTERROR", {ErrorCode::InterfaceNotSupported}, ErrorCode::InterfaceNotSupported},
        {"EOUTOFMEMORY", {ErrorCode::OutOfMemory}, ErrorCode::OutOfMemory},
    };
    for (const ExceptionClass& c : kClasses)
        if (upper == c.name) return &c;
    return nullptr;
}

}  // namespace kx::compiler
