// Variable operands, read once for both interpreters: decoding the bytes of an operand, finding
// the value it names at run time (with the errors the byte interpreter records), and, for the
// pre-decoded interpreter, a plan that finds the same place again with a few checks instead of
// the whole walk.
#pragma once

#include <cstdint>

#include "script/errors.h"
#include "script/opcodes.h"
#include "script/stack.h"
#include "script/types.h"
#include "script/values.h"

namespace kx::script {

class TPSExec;

// The bytes of one variable operand. Const: `ref` is the type number and the constant's data
// lies in the code (for String and PChar constants after their u32 length).
struct OperandCode {
    OperandKind kind = OperandKind::Var;
    uint32_t ref = 0;    // variable reference (Var and the indexed kinds) or the constant's type number
    uint32_t index = 0;  // VarConstIndex: the index; VarVarIndex: the index variable's reference
    const TPSTypeRec* constType = nullptr;
    const uint8_t* constData = nullptr;  // the constant's bytes, or a string's characters
    uint32_t constLength = 0;            // String and PChar constants: the character count

    bool sameAs(const OperandCode& other) const {
        return kind == other.kind && ref == other.ref && index == other.index &&
               kind != OperandKind::Const;
    }
};

// Reads the operand at `position` of the code, moving `position` past what it read. Answers
// the error the byte interpreter records when the bytes are not an operand, with `position`
// where reading stopped.
ErrorCode decodeOperand(const TPSExec& exec, const uint8_t* code, uint32_t size, uint32_t& position,
                        OperandCode& out);

// Where a value lies and how it is read.
struct OperandValue {
    uint8_t* data = nullptr;
    const TPSTypeRec* type = nullptr;
};

// How the pre-decoded interpreter finds a variable operand again. The base is the value itself
// or, for the indexed kinds, the record or array holding it:
// - Fixed: an address that never changes (a global that is not a Pointer, a constant);
// - Cell: the cell at stack base + rel, which must still be of type `cellType`;
// - FixedRef, CellRef: a Pointer global or cell, followed; its target must be of `targetType`.
// Then `offset` is added (a record field or static-array element of a constant index), or an
// element is selected by the value of an index variable (StaticIndex, DynIndex; DynIndex also
// with a constant index), checked against the element count. General: none of these shapes;
// the operand is found by the whole walk each time.
enum class PlanBase : uint8_t { Fixed, Cell, FixedRef, CellRef, General };
enum class PlanSelect : uint8_t { None, StaticIndex, DynIndex };
enum class PlanIndex : uint8_t { Constant, Fixed, Cell };

// The shapes that almost every operand has, tested first: a fixed value, a cell, a cell
// holding a Pointer that is followed (a parameter passed by reference).
enum class PlanShape : uint8_t { Direct, PlainCell, PlainRef, Other };

struct OperandPlan {
    PlanShape shape = PlanShape::Other;  // Direct: Fixed, no selection; PlainCell: Cell, no selection
    PlanBase base = PlanBase::General;
    PlanSelect select = PlanSelect::None;
    PlanIndex indexFrom = PlanIndex::Constant;
    uint32_t rel = 0;                      // Cell, CellRef
    uint8_t* bytes = nullptr;              // Fixed: the value (offset included); FixedRef: the Pointer
    const TPSTypeRec* cellType = nullptr;  // Cell, CellRef
    const TPSTypeRec* targetType = nullptr;  // FixedRef, CellRef
    uint32_t offset = 0;                   // Cell, CellRef (and FixedRef) before any selection
    // StaticIndex, DynIndex
    uint32_t count = 0;  // StaticIndex: the element count
    uint32_t elementSize = 0;
    uint32_t index = 0;                     // Constant index
    uint8_t* indexBytes = nullptr;          // Fixed index variable
    uint32_t indexRel = 0;                  // Cell index variable
    const TPSTypeRec* indexType = nullptr;  // the index variable's type (U8 to S32)
    // The type of the value found.
    const TPSTypeRec* type = nullptr;
};

// Finds the value a (not constant) operand names, following a final Pointer when `follow`.
// Answers NoError or the error to record. With `plan`, also describes how to find it again
// (PlanBase::General when the shape has no plan).
ErrorCode resolveOperand(const TPSExec& exec, const OperandCode& code, bool follow, OperandValue& out,
                         OperandPlan* plan = nullptr);

// The value of an index variable of an ordinal type (U8 to S32), widened by its signedness.
inline uint32_t ordinalIndex(const uint8_t* data, BaseType type) {
    int64_t value = 0;
    widenInteger(data, type, value);
    return static_cast<uint32_t>(value);
}

// Sets plan.shape from the rest of the plan.
inline void finishPlan(OperandPlan& plan) {
    bool whole = plan.select == PlanSelect::None;
    plan.shape = !whole                          ? PlanShape::Other
                 : plan.base == PlanBase::Fixed   ? PlanShape::Direct
                 : plan.base == PlanBase::Cell    ? PlanShape::PlainCell
                 : plan.base == PlanBase::CellRef ? PlanShape::PlainRef
                                                  : PlanShape::Other;
}

// The cells of the current activation as the pre-decoded interpreter sees them between two
// changes of the call stack: its cells, how many there are, the stack base.
struct Frame {
    TPSCell* const* cells;
    uint32_t count;
    uint32_t base;

    static Frame of(const TPSStack& stack, uint32_t stackBase) { return {stack.cells(), stack.count(), stackBase}; }
    // The cell at stack base + rel (modulo 2^32), or null beyond the top.
    TPSCell* cell(uint32_t rel) const {
        uint32_t index = base + rel;
        return index < count ? cells[index] : nullptr;
    }
};

// The other shapes: pointers followed, elements selected.
inline uint8_t* locateOther(Frame frame, const OperandPlan& plan) {
    uint8_t* data = nullptr;
    switch (plan.base) {
        case PlanBase::Fixed:
            if (plan.select == PlanSelect::None) [[likely]]
                return plan.bytes;
            data = plan.bytes;
            break;
        case PlanBase::Cell: {
            TPSCell* cell = frame.cell(plan.rel);
            if (!cell || cell->type != plan.cellType) return nullptr;
            data = cell->data() + plan.offset;
            break;
        }
        case PlanBase::FixedRef:
        case PlanBase::CellRef: {
            uint8_t* pointer = plan.bytes;
            if (plan.base == PlanBase::CellRef) {
                TPSCell* cell = frame.cell(plan.rel);
                if (!cell || cell->type != plan.cellType) return nullptr;
                pointer = cell->data();
            }
            // A null pointer has no type, so the type check also refuses it.
            if (pointerType(pointer) != plan.targetType) return nullptr;
            data = static_cast<uint8_t*>(pointerTarget(pointer));
            if (!data) return nullptr;
            data += plan.offset;
            break;
        }
        case PlanBase::General:
            return nullptr;
    }
    if (plan.select == PlanSelect::None) return data;
    uint32_t index = plan.index;
    if (plan.indexFrom == PlanIndex::Fixed) {
        index = ordinalIndex(plan.indexBytes, plan.indexType->baseType);
    } else if (plan.indexFrom == PlanIndex::Cell) {
        TPSCell* cell = frame.cell(plan.indexRel);
        if (!cell || cell->type != plan.indexType) return nullptr;
        index = ordinalIndex(cell->data(), plan.indexType->baseType);
    }
    if (plan.select == PlanSelect::StaticIndex) {
        return index < plan.count ? data + std::size_t{index} * plan.elementSize : nullptr;
    }
    uint8_t* elements = arrayElements(data);
    return index < arrayWordLength(elements) ? elements + std::size_t{index} * plan.elementSize : nullptr;
}

// Finds a planned operand again: the address of its value, of type plan.type; false when any
// check fails (another cell type, a null pointer, an index out of range; General plans).
[[gnu::always_inline]] inline bool locate(Frame frame, const OperandPlan& plan, uint8_t*& data) {
    if (plan.shape == PlanShape::Direct) [[likely]] {
        data = plan.bytes;
        return true;
    }
    if (plan.shape == PlanShape::PlainCell) [[likely]] {
        uint32_t index = frame.base + plan.rel;
        if (index >= frame.count) return false;
        TPSCell* cell = frame.cells[index];
        data = cell->data() + plan.offset;
        return cell->type == plan.cellType;
    }
    if (plan.shape == PlanShape::PlainRef) {
        TPSCell* cell = frame.cell(plan.rel);
        // A null pointer has no type, so the type check also refuses it.
        if (!cell || cell->type != plan.cellType || pointerType(cell->data()) != plan.targetType) return false;
        auto* target = static_cast<uint8_t*>(pointerTarget(cell->data()));
        data = target + plan.offset;
        return target != nullptr;
    }
    data = locateOther(frame, plan);
    return data != nullptr;
}

}  // namespace kx::script
