// The built-in procedures on their stack handlers.
//
// Stack positions: for a function the top cell is the result reference and the parameters
// follow downward in declaration order (the first just below the result); for a procedure the
// first parameter is the top cell. Cells are read through the stack accessors, whose "Type
// mismatch" exceptions name the built-in and the argument and are translated by the Call
// instruction.
#include "script/builtins/core_builtins.h"

#include <cmath>
#include <cstdint>
#include <numbers>

#include "script/bridge/registry.h"
#include "script/bridge/value_io.h"
#include "script/builtins/text_functions.h"
#include "script/exec.h"
#include "script/script_string.h"
#include "script/values.h"

namespace kx::script {
namespace {

using namespace builtins;

// The number of a stringBuiltin operation: the table stores it as the data of a built-in, and the
// handler gets it back from proc.data1 to choose its case. No operation has number 9, so that
// value ends in the default case.
enum Builtin : std::uintptr_t {
    kIntToStr = 0,
    kStrToInt = 1,
    kStrToIntDef = 2,
    kPos = 3,
    kCopy = 4,
    kDelete = 5,
    kInsert = 6,
    kStrGet = 7,
    kStrSet = 8,
    kUpperCase = 10,
    kLowerCase = 11,
    kTrim = 12,
    kLength = 13,
    kSetLength = 14,
    kSin = 15,
    kCos = 16,
    kSqrt = 17,
    kRound = 18,
    kTrunc = 19,
    kInt = 20,
    kPi = 21,
    kAbs = 22,
    kStrToFloat = 23,
    kFloatToStr = 24,
    kPadL = 25,
    kPadR = 26,
    kPadZ = 27,
    kReplicate = 28,
    kAssigned = 29,
    kRaiseLastException = 30,
    kRaiseException = 31,
    kExceptionType = 32,
    kExceptionParam = 33,
    kExceptionProc = 34,
    kExceptionPos = 35,
    kExceptionToString = 36,
    kAnsiUpperCase = 37,
    kAnsiLowerCase = 38,
    kStrToInt64 = 39,
    kInt64ToStr = 40,
    kSizeOf = 41,
};

// The cells of one built-in call, read and written through the stack accessors; a cell that does
// not hold what the built-in wants raises an error naming the built-in and the argument
// ("COPY: argument 2: Type Mismatch"). Functions have their result on top, then the arguments.
class BuiltinCells {
  public:
    // A declaration whose first byte is not zero marks a function; an empty one counts as a
    // procedure. The flag affects only how errors number the arguments, not which cell an index
    // reaches.
    BuiltinCells(TPSStack& stack, const TPSExternalProcRec& proc)
        : stack_(stack), name_(proc.name), function_(!proc.decl.empty() && proc.decl[0] != 0) {}

    // Unlike the typed accessors this one is not guarded and can give null, so its callers test
    // the cell before using it.
    TPSCell* at(std::int64_t index) const { return stack_.at(index); }
    std::int32_t getInt(std::int64_t index) const {
        return guarded(index, [&] { return stack_.getInt(index); });
    }
    std::uint32_t getUInt(std::int64_t index) const {
        return guarded(index, [&] { return stack_.getUInt(index); });
    }
    std::int64_t getInt64(std::int64_t index) const {
        return guarded(index, [&] { return stack_.getInt64(index); });
    }
    long double getReal(std::int64_t index) const {
        return guarded(index, [&] { return stack_.getReal(index); });
    }
    std::string getString(std::int64_t index) const {
        return guarded(index, [&] { return stack_.getString(index); });
    }
    std::uint32_t getStringLength(std::int64_t index) const {
        return guarded(index, [&] { return stack_.getStringLength(index); });
    }
    // The setters are const because they change the stack's cells and not this wrapper, which lets
    // the handlers hold it as a const local.
    void setInt(std::int64_t index, std::int32_t value) const {
        guarded(index, [&] { stack_.setInt(index, value); });
    }
    void setInt64(std::int64_t index, std::int64_t value) const {
        guarded(index, [&] { stack_.setInt64(index, value); });
    }
    void setReal(std::int64_t index, long double value) const {
        guarded(index, [&] { stack_.setReal(index, value); });
    }
    void setString(std::int64_t index, std::string_view value) const {
        guarded(index, [&] { stack_.setString(index, value); });
    }
    // The value a var parameter references (the cell is a Pointer to it).
    ValueRef referenced(std::int64_t index) const {
        // Both the missing-cell check and the following of the pointer run inside guarded, so an
        // EScriptError from either one names the built-in and the argument.
        return guarded(index, [&] {
            TPSCell* cell = stack_.at(index);
            if (cell == nullptr) raiseTypeMismatch();
            return followed(ValueRef{cell->data(), cell->type});
        });
    }

  private:
    // Runs one stack access and adds the place to an EScriptError raised by it. Exceptions of
    // unrelated types pass through unchanged. The return type follows the access, so the same
    // wrapper serves getters and the setters that return nothing.
    template <typename Access>
    auto guarded(std::int64_t index, Access access) const -> decltype(access()) {
        try {
            return access();
        } catch (const EScriptError& error) {
            throw EScriptError(name_ + ": " + which(index) + ": " + error.what());
        }
    }
    // Turns a stack index into the argument number a script author counts. In a function -1 is the
    // result and -2 is argument 1, so index -4 of COPY is argument 3; in a procedure -1 is already
    // argument 1.
    std::string which(std::int64_t index) const {
        if (function_ && index == -1) return "result";
        return "argument " + std::to_string(function_ ? -index - 1 : -index);
    }

    TPSStack& stack_;
    // Borrowed from the procedure record, so a BuiltinCells must not outlive it; the handlers
    // create one for each call.
    const std::string& name_;
    bool function_;
};

// A var parameter that must be a String: its value bytes, or null when it is something else.
void* stringVariable(const BuiltinCells& stack, std::int64_t index) {
    // The cell has to be a Pointer, as a var parameter is passed. It carries the type and the
    // address of the variable, and both must be present before the type is examined. Handlers
    // answer a null from here by returning false.
    TPSCell* cell = stack.at(index);
    if (cell == nullptr || cell->type->baseType != BaseType::Pointer) return nullptr;
    const TPSTypeRec* type = pointerType(cell->data());
    void* target = pointerTarget(cell->data());
    return type != nullptr && target != nullptr && type->baseType == BaseType::String ? target : nullptr;
}

// Integer part of a real, refusing what no 64-bit integer can hold.
std::int64_t checkedInteger(long double value) {
    // The limit lies a little below 2^63 (about 9.223e18), so the cast below cannot overflow in
    // either direction; the few values between the two are refused as well. NaN and the infinities
    // are caught by isfinite, as a comparison with the limit would let NaN through.
    if (!std::isfinite(value) || std::fabs(value) >= 9.2e18L)
        throw EMathError("Invalid floating point operation");
    return static_cast<std::int64_t>(value);
}

// Records the error in the executer and does not throw, so the calling case still chooses its own
// return value.
void outOfStringRange(TPSExec& exec) {
    exec.recordError(ErrorCode::CustomError, "Out Of String Range");
}

// Decides what ASSIGNED answers for a value whose pointer was already followed. "Assigned" means
// nonzero for integers and characters, not empty for strings, and a non-null word for arrays and
// classes.
bool assignedValue(ValueRef value) {
    switch (value.type->baseType) {
        case BaseType::U8:
        case BaseType::S8:
        case BaseType::U16:
        case BaseType::S16:
        case BaseType::U32:
        case BaseType::S32:
        case BaseType::S64:
        case BaseType::Char:
            return readS64(value.data, value.type) != 0;
        case BaseType::String:
            return stringLength(value.data) != 0;
        case BaseType::PChar: {
            // A null PChar and one that points at an empty text both count as unassigned; the null
            // test must come first, since the second test reads the character.
            const auto* chars = static_cast<const char*>(loadPointer(value.data));
            return chars != nullptr && chars[0] != '\0';
        }
        case BaseType::Array:
        case BaseType::Class:
            // Only the stored word is compared with null; the object of a Class value is not
            // looked up.
            return loadPointer(value.data) != nullptr;
        default:
            // Types without a notion of being assigned, such as reals and records, end here. This
            // runs outside guarded, so the message carries no built-in name or argument number.
            throw EScriptError("Could not call proc");
    }
}

// Serves every built-in whose table row names it, with the number in proc.data1 as the selector.
// Arguments are converted to C++ values before the setter for cell -1 runs, so an argument that
// raises leaves the result cell untouched. False is returned when a var parameter is not a String,
// when a cell is missing, or after an error was recorded for the script.
bool stringBuiltin(TPSExec& exec, TPSExternalProcRec& proc, TPSStack&, TPSStack& cells) {
    const BuiltinCells stack(cells, proc);
    switch (reinterpret_cast<std::uintptr_t>(proc.data1)) {
        case kIntToStr:
            stack.setString(-1, intToStr(stack.getInt(-2)));
            return true;
        case kStrToInt:
            stack.setInt(-1, strToInt(stack.getString(-2)));
            return true;
        case kStrToIntDef:
            // The argument of value_or is evaluated before the call, so the default cell is read
            // even when the text parses, and a default of the wrong type raises in both cases.
            stack.setInt(-1, parseInt32(stack.getString(-2)).value_or(stack.getInt(-3)));
            return true;
        case kPos:
            stack.setInt(-1, pos(stack.getString(-2), stack.getString(-3)));
            return true;
        case kCopy:
            stack.setString(-1, copy(stack.getString(-2), stack.getInt(-3), stack.getInt(-4)));
            return true;
        case kDelete: {
            void* s = stringVariable(stack, -1);
            if (s == nullptr) return false;
            // The edit is made on a separate copy and assigned back at the end, so an exception
            // while reading Index or Count leaves the script's variable as it was.
            std::string text(stringView(s));
            deleteChars(text, stack.getInt(-2), stack.getInt(-3));
            stringAssign(s, text);
            return true;
        }
        case kInsert: {
            // The string to change is the second parameter here, hence cell -2; the text to insert
            // is on top at -1.
            void* s = stringVariable(stack, -2);
            if (s == nullptr) return false;
            std::string text(stringView(s));
            insertChars(stack.getString(-1), text, stack.getInt(-3));
            stringAssign(s, text);
            return true;
        }
        case kStrGet: {
            void* s = stringVariable(stack, -2);
            if (s == nullptr) return false;
            const std::int32_t index = stack.getInt(-3);
            // Script strings count from 1. Testing for values below 1 first keeps a negative index
            // from turning into a huge unsigned one. For "abc" the indexes 1 to 3 pass, and 3
            // reads element 2 of the view; an empty string refuses every index.
            if (index < 1 || static_cast<std::uint32_t>(index) > stringLength(s)) {
                outOfStringRange(exec);
                return false;
            }
            // Going through an unsigned byte keeps characters above 127 positive: the byte 0xE9 is
            // stored as 233, not as -23.
            stack.setInt(-1, static_cast<std::uint8_t>(stringView(s)[static_cast<std::size_t>(index - 1)]));
            return true;
        }
        case kStrSet: {
            void* s = stringVariable(stack, -3);
            if (s == nullptr) return false;
            const std::int32_t index = stack.getInt(-2);
            if (index < 1 || static_cast<std::uint32_t>(index) > stringLength(s)) {
                outOfStringRange(exec);
                return true;
            }
            stringUnique(s)[index - 1] = static_cast<char>(stack.getUInt(-1));
            return true;
        }
        case kUpperCase:
            stack.setString(-1, upperCaseAscii(stack.getString(-2)));
            return true;
        case kLowerCase:
            stack.setString(-1, lowerCaseAscii(stack.getString(-2)));
            return true;
        case kTrim:
            stack.setString(-1, trim(stack.getString(-2)));
            return true;
        case kLength:
            // Asks for the length directly, which avoids copying the whole text through getString
            // just to count it.
            stack.setInt(-1, static_cast<std::int32_t>(stack.getStringLength(-2)));
            return true;
        case kSetLength: {
            void* s = stringVariable(stack, -1);
            if (s == nullptr) return false;
            // A negative length is treated as 0 and empties the string. The size limit is tested
            // before the string is touched, so a request that is too large raises and leaves the
            // old text.
            const std::int32_t length = std::max(stack.getInt(-2), 0);
            if (static_cast<std::uint64_t>(length) > kMaxValueSize) throw EOutOfMemory();
            // An empty string has no character block to copy from: it gets a fresh one of zeros.
            if (stringLength(s) == 0)
                stringAssign(s, std::string(static_cast<std::size_t>(length), '\0'));
            else
                stringSetLength(s, static_cast<std::uint32_t>(length));
            return true;
        }
        case kSin:
            stack.setReal(-1, std::sin(stack.getReal(-2)));
            return true;
        case kCos:
            stack.setReal(-1, std::cos(stack.getReal(-2)));
            return true;
        case kSqrt:
            stack.setReal(-1, std::sqrt(stack.getReal(-2)));
            return true;
        case kRound: {
            const long double value = stack.getReal(-2);
            // Called only for its exception, with the result dropped: NaN, an infinity or a value
            // like 1e19 must be refused before roundHalfEven produces an integer.
            checkedInteger(value);
            stack.setInt64(-1, roundHalfEven(value));
            return true;
        }
        case kTrunc:
            // The conversion drops the fraction toward zero, so 2.7 gives 2 and -2.7 gives -2.
            stack.setInt64(-1, checkedInteger(stack.getReal(-2)));
            return true;
        case kInt:
            // The result stays a real, so the 64-bit range check of TRUNC is not needed and 1e30
            // is a valid argument.
            stack.setReal(-1, std::trunc(stack.getReal(-2)));
            return true;
        case kPi:
            stack.setReal(-1, std::numbers::pi_v<long double>);
            return true;
        case kAbs:
            stack.setReal(-1, std::fabs(stack.getReal(-2)));
            return true;
        case kStrToFloat:
            stack.setReal(-1, strToFloat(stack.getString(-2)));
            return true;
        case kFloatToStr:
            stack.setString(-1, floatToStr(stack.getReal(-2)));
            return true;
        case kPadL:
            stack.setString(-1, padLeft(stack.getString(-2), stack.getInt(-3)));
            return true;
        case kPadR:
            stack.setString(-1, padRight(stack.getString(-2), stack.getInt(-3)));
            return true;
        case kPadZ:
            // Same helper as PADL, with the fill character given as '0' instead of left to its
            // default.
            stack.setString(-1, padLeft(stack.getString(-2), stack.getInt(-3), '0'));
            return true;
        case kReplicate:
            // REPLICATE and STRINGOFCHAR both arrive here. The character is read as an unsigned
            // number and narrowed to one byte.
            stack.setString(-1, replicate(static_cast<char>(stack.getUInt(-2)), stack.getInt(-3)));
            return true;
        case kAssigned:
            stack.setInt(-1, assignedValue(stack.referenced(-2)) ? 1 : 0);
            return true;
        case kRaiseLastException: {
            // Held as a local copy because its fields are passed back into the executer, which
            // records them as the current error.
            const TPSError last = exec.lastError();
            if (last.code == ErrorCode::NoError) return true;
            // The procedure number, position and object of the earlier error are recorded again,
            // so the error still points at the place where it first arose and not at this call.
            // With no earlier error the built-in does nothing and succeeds.
            exec.recordErrorAt(last.code, last.param, last.procNo, last.position, last.object);
            return false;
        }
        case kRaiseException:
            // The mask keeps the low seven bits, so the code lies in 0 to 127 before it is cast:
            // 0x83 becomes 3. The false that follows fails the call after the error is recorded.
            exec.recordError(static_cast<ErrorCode>(stack.getUInt(-1) & 0x7F), stack.getString(-2));
            return false;
        case kExceptionType:
            stack.setInt(-1, static_cast<std::int32_t>(exec.lastErrorCode()));
            return true;
        case kExceptionParam:
            stack.setString(-1, exec.lastErrorParam());
            return true;
        case kExceptionProc:
            // The declared result is a Cardinal, and the 64-bit setter can carry its full range;
            // setInt takes a signed 32-bit number and could not represent a value above
            // 2147483647. The same holds for EXCEPTIONPOS.
            stack.setInt64(-1, exec.lastErrorProc());
            return true;
        case kExceptionPos:
            stack.setInt64(-1, exec.lastErrorPosition());
            return true;
        case kExceptionToString:
            // Formats a code and parameter supplied by the script and does not consult the last
            // error. The code is cut to eight bits, so 300 would be looked up as 44.
            stack.setString(-1, errorText(static_cast<std::uint8_t>(stack.getUInt(-2)), stack.getString(-3)));
            return true;
        case kAnsiUpperCase:
            stack.setString(-1, ansiUpperCase(stack.getString(-2)));
            return true;
        case kAnsiLowerCase:
            stack.setString(-1, ansiLowerCase(stack.getString(-2)));
            return true;
        case kStrToInt64:
            stack.setInt64(-1, strToInt64(stack.getString(-2)));
            return true;
        case kInt64ToStr:
            stack.setString(-1, intToStr(stack.getInt64(-2)));
            return true;
        case kSizeOf: {
            TPSCell* cell = stack.at(-2);
            if (cell == nullptr) return false;
            const TPSTypeRec* type = cell->type;
            // A var parameter arrives as a Pointer cell, so the size wanted is that of the type it
            // references, not of the pointer itself. Only the type is needed, so this avoids
            // referenced(), which raises for a null target; a pointer without a type gives 0.
            if (type->baseType == BaseType::Pointer) type = pointerType(cell->data());
            stack.setInt(-1, type == nullptr ? 0 : static_cast<std::int32_t>(type->realSize));
            return true;
        }
        default:
            // A number without a case fails the call and writes no result.
            return false;
    }
}

// Has a handler of its own and does not look at proc.data1. The array comes through a var
// parameter, so referenced() yields the variable itself; a value of another base type than Array
// makes the call return false.
bool getArrayLength(TPSExec&, TPSExternalProcRec& proc, TPSStack&, TPSStack& cells) {
    const BuiltinCells stack(cells, proc);
    const ValueRef array = stack.referenced(-2);
    if (array.type->baseType != BaseType::Array) return false;
    stack.setInt(-1, static_cast<std::int32_t>(arrayLength(array.data, array.type)));
    return true;
}

bool setArrayLengthBuiltin(TPSExec&, TPSExternalProcRec& proc, TPSStack&, TPSStack& cells) {
    const BuiltinCells stack(cells, proc);
    const ValueRef array = stack.referenced(-1);
    const std::int32_t length = stack.getInt(-2);
    // The negative test protects the cast below, which would turn -1 into 4294967295 elements.
    // Both cells have been read by now, so a bad argument fails before the array is resized.
    if (array.type->baseType != BaseType::Array || length < 0) return false;
    setArrayLength(array.data, array.type, static_cast<std::uint32_t>(length));
    return true;
}

// Serves the five variant built-ins, told apart by the numbers 0 to 4 in their table rows. It uses
// the stack directly and not through BuiltinCells, so errors raised here carry no built-in name or
// argument number.
bool variantBuiltin(TPSExec&, TPSExternalProcRec& proc, TPSStack&, TPSStack& stack) {
    TPSCell* result = stack.at(-1);
    if (result == nullptr) return false;
    const ValueRef out{result->data(), result->type};
    const auto which = reinterpret_cast<std::uintptr_t>(proc.data1);
    // UNASSIGNED and NULL take no parameter, so they must finish before cell -2 is read: it is not
    // part of their call. The two write different states, an empty variant and a null one, which
    // VARISEMPTY and VARISNULL test separately.
    if (which == 0 || which == 1) {
        writeVariantValue(out, which == 0 ? Variant() : Variant::null());
        return true;
    }
    TPSCell* argument = stack.at(-2);
    if (argument == nullptr) return false;
    // readVariantValue follows a Pointer value first, so the argument may be the value itself or a
    // reference to it.
    const Variant value = readVariantValue(ValueRef{argument->data(), argument->type});
    if (which == 2)
        writeIntValue(out, value.isEmpty() ? 1 : 0);
    else if (which == 3)
        writeIntValue(out, value.isNull() ? 1 : 0);
    else
        writeIntValue(out, value.type());
    return true;
}

// One row of the table below. The data value means something only to the handler in the same row,
// so 0 can stand for INTTOSTR in stringBuiltin and for UNASSIGNED in variantBuiltin.
struct CoreBuiltin {
    const char* name;
    TPSProcHandler handler;
    std::uintptr_t data;
    const char* declaration;
};

// Both registration functions read this one table, which keeps the names, handlers and data the
// same on both sides. The parameter order in a declaration fixes the cell indexes its handler
// uses: Copy(S, Index, Count) is read from -2, -3 and -4. Changing a declaration therefore means
// changing the matching case as well.
constexpr CoreBuiltin kCoreBuiltins[] = {
    {"INTTOSTR", stringBuiltin, kIntToStr, "function IntToStr(I: Integer): string;"},
    {"STRTOINT", stringBuiltin, kStrToInt, "function StrToInt(S: string): Integer;"},
    {"STRTOINTDEF", stringBuiltin, kStrToIntDef, "function StrToIntDef(S: string; Def: Integer): Integer;"},
    {"POS", stringBuiltin, kPos, "function Pos(SubStr, S: string): Integer;"},
    {"COPY", stringBuiltin, kCopy, "function Copy(S: string; Index, Count: Integer): string;"},
    {"DELETE", stringBuiltin, kDelete, "procedure Delete(var S: string; Index, Count: Integer);"},
    {"INSERT", stringBuiltin, kInsert, "procedure Insert(Source: string; var S: string; Index: Integer);"},
    {"STRGET", stringBuiltin, kStrGet, "function StrGet(var S: string; Index: Integer): Char;"},
    {"STRSET", stringBuiltin, kStrSet, "procedure StrSet(C: Char; Index: Integer; var S: string);"},
    {"UPPERCASE", stringBuiltin, kUpperCase, "function UpperCase(S: string): string;"},
    {"LOWERCASE", stringBuiltin, kLowerCase, "function LowerCase(S: string): string;"},
    {"TRIM", stringBuiltin, kTrim, "function Trim(S: string): string;"},
    {"LENGTH", stringBuiltin, kLength, "function Length(S: string): Integer;"},
    {"SETLENGTH", stringBuiltin, kSetLength, "procedure SetLength(var S: string; L: Integer);"},
    {"SIN", stringBuiltin, kSin, "function Sin(E: Extended): Extended;"},
    {"COS", stringBuiltin, kCos, "function Cos(E: Extended): Extended;"},
    {"SQRT", stringBuiltin, kSqrt, "function Sqrt(E: Extended): Extended;"},
    {"ROUND", stringBuiltin, kRound, "function Round(E: Extended): Integer;"},
    {"TRUNC", stringBuiltin, kTrunc, "function Trunc(E: Extended): Integer;"},
    {"INT", stringBuiltin, kInt, "function Int(E: Extended): Extended;"},
    {"PI", stringBuiltin, kPi, "function Pi: Extended;"},
    {"ABS", stringBuiltin, kAbs, "function Abs(E: Extended): Extended;"},
    {"STRTOFLOAT", stringBuiltin, kStrToFloat, "function StrToFloat(S: string): Extended;"},
    {"FLOATTOSTR", stringBuiltin, kFloatToStr, "function FloatToStr(E: Extended): string;"},
    {"PADL", stringBuiltin, kPadL, "function PadL(S: string; L: Integer): string;"},
    {"PADR", stringBuiltin, kPadR, "function PadR(S: string; L: Integer): string;"},
    {"PADZ", stringBuiltin, kPadZ, "function PadZ(S: string; L: Integer): string;"},
    {"REPLICATE", stringBuiltin, kReplicate, "function Replicate(C: Char; Count: Integer): string;"},
    {"STRINGOFCHAR", stringBuiltin, kReplicate, "function StringOfChar(C: Char; Count: Integer): string;"},
    {"!ASSIGNED", stringBuiltin, kAssigned, "function Assigned(var Value): Boolean;"},
    {"RAISELASTEXCEPTION", stringBuiltin, kRaiseLastException, "procedure RaiseLastException;"},
    {"RAISEEXCEPTION", stringBuiltin, kRaiseException,
     "procedure RaiseException(Code: TErrorCode; Param: string);"},
    {"EXCEPTIONTYPE", stringBuiltin, kExceptionType, "function ExceptionType: TErrorCode;"},
    {"EXCEPTIONPARAM", stringBuiltin, kExceptionParam, "function ExceptionParam: string;"},
    {"EXCEPTIONPROC", stringBuiltin, kExceptionProc, "function ExceptionProc: Cardinal;"},
    {"EXCEPTIONPOS", stringBuiltin, kExceptionPos, "function ExceptionPos: Cardinal;"},
    {"EXCEPTIONTOSTRING", stringBuiltin, kExceptionToString,
     "function ExceptionToString(Code: TErrorCode; Param: string): string;"},
    {"ANSIUPPERCASE", stringBuiltin, kAnsiUpperCase, "function AnsiUpperCase(S: string): string;"},
    {"ANSILOWERCASE", stringBuiltin, kAnsiLowerCase, "function AnsiLowerCase(S: string): string;"},
    {"STRTOINT64", stringBuiltin, kStrToInt64, "function StrToInt64(S: string): Int64;"},
    {"INT64TOSTR", stringBuiltin, kInt64ToStr, "function Int64ToStr(I: Int64): string;"},
    {"SIZEOF", stringBuiltin, kSizeOf, "function SizeOf(var Value): Integer;"},
    {"GETARRAYLENGTH", getArrayLength, 0, "function GetArrayLength(var Arr): Integer;"},
    {"SETARRAYLENGTH", setArrayLengthBuiltin, 0, "procedure SetArrayLength(var Arr; Count: Integer);"},
    {"UNASSIGNED", variantBuiltin, 0, "function Unassigned: Variant;"},
    {"NULL", variantBuiltin, 1, "function Null: Variant;"},
    {"VARISEMPTY", variantBuiltin, 2, "function VarIsEmpty(const V: Variant): Boolean;"},
    {"VARISNULL", variantBuiltin, 3, "function VarIsNull(const V: Variant): Boolean;"},
    {"VARTYPE", variantBuiltin, 4, "function VarType(const V: Variant): Word;"},
};

// The error codes as scripts name them (RAISEEXCEPTION, EXCEPTIONTYPE).
constexpr const char* kErrorCodeType =
    "(ecNoError, ecCannotImport, ecInvalidType, ecInternalError, ecInvalidHeader, ecInvalidOpcode, "
    "ecInvalidOpcodeParameter, ecNoMainProc, ecOutOfGlobalVarsRange, ecOutOfProcRange, ecOutOfRange, "
    "ecOutOfStackRange, ecTypeMismatch, ecUnexpectedEndOfFile, ecVersionError, ecDivideByZero, ecMathError, "
    "ecCouldNotCallProc, ecOutOfRecordFieldsRange, ecOutOfMemory, ecException, ecNullPointerException, "
    "ecNullVariantError, ecInterfaceNotSupported, ecCustomError)";

// Carries a plain number in the pointer-sized data field; the handlers cast it back to an integer
// and do not dereference it.
void* dataWord(std::uintptr_t data) {
    return reinterpret_cast<void*>(data);
}

}  // namespace

// Gives the executer the names, handlers and data only. The declaration texts are not used here;
// the Registry overload passes them on.
void registerCoreBuiltins(TPSExec& exec) {
    for (const CoreBuiltin& builtin : kCoreBuiltins)
        exec.registerNative(builtin.name, builtin.handler, dataWord(builtin.data), nullptr);
}

void registerCoreBuiltins(Registry& registry) {
    // The type comes before the loop because declarations such as the one of RAISEEXCEPTION use
    // TErrorCode. A name's position in the list is its ordinal, from ecNoError = 0 to
    // ecCustomError = 24, and the built-ins cast these numbers to and from ErrorCode, so the list
    // and that enum have to keep the same order.
    registry.type("TERRORCODE", kErrorCodeType);
    for (const CoreBuiltin& builtin : kCoreBuiltins)
        registry.native(builtin.name, builtin.handler, dataWord(builtin.data), builtin.declaration);
}

}  // namespace kx::script
