// Loading a compiled script: header, types, procedures (binding imports), variables and the
// main procedure. Every read goes through one bounds-checked reader, every count is checked
// against the bytes left before anything is allocated, and the first failure records its
// error, clears the executer and ends the load.
#include <cstring>
#include <limits>

#include "script/exec.h"
#include "script/fast_code.h"
#include "script/name_hash.h"
#include "script/script_string.h"
#include "script/value_access.h"
#include "script/values.h"

namespace kx::script {
namespace {

constexpr char kMagic[4] = {'I', 'F', 'P', 'S'};
constexpr std::size_t kHeaderSize = 28;
constexpr uint32_t kMinVersion = 12;
constexpr uint32_t kMaxVersion = 22;
constexpr uint32_t kMaxNameLength = 0x40000000;
constexpr uint32_t kMaxStaticArrayCount = 0x20000000;
constexpr uint32_t kMaxSetBits = 256;
// Records and arrays nest at most this deep; values are finalised and copied recursively.
constexpr uint32_t kMaxNesting = 64;
// 512 MiB in total for the global variables. It is set on the stack of globals before the first
// one is pushed.
constexpr std::size_t kGlobalsByteLimit = std::size_t{512} << 20;

// A cursor over borrowed bytes, which must outlive it. A read that does not fit returns false and
// leaves both the position and the output as they were. Since pos_ never passes the end, the
// subtraction in left() cannot wrap.
class ByteReader {
  public:
    explicit ByteReader(std::string_view bytes) : bytes_(bytes) {}
    std::size_t left() const { return bytes_.size() - pos_; }
    std::size_t size() const { return bytes_.size(); }

    bool u8(uint8_t& out) {
        if (left() < 1) return false;
        out = static_cast<uint8_t>(bytes_[pos_++]);
        return true;
    }
    bool u32(uint32_t& out) {
        if (left() < 4) return false;
        out = load<uint32_t>(bytes_.data() + pos_);  // the format and the machine are little-endian
        pos_ += 4;
        return true;
    }
    bool bytes(std::size_t count, std::string& out) {
        if (left() < count) return false;
        out.assign(bytes_.data() + pos_, count);
        pos_ += count;
        return true;
    }
    // Hands out a pointer into the input instead of a copy; it has no promised alignment and lasts
    // as long as the input does.
    bool raw(std::size_t count, const uint8_t*& out) {
        if (left() < count) return false;
        out = reinterpret_cast<const uint8_t*>(bytes_.data() + pos_);
        pos_ += count;
        return true;
    }
    // Counts from the start of the input and leaves the cursor alone. substr throws when offset is
    // past the end and shortens a count that is too long, so the caller checks both first.
    std::string_view range(std::size_t offset, std::size_t count) const {
        return bytes_.substr(offset, count);
    }

  private:
    std::string_view bytes_;
    std::size_t pos_ = 0;
};

struct Header {
    uint32_t version, typeCount, procCount, varCount, mainProc;
};

}  // namespace

class Loader {
  public:
    Loader(TPSExec& exec, std::string_view bytes) : exec_(exec), in_(bytes) {}

    // The order of the tables matters: procedure attributes and variables name types by number, so
    // the types must be in place first, and the main procedure's number can be checked only once
    // the procedures are counted. The status becomes Loaded last, after every step that can fail.
    bool load() {
        if (!readHeader()) return false;
        for (uint32_t i = 0; i < header_.typeCount; ++i) {
            if (!readType()) return false;
        }
        for (uint32_t i = 0; i < header_.procCount; ++i) {
            if (!readProc()) return false;
        }
        exec_.globals_.setByteLimit(kGlobalsByteLimit);
        for (uint32_t i = 0; i < header_.varCount; ++i) {
            if (!readVar()) return false;
        }
        // kNone is accepted and means that the script has no main procedure.
        if (header_.mainProc != kNone && header_.mainProc >= exec_.procs_.size())
            return fail(ErrorCode::NoMainProc);
        // Decoding waits until types, procedures and globals are all in the executer it is handed;
        // done inside readProc, it would see only the procedures read so far.
        for (auto& proc : exec_.procs_) {
            if (!proc->isExternal) {
                auto& internal = static_cast<TPSInternalProcRec&>(*proc);
                internal.fastCode = decodeFastCode(exec_, internal);
            }
        }
        exec_.mainProc_ = header_.mainProc;
        exec_.scriptPointerType_ = exec_.findType(BaseType::Pointer);
        exec_.status_ = TPSStatus::Loaded;
        return true;
    }

  private:
    // Records the error; TPSExec::load clears the half-loaded tables once every record under
    // construction here is gone (their attribute values are typed by loaded types).
    bool fail(ErrorCode code, std::string_view param = {}) {
        exec_.recordError(code, param);
        return false;
    }
    bool eof() { return fail(ErrorCode::UnexpectedEndOfFile); }

    bool readHeader() {
        std::string magic;
        uint32_t ignored = 0;
        // The size test covers the whole header at once: 4 magic bytes and six 32-bit fields make
        // 28. That is why the results of the u32 reads below can be ignored.
        if (in_.size() < kHeaderSize || !in_.bytes(4, magic) || std::memcmp(magic.data(), kMagic, 4) != 0) {
            return fail(ErrorCode::InvalidHeader);
        }
        in_.u32(header_.version);
        in_.u32(header_.typeCount);
        in_.u32(header_.procCount);
        in_.u32(header_.varCount);
        in_.u32(header_.mainProc);
        in_.u32(ignored);
        if (header_.version < kMinVersion || header_.version > kMaxVersion)
            return fail(ErrorCode::InvalidHeader);
        return true;
    }

    // Compares with the types loaded so far, not with the header's count. A type can therefore
    // refer only to earlier entries, never to itself or a later one, which rules out cycles.
    // typeAt does no check of its own, so call this first.
    bool loadedType(uint32_t number) const { return number < exec_.types_.size(); }
    const TPSTypeRec* typeAt(uint32_t number) const { return exec_.types_[number].get(); }

    // Accepts 0 to 255 bytes. It records no error itself; the callers report a failure as an
    // unexpected end of file.
    bool readShortText(std::string& out) {
        uint32_t length = 0;
        if (!in_.u32(length) || length >= 256 || !in_.bytes(length, out)) return false;
        return true;
    }

    // The structured part of a type entry; answers null after recording the failure.
    std::unique_ptr<TPSTypeRec> readTypeBody(uint8_t base) {
        auto type = static_cast<BaseType>(base);
        switch (type) {
            case BaseType::Record: {
                uint32_t count = 0;
                // Each field takes a 4-byte type number, so 10 bytes left allow at most 2 fields.
                // This keeps a huge count from reaching reserve. The comma expression records the
                // error first and then yields the null result.
                if (!in_.u32(count) || count == 0 || count > in_.left() / 4) return eof(), nullptr;
                auto record = std::make_unique<TPSTypeRec_Record>();
                record->fieldTypes.reserve(count);
                for (uint32_t i = 0; i < count; ++i) {
                    uint32_t field = 0;
                    if (!in_.u32(field)) return eof(), nullptr;
                    if (!loadedType(field)) return fail(ErrorCode::OutOfRange), nullptr;
                    record->fieldTypes.push_back(typeAt(field));
                }
                return record;
            }
            case BaseType::Array: {
                uint32_t element = 0;
                if (!in_.u32(element)) return eof(), nullptr;
                if (!loadedType(element)) return fail(ErrorCode::TypeMismatch), nullptr;
                return std::make_unique<TPSTypeRec_Array>(typeAt(element));
            }
            case BaseType::StaticArray: {
                uint32_t element = 0, count = 0;
                if (!in_.u32(element)) return eof(), nullptr;
                if (!loadedType(element)) return fail(ErrorCode::TypeMismatch), nullptr;
                // A count at or above the limit is reported in the same way as a missing one; zero
                // passes.
                if (!in_.u32(count) || count >= kMaxStaticArrayCount) return eof(), nullptr;
                return std::make_unique<TPSTypeRec_StaticArray>(typeAt(element), count);
            }
            case BaseType::Set: {
                uint32_t bits = 0;
                if (!in_.u32(bits)) return eof(), nullptr;
                if (bits > kMaxSetBits) return fail(ErrorCode::TypeMismatch), nullptr;
                return std::make_unique<TPSTypeRec_Set>(bits);
            }
            case BaseType::ProcPtr: {
                auto proc = std::make_unique<TPSTypeRec_ProcPtr>();
                if (!readShortText(proc->paramInfo)) return eof(), nullptr;
                return proc;
            }
            case BaseType::Class: {
                auto cls = std::make_unique<TPSTypeRec_Class>();
                if (!readShortText(cls->className)) return eof(), nullptr;
                return cls;
            }
            // The remaining loadable base types have no body, so nothing more is read for them
            // here.
            default:
                return std::make_unique<TPSTypeRec>(type);
        }
    }

    bool readType() {
        uint8_t code = 0;
        if (!in_.u8(code)) return eof();
        // The top bit marks an exported type and the low seven bits hold the base type: 0x8B is an
        // exported type with base 11.
        bool exported = (code & 0x80) != 0;
        uint8_t base = code & 0x7F;
        if (!isLoadableBaseType(base)) return fail(ErrorCode::InvalidType);
        std::unique_ptr<TPSTypeRec> type = readTypeBody(base);
        if (!type) return false;
        if (exported) {
            uint32_t length = 0;
            if (!in_.u32(length)) return eof();
            if (length > kMaxNameLength) return fail(ErrorCode::InvalidType);
            if (!in_.bytes(length, type->exportName)) return eof();
            type->exportNameHash = nameHash(type->exportName);
        }
        // Must come after the body is read, since the size depends on the fields or elements, and
        // before realSize is tested below.
        type->computeSize();
        // Larger or deeper types than any value the engine can hold are refused here rather
        // than failing (or exhausting the native stack) later.
        if (type->realSize > kMaxValueSize || type->nestingDepth > kMaxNesting)
            return fail(ErrorCode::InvalidType);
        // Type entries carry attributes from version 21 on. The type is not in the table yet, so
        // its own attributes cannot hold values of that type.
        if (header_.version > 20 && !readAttributes(type->attributes)) return false;
        exec_.types_.push_back(std::move(type));
        return true;
    }

    // Bit 0 of the flags marks an import, bit 1 a declaration (for an internal procedure, an
    // export name and declaration), and bit 2 attributes. Flags 6 thus mean an exported internal
    // procedure with attributes, and 5 an import with attributes but no declaration. The parts
    // must be read in the order used here, because nothing in the data separates them.
    bool readProc() {
        uint8_t flags = 0;
        if (!in_.u8(flags)) return eof();
        std::unique_ptr<TPSProcRec> proc;
        if (flags & 1) {
            auto ext = std::make_unique<TPSExternalProcRec>();
            uint8_t length = 0;
            if (!in_.u8(length) || !in_.bytes(length, ext->name)) return eof();
            if (flags & 2) {
                uint32_t declLength = 0;
                if (!in_.u32(declLength) || !in_.bytes(declLength, ext->decl)) return eof();
            }
            // No fail() here: the error that load() reports is the one lastError_ holds when this
            // returns false.
            if (!exec_.resolveImport(*ext)) return false;
            proc = std::move(ext);
        } else {
            auto internal = std::make_unique<TPSInternalProcRec>();
            uint32_t offset = 0, length = 0;
            if (!in_.u32(offset) || !in_.u32(length)) return eof();
            // The sum is made in 64 bits. In 32 bits, offset 0xFFFFFFF0 with length 0x20 would
            // wrap to 0x10 and pass. Empty code is refused as well.
            if (length == 0 || uint64_t{offset} + length > in_.size()) return eof();
            std::string_view code = in_.range(offset, length);
            // The code is copied, so the procedure does not depend on the input after the load.
            // The cursor stays in the procedure table, as the offset counts from the start of the
            // input.
            internal->code.assign(code.begin(), code.end());
            if (flags & 2) {
                if (!readLongText(internal->exportName) || !readLongText(internal->exportDecl)) return eof();
                internal->exportNameHash = nameHash(internal->exportName);
            }
            proc = std::move(internal);
        }
        // Attribute handlers run in here, before the procedure joins the table, so a handler that
        // looks at the executer finds only the earlier procedures.
        if ((flags & 4) && !readAttributes(proc->attributes)) return false;
        exec_.procs_.push_back(std::move(proc));
        return true;
    }

    bool readLongText(std::string& out) {
        uint32_t length = 0;
        return in_.u32(length) && length <= kMaxNameLength && in_.bytes(length, out);
    }

    bool readVar() {
        uint32_t typeNo = 0;
        uint8_t flags = 0;
        if (!in_.u32(typeNo) || !in_.u8(flags)) return eof();
        if (typeNo >= header_.typeCount || !loadedType(typeNo)) return fail(ErrorCode::InvalidType);
        // An exception from the push becomes a load error, so the failure takes the same path as
        // the others and the tables get cleared.
        try {
            exec_.globals_.push(typeAt(typeNo));
        } catch (const std::exception&) {
            return fail(ErrorCode::InvalidType);
        }
        if (flags & 1) {
            TPSExportedVar var;
            uint32_t length = 0;
            if (!in_.u32(length) || !in_.bytes(length, var.name)) return eof();
            var.nameHash = nameHash(var.name);
            // The variable was pushed just above, so its number is the last index: the third
            // variable gets 2.
            var.varNo = exec_.globals_.count() - 1;
            exec_.exportedVars_.push_back(std::move(var));
        }
        return true;
    }

    bool readAttributes(TPSRuntimeAttributes& attributes) {
        uint32_t count = 0;
        // An attribute takes at least 8 bytes, its name length and its value count, so 20 bytes
        // left allow at most 2.
        if (!in_.u32(count) || count > in_.left() / 8) return fail(ErrorCode::OutOfRange);
        for (uint32_t i = 0; i < count; ++i) {
            TPSRuntimeAttribute attribute;
            uint32_t nameLength = 0, valueCount = 0;
            if (!in_.u32(nameLength) || !in_.bytes(nameLength, attribute.name))
                return fail(ErrorCode::OutOfRange);
            attribute.nameHash = nameHash(attribute.name);
            // A value starts with a 4-byte type number, which bounds the count before reserve in
            // the same way.
            if (!in_.u32(valueCount) || valueCount > in_.left() / 4) return fail(ErrorCode::OutOfRange);
            attribute.values.reserve(valueCount);
            for (uint32_t v = 0; v < valueCount; ++v) {
                if (!readAttributeValue(attribute)) return false;
            }
            // Handlers see the attribute with all its values, but before it is stored; a refusal
            // ends the whole load.
            if (!callAttributeHandlers(attribute)) return false;
            attributes.items.push_back(std::move(attribute));
        }
        return true;
    }

    // Fixed-size values are copied as raw bytes, with the size chosen by base type; strings and
    // PChar carry a 32-bit length before their text. In both cases the input is read before the
    // heap value is created, so a short read leaves nothing to release.
    bool readAttributeValue(TPSRuntimeAttribute& attribute) {
        uint32_t typeNo = 0;
        if (!in_.u32(typeNo) || !loadedType(typeNo)) return fail(ErrorCode::OutOfRange);
        const TPSTypeRec* type = typeAt(typeNo);
        std::size_t size = 0;
        switch (type->baseType) {
            case BaseType::U8:
            case BaseType::S8:
            case BaseType::Char:
                size = 1;
                break;
            case BaseType::U16:
            case BaseType::S16:
                size = 2;
                break;
            case BaseType::U32:
            case BaseType::S32:
            case BaseType::Single:
            case BaseType::ProcPtr:
                size = 4;
                break;
            case BaseType::Double:
            case BaseType::S64:
            case BaseType::Currency:
                size = 8;
                break;
            case BaseType::Extended:
                size = kExtendedSize;
                break;
            case BaseType::Set:
                size = type->realSize;
                break;
            // The size stays 0 for these two, as their length comes from the data below.
            case BaseType::String:
            case BaseType::PChar:
                break;
            default:
                return fail(ErrorCode::InvalidType);
        }
        TPSRuntimeAttributeValue value{type, nullptr, nullptr};
        if (type->baseType == BaseType::String || type->baseType == BaseType::PChar) {
            uint32_t length = 0;
            std::string text;
            if (!in_.u32(length) || !in_.bytes(length, text)) return fail(ErrorCode::OutOfRange);
            value.data = createHeapValue(type);
            if (type->baseType == BaseType::String) {
                stringAssign(value.data, text);
            } else {
                // The cell holds just a pointer to the characters. The string behind it is kept in
                // value.text and must live as long as the cell, or the pointer dangles.
                value.text = stringNew(text);
                storePointer(value.data, stringChars(&value.text));
            }
        } else {
            const uint8_t* bytes = nullptr;
            if (!in_.raw(size, bytes)) return fail(ErrorCode::OutOfRange);
            value.data = createHeapValue(type);
            // A procedure reference keeps only its number (object and code stay empty).
            std::memcpy(value.data, bytes, size);
        }
        // From here on the attribute holds the pointers to the heap value and its text; the local
        // value is only a plain carrier.
        attribute.values.push_back(value);
        return true;
    }

    // Walks the handlers from the back of the list to the front and runs all that match, not just
    // the first. The hash is compared first as a cheap filter, and the exact name then settles
    // collisions. An attribute that no handler matches is accepted.
    bool callAttributeHandlers(const TPSRuntimeAttribute& attribute) {
        for (auto it = exec_.attributeHandlers_.rbegin(); it != exec_.attributeHandlers_.rend(); ++it) {
            if (it->hash != attribute.nameHash || it->name != attribute.name) continue;
            if (!it->handler(exec_, attribute)) {
                // A handler's own error is kept, and the general text is used only when it
                // recorded none. This works because TPSExec::load resets lastError_ before reading
                // starts.
                if (exec_.lastError_.code == ErrorCode::NoError) {
                    exec_.recordError(ErrorCode::CustomError, "Attribute " + attribute.name + " refused");
                }
                return false;
            }
        }
        return true;
    }

    TPSExec& exec_;
    ByteReader in_;
    Header header_{};
};

// Whatever was loaded before is dropped first, even if the new script then fails. On failure the
// error is saved around the second clear() and put back, so the caller finds an empty executer
// that still tells why. The temporary Loader is already gone when that clear() runs.
bool TPSExec::load(std::string_view bytes) {
    clear();
    lastError_ = TPSError{};
    if (Loader(*this, bytes).load()) return true;
    TPSError error = lastError_;
    clear();
    lastError_ = std::move(error);
    return false;
}

}  // namespace kx::script
