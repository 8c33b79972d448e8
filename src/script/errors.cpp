// The texts of the error codes.
#include "script/errors.h"

namespace kx::script {

std::string errorText(ErrorCode code, std::string_view param) {
    // The cast selects the overload below, which holds all the texts; without it this function
    // would call itself forever.
    return errorText(static_cast<uint8_t>(code), param);
}

std::string errorText(uint8_t code, std::string_view param) {
    // The top bit is ignored, so 0x85 gives the same text as 0x05.
    switch (static_cast<ErrorCode>(code & 0x7F)) {
        case ErrorCode::NoError:
            return "No Error";
        case ErrorCode::CannotImport: {
            std::size_t end = 0;
            // The name ends at the first control character, so "foo", a byte 1 and "bar" give
            // "Cannot Import foo". The cast keeps bytes above 127, which would be negative where
            // char is signed.
            while (end < param.size() && static_cast<uint8_t>(param[end]) >= 32)
                ++end;
            return "Cannot Import " + std::string(param.substr(0, end));
        }
        case ErrorCode::InvalidType:
            return "Invalid Type";
        case ErrorCode::InternalError:
            return "Internal error";
        case ErrorCode::InvalidHeader:
            return "Invalid Header";
        case ErrorCode::InvalidOpcode:
            return "Invalid Opcode";
        case ErrorCode::InvalidOpcodeParameter:
            return "Invalid Opcode Parameter";
        case ErrorCode::NoMainProc:
            return "no Main Proc";
        case ErrorCode::OutOfGlobalVarsRange:
            return "Out of Global Vars range";
        case ErrorCode::OutOfProcRange:
            return "Out of Proc Range";
        case ErrorCode::OutOfRange:
            return "Out Of Range";
        case ErrorCode::OutOfStackRange:
            return "Out Of Stack Range";
        case ErrorCode::TypeMismatch:
            return "Type Mismatch";
        case ErrorCode::UnexpectedEndOfFile:
            return "Unexpected End Of File";
        case ErrorCode::VersionError:
            return "Version error";
        case ErrorCode::DivideByZero:
            return "divide by Zero";
        case ErrorCode::MathError:
            return "Math error";
        case ErrorCode::CouldNotCallProc:
            return "Could not call proc";
        case ErrorCode::OutOfRecordFieldsRange:
            return "Out of Record Fields Range";
        case ErrorCode::OutOfMemory:
            return "Out Of Memory";
        case ErrorCode::ExceptionRaised:
            // The parameter is used here in full, control characters included, unlike the name for
            // CannotImport. Most other codes ignore it.
            return "Exception: " + std::string(param);
        case ErrorCode::NullPointerException:
            return "Null Pointer Exception";
        case ErrorCode::NullVariantError:
            return "Null variant error";
        case ErrorCode::InterfaceNotSupported:
            return "Interface not supported";
        case ErrorCode::CustomError:
            // The parameter is the whole message, with no prefix; an empty one gives an empty
            // text.
            return std::string(param);
    }
    // Reached by codes that match no case above. Keeping this outside the switch, with no default
    // label, lets a compiler warn when a new enumerator has no text.
    return "Unknown error";
}

void raiseTypeMismatch() {
    // Uses the same words as ErrorCode::TypeMismatch above; a change to one text needs the same
    // change in the other to keep them alike.
    throw EScriptError("Type Mismatch");
}

}  // namespace kx::script
