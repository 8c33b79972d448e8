// Error codes of the executer, their texts, and the exceptions that native code and the value
// operations raise. Any exception that reaches the interpreter is translated into an error code
// (see TPSExec::recordException).
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kx::script {

enum class ErrorCode : uint8_t {
    NoError = 0,
    CannotImport = 1,
    InvalidType = 2,
    InternalError = 3,
    InvalidHeader = 4,
    InvalidOpcode = 5,
    InvalidOpcodeParameter = 6,
    NoMainProc = 7,
    OutOfGlobalVarsRange = 8,
    OutOfProcRange = 9,
    OutOfRange = 10,
    OutOfStackRange = 11,
    TypeMismatch = 12,
    UnexpectedEndOfFile = 13,
    VersionError = 14,
    DivideByZero = 15,
    MathError = 16,
    CouldNotCallProc = 17,
    OutOfRecordFieldsRange = 18,
    OutOfMemory = 19,
    ExceptionRaised = 20,
    NullPointerException = 21,
    NullVariantError = 22,
    InterfaceNotSupported = 23,
    CustomError = 24,
};

// The text the host shows for an error. Only the low 7 bits of the code are looked at.
std::string errorText(ErrorCode code, std::string_view param);
std::string errorText(uint8_t code, std::string_view param);

// Raised by native code when a script procedure it ran failed; carries where it failed.
class EPSException : public std::runtime_error {
  public:
    EPSException(const std::string& message, void* exec, uint32_t procNo, uint32_t position)
        : std::runtime_error(message), exec_(exec), procNo_(procNo), position_(position) {}
    void* exec() const { return exec_; }
    uint32_t procNo() const { return procNo_; }
    uint32_t position() const { return position_; }

  private:
    void* exec_;
    uint32_t procNo_;
    uint32_t position_;
};

// An integer (or real) division by zero; recorded as DivideByZero.
class EDivByZero : public std::runtime_error {
  public:
    EDivByZero() : std::runtime_error("Division by zero") {}
};

// Any other floating-point fault; recorded as MathError.
class EMathError : public std::runtime_error {
  public:
    explicit EMathError(const std::string& message) : std::runtime_error(message) {}
};

// An ordinary exception with a message, the form the value readers raise ("Type Mismatch").
class EScriptError : public std::runtime_error {
  public:
    explicit EScriptError(const std::string& message) : std::runtime_error(message) {}
};

// Raised when the script arena cannot give more memory; recorded as OutOfMemory.
class EOutOfMemory : public std::runtime_error {
  public:
    EOutOfMemory() : std::runtime_error("Out Of Memory") {}
};

[[noreturn]] void raiseTypeMismatch();

}  // namespace kx::script
