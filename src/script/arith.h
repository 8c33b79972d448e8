// Calc, Compare and the unary operations: in place on typed values, the destination's (or the
// left operand's) base type deciding how the other side is read and how the result is stored.
// Each answers the error to record (NoError on success); the readers inside may raise
// exceptions (EScriptError "Type Mismatch", EDivByZero), which the interpreter translates.
#pragma once

#include <cstdint>
#include <string_view>

#include "script/errors.h"
#include "script/operations.h"
#include "script/types.h"

namespace kx::script {

class TPSExec;

// Answers whether a native object is an instance of the class registered under a name (or
// of a class derived from it). The bridge's class registry implements it; the executer holds
// one (TPSExec::setClassChecker). An unregistered name answers false.
class ClassChecker {
  public:
    virtual ~ClassChecker() = default;
    virtual bool isInstanceOf(void* object, std::string_view className) const = 0;
};

ErrorCode calc(const TPSExec& exec, void* dest, const TPSTypeRec* destType, const void* source,
               const TPSTypeRec* sourceType, uint8_t op);
ErrorCode compare(const TPSExec& exec, void* result, const TPSTypeRec* resultType, const void* left,
                  const TPSTypeRec* leftType, const void* right, const TPSTypeRec* rightType, uint8_t op);
ErrorCode negate(void* value, const TPSTypeRec* type);
ErrorCode boolNot(void* value, const TPSTypeRec* type);
ErrorCode intNot(void* value, const TPSTypeRec* type);
// Inc (up) and Dec: U8 to S32 and S64 in their own width.
ErrorCode step(void* value, const TPSTypeRec* type, bool up);

}  // namespace kx::script
