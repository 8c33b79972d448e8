// Decoding and resolving variable operands, with the errors of the byte interpreter, and the
// plans the pre-decoded interpreter keeps of them.
#include "script/operands.h"

#include "script/exec.h"
#include "script/value_access.h"

namespace kx::script {
namespace {

// Expects the type number already in out.ref and `position` just past it. constData points into
// the code itself, so the decoded operand is usable only while those bytes stay in place.
ErrorCode decodeConstant(const TPSExec& exec, const uint8_t* code, uint32_t size, uint32_t& position,
                         OperandCode& out) {
    const TPSTypeRec* type = exec.type(out.ref);
    if (!type) return ErrorCode::InvalidType;
    out.constType = type;
    uint32_t bytes = 0;
    switch (type->baseType) {
        case BaseType::U8:
        case BaseType::S8:
        case BaseType::Char:
        case BaseType::U16:
        case BaseType::S16:
        case BaseType::U32:
        case BaseType::S32:
        case BaseType::Single:
        case BaseType::Double:
        case BaseType::S64:
        case BaseType::Extended:
        case BaseType::Set:
            bytes = type->realSize;
            break;
        case BaseType::ProcPtr:
            bytes = 4;  // the procedure number; object and code stay empty
            break;
        case BaseType::String:
        case BaseType::PChar:
            // `size - position` is unsigned, so this test relies on `position` never exceeding
            // `size`; otherwise the difference wraps to a huge number and the test passes.
            if (size - position < 4) return ErrorCode::OutOfRange;
            out.constLength = load<uint32_t>(code + position);
            position += 4;
            bytes = out.constLength;
            break;
        default:
            return ErrorCode::InvalidType;
    }
    // Comparing with the bytes left, not with position + bytes, keeps a huge string length from
    // wrapping. With size 100, position 90 and length 0xFFFFFFFF, 10 is less than the length and
    // the operand is refused, while the sum would wrap to 89 and look valid.
    if (size - position < bytes) return ErrorCode::OutOfRange;
    out.constData = code + position;
    position += bytes;
    return ErrorCode::NoError;
}

// Callers must test the result for null. The subtraction may wrap on purpose: with a stack base of
// 10, reference 0x5FFFFFFF gives 0xFFFFFFFF, and adding 10 comes to 9, the last item pushed before
// the call.
TPSCell* variableCell(const TPSExec& exec, uint32_t ref) {
    if (ref < kFirstStackRef) return exec.global(ref);
    return exec.stack().item(exec.stackBase() + (ref - kStackBaseRef));
}

ErrorCode missingCell(uint32_t ref) {
    return ref < kFirstStackRef ? ErrorCode::OutOfGlobalVarsRange : ErrorCode::OutOfStackRange;
}

// The plan of a whole variable: a global is Fixed, a stack cell is checked by its type.
void planVariable(OperandPlan& plan, uint32_t ref, TPSCell* cell) {
    // Clears whatever the plan held, so this has to run before the pointer and index steps add
    // their parts.
    plan = OperandPlan{};
    if (ref < kFirstStackRef) {
        plan.base = PlanBase::Fixed;
        // For a Pointer global this is the address of the Pointer itself; followPointerValue then
        // turns the base into FixedRef, which reads the target anew each time.
        plan.bytes = cell->data();
    } else {
        plan.base = PlanBase::Cell;
        // Kept relative to the stack base, so the plan also fits later activations with another
        // base. The cell found there may then hold another type, hence the recorded cellType.
        plan.rel = ref - kStackBaseRef;
        plan.cellType = cell->type;
    }
}

// Follows a Pointer value; NullPointerException when it points nowhere.
ErrorCode followPointerValue(OperandValue& value, OperandPlan* plan) {
    // Target and type are both read before `value` is overwritten below, since they come from the
    // Pointer's own bytes.
    void* target = pointerTarget(value.data);
    const TPSTypeRec* type = pointerType(value.data);
    if (!target || !type) return ErrorCode::NullPointerException;
    if (plan) {
        if (plan->base == PlanBase::Fixed) {
            plan->base = PlanBase::FixedRef;
        } else if (plan->base == PlanBase::Cell) {
            plan->base = PlanBase::CellRef;
        } else {
            plan->base = PlanBase::General;  // a pointer reached through a pointer
        }
        plan->targetType = type;
    }
    value = {static_cast<uint8_t*>(target), type};
    return ErrorCode::NoError;
}

// The value of a VarVarIndex operand's index variable.
ErrorCode indexValue(const TPSExec& exec, uint32_t ref, uint32_t& index, OperandPlan* plan) {
    TPSCell* cell = variableCell(exec, ref);
    if (!cell) return missingCell(ref);
    const uint8_t* data = cell->data();
    const TPSTypeRec* type = cell->type;
    // A Pointer index is followed one level. A null one gives TypeMismatch here, not
    // NullPointerException, and a ProcPtr is accepted as an index only when reached this way.
    if (type->baseType == BaseType::Pointer) {
        data = static_cast<const uint8_t*>(pointerTarget(data));
        type = pointerType(cell->data());
        if (!data || !type || (!isOrdinal32(type->baseType) && type->baseType != BaseType::ProcPtr)) {
            return ErrorCode::TypeMismatch;
        }
        // A plan can describe an index variable only as a fixed address or a cell, so a followed
        // index needs the whole walk each time.
        if (plan) plan->base = PlanBase::General;
    } else if (!isOrdinal32(type->baseType)) {
        return ErrorCode::TypeMismatch;
    } else if (plan) {
        plan->indexType = type;
        if (ref < kFirstStackRef) {
            plan->indexFrom = PlanIndex::Fixed;
            plan->indexBytes = cell->data();
        } else {
            plan->indexFrom = PlanIndex::Cell;
            plan->indexRel = ref - kStackBaseRef;
        }
    }
    // A negative index becomes a large unsigned one: an S8 holding -1 gives 0xFFFFFFFF, which the
    // callers' single `>=` test then refuses.
    index = type->baseType == BaseType::ProcPtr ? load<uint32_t>(data) : ordinalIndex(data, type->baseType);
    return ErrorCode::NoError;
}

ErrorCode resolveIndexed(const TPSExec& exec, const OperandCode& code, OperandValue& value, OperandPlan* plan) {
    TPSCell* base = variableCell(exec, code.ref);
    if (!base) return missingCell(code.ref);
    if (plan) planVariable(*plan, code.ref, base);
    value = {base->data(), base->type};
    // A Pointer base is followed whatever the caller's `follow` says, because the index applies to
    // the record or array behind it. `follow` concerns only the element found.
    if (value.type->baseType == BaseType::Pointer) {
        if (ErrorCode e = followPointerValue(value, plan); e != ErrorCode::NoError) return e;
    }
    bool indexIsVar = code.kind == OperandKind::VarVarIndex;
    uint32_t index = code.index;
    if (indexIsVar) {
        if (ErrorCode e = indexValue(exec, code.index, index, plan); e != ErrorCode::NoError) return e;
    } else if (plan) {
        plan->indexFrom = PlanIndex::Constant;
        plan->index = index;
    }
    switch (value.type->baseType) {
        case BaseType::Record: {
            const auto* record = static_cast<const TPSTypeRec_Record*>(value.type);
            if (index >= record->fieldTypes.size()) return ErrorCode::OutOfRange;
            value.data += record->fieldOffsets[index];
            value.type = record->fieldTypes[index];
            if (plan) {
                // A field chosen by a variable has no fixed offset.
                if (indexIsVar) plan->base = PlanBase::General;
                plan->offset += record->fieldOffsets[index];
            }
            return ErrorCode::NoError;
        }
        case BaseType::Array: {
            uint8_t* elements = arrayElements(value.data);
            if (index >= arrayWordLength(elements)) return ErrorCode::OutOfRange;
            value.type = static_cast<const TPSTypeRec_Array*>(value.type)->elementType;
            value.data = elements + std::size_t{index} * value.type->realSize;
            // Neither the element address nor the length is kept, even for a constant index;
            // locateOther reads both again from the array variable, so a changed array is still
            // checked correctly.
            if (plan) {
                plan->select = PlanSelect::DynIndex;
                plan->elementSize = value.type->realSize;
            }
            return ErrorCode::NoError;
        }
        case BaseType::StaticArray: {
            const auto* array = static_cast<const TPSTypeRec_StaticArray*>(value.type);
            if (index >= array->size) return ErrorCode::OutOfRange;
            value.type = array->elementType;
            value.data += std::size_t{index} * value.type->realSize;
            // Only a variable index needs a count check at run time. A constant one has just
            // passed it and becomes an offset: index 3 with 4-byte elements adds 12, and the plan
            // keeps its quick shape without selection.
            if (plan && indexIsVar) {
                plan->select = PlanSelect::StaticIndex;
                plan->count = array->size;
                plan->elementSize = value.type->realSize;
            } else if (plan) {
                plan->offset += index * value.type->realSize;
            }
            return ErrorCode::NoError;
        }
        default:
            return ErrorCode::InvalidType;
    }
}

}  // namespace

ErrorCode decodeOperand(const TPSExec& exec, const uint8_t* code, uint32_t size, uint32_t& position,
                        OperandCode& out) {
    // Five bytes are the kind and its u32. They are consumed before the kind is examined, so an
    // unknown kind leaves `position` after them.
    if (size - position < 5) return ErrorCode::OutOfRange;
    uint8_t kind = code[position];
    out = OperandCode{};
    out.ref = load<uint32_t>(code + position + 1);
    position += 5;
    switch (static_cast<OperandKind>(kind)) {
        case OperandKind::Var:
            out.kind = OperandKind::Var;
            return ErrorCode::NoError;
        case OperandKind::Const:
            out.kind = OperandKind::Const;
            return decodeConstant(exec, code, size, position, out);
        case OperandKind::VarConstIndex:
        case OperandKind::VarVarIndex:
            out.kind = static_cast<OperandKind>(kind);
            if (size - position < 4) return ErrorCode::OutOfRange;
            out.index = load<uint32_t>(code + position);
            position += 4;
            return ErrorCode::NoError;
    }
    // An unknown operand kind is an error of the code, not a silent end of the run.
    return ErrorCode::InvalidOpcodeParameter;
}

// `out` is written only on success, but on an error `plan` may already be partly filled and must
// not be used.
ErrorCode resolveOperand(const TPSExec& exec, const OperandCode& code, bool follow, OperandValue& out,
                         OperandPlan* plan) {
    OperandValue value;
    if (code.kind == OperandKind::Var) {
        TPSCell* cell = variableCell(exec, code.ref);
        // A missing variable is out of the globals' range even when it is a stack reference.
        if (!cell) return ErrorCode::OutOfGlobalVarsRange;
        if (plan) planVariable(*plan, code.ref, cell);
        value = {cell->data(), cell->type};
    } else if (code.kind == OperandKind::Const) {
        return ErrorCode::InvalidOpcodeParameter;  // constants are the caller's
    } else if (ErrorCode e = resolveIndexed(exec, code, value, plan); e != ErrorCode::NoError) {
        return e;
    }
    // Only one level is followed, so a Pointer to a Pointer yields the inner Pointer as the value.
    if (follow && value.type->baseType == BaseType::Pointer) {
        // Has to come before the call below, which would otherwise turn Fixed into FixedRef. That
        // base reads the pointer at the start of the record and adds the field offset to the
        // target, instead of reading the pointer stored in the field.
        if (plan && code.kind != OperandKind::Var) plan->base = PlanBase::General;  // an element pointer
        if (ErrorCode e = followPointerValue(value, plan); e != ErrorCode::NoError) return e;
    }
    if (plan) {
        plan->type = value.type;
        // Direct plans return `bytes` without adding `offset`, so a field at offset 8 of a global
        // record is folded into the address here. FixedRef must keep its offset apart, as it
        // applies to the target and not to the Pointer.
        if (plan->base == PlanBase::Fixed && plan->select == PlanSelect::None) {
            plan->bytes += plan->offset;
            plan->offset = 0;
        }
        // Comes last because the shape is derived from the final base and selection.
        finishPlan(*plan);
    }
    out = value;
    return ErrorCode::NoError;
}

}  // namespace kx::script
