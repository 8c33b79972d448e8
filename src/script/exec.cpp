// TPSExec: registries, table lookups, clearing, error recording and exception frames. Loading
// lives in loader.cpp, running in interpreter.cpp.
#include "script/exec.h"

#include <new>

#include "script/fast_code.h"
#include "script/name_hash.h"
#include "script/values.h"

namespace kx::script {

TPSInternalProcRec::TPSInternalProcRec() : TPSProcRec(false) {}
TPSInternalProcRec::~TPSInternalProcRec() = default;

TPSExec::TPSExec() {
    // The built-in type records are members, sized once here. They outlive clear(), which empties
    // only the loaded types, so pointerTypeRec() can always fall back on internalPointer_.
    internalPointer_.computeSize();
    internalVariant_.computeSize();
    internalVariantArray_.computeSize();
    internalReturnAddress_.computeSize();
    internalString_.computeSize();
}

TPSExec::~TPSExec() {
    // A virtual call in a destructor stays in this class: a derived clear() does not run here.
    clear();
}

// ---- registries ----

bool TPSExec::registerNative(std::string_view name, TPSProcHandler handler, void* data1, void* data2) {
    // findNative upper-cases its argument, so "WriteLn" is refused when "WRITELN" exists.
    if (name.size() > 255 || findNative(name)) return false;
    auto entry = std::make_unique<NativeEntry>();
    entry->name = upperName(name);
    entry->hash = nameHash(entry->name);
    entry->rec.name = entry->name;
    entry->rec.handler = handler;
    entry->rec.data1 = data1;
    entry->rec.data2 = data2;
    // Entries are held by pointer, so a record handed out by findNative keeps its address when the
    // vector grows.
    natives_.push_back(std::move(entry));
    return true;
}

const TPSExternalProcRec* TPSExec::findNative(std::string_view name) const {
    std::string upper = upperName(name);
    uint32_t hash = nameHash(upper);
    for (auto it = natives_.rbegin(); it != natives_.rend(); ++it) {
        // The hash only filters cheaply; the name comparison settles collisions.
        if ((*it)->hash == hash && (*it)->name == upper) return &(*it)->rec;
    }
    return nullptr;
}

void TPSExec::addSpecialImport(std::string_view prefix, TPSSpecialImport resolver, void* tag) {
    std::string upper(prefix);
    specialImports_.push_back({upper, nameHash(upper), resolver, tag});
}

void TPSExec::registerAttributeHandler(std::string_view name, TPSAttributeHandler handler) {
    std::string upper = upperName(name);
    attributeHandlers_.push_back({upper, nameHash(upper), handler});
}

bool TPSExec::resolveImport(TPSExternalProcRec& proc) {
    // A named import is looked up among the natives alone; a miss fails at once without trying the
    // special imports. Only the handler and its two data pointers are copied, so the record keeps
    // its own name, declaration and attributes.
    if (!proc.name.empty()) {
        if (const TPSExternalProcRec* native = findNative(proc.name)) {
            proc.handler = native->handler;
            proc.data1 = native->data1;
            proc.data2 = native->data2;
            return true;
        }
        recordError(ErrorCode::CannotImport, proc.name);
        return false;
    }
    std::string_view decl = proc.decl;
    // "abc:text" gives "abc". Without a colon, find() returns npos and the whole declaration
    // becomes the prefix.
    std::string_view prefix = decl.substr(0, decl.find(':'));
    uint32_t hash = nameHash(prefix);
    // Newest first, so a later registration gets the first try. An empty prefix matches every
    // declaration, and a resolver that answers false passes the import on to the next older match.
    for (auto it = specialImports_.rbegin(); it != specialImports_.rend(); ++it) {
        bool matches = it->prefix.empty() || (it->hash == hash && it->prefix == prefix);
        if (matches && it->resolver(*this, proc, it->tag)) return true;
    }
    recordError(ErrorCode::CannotImport, proc.decl);
    return false;
}

// ---- lookups ----

int64_t TPSExec::findProc(std::string_view name) const {
    std::string upper = upperName(name);
    uint32_t hash = nameHash(upper);
    // Testing before decrementing keeps the unsigned index from wrapping on an empty table; three
    // procedures are visited as 2, 1, 0. With duplicate export names the last one wins.
    for (std::size_t i = procs_.size(); i-- > 0;) {
        // The cast below is valid only because external records are skipped here.
        if (procs_[i]->isExternal) continue;
        const auto* p = static_cast<const TPSInternalProcRec*>(procs_[i].get());
        if (p->exportNameHash == hash && p->exportName == upper) return static_cast<int64_t>(i);
    }
    return -1;
}

int64_t TPSExec::findVar(std::string_view name) const {
    std::string upper = upperName(name);
    uint32_t hash = nameHash(upper);
    // Unlike findProc, the first of several equal names wins.
    for (const TPSExportedVar& v : exportedVars_) {
        if (v.nameHash == hash && v.name == upper) return v.varNo;
    }
    return -1;
}

int64_t TPSExec::findTypeIndex(BaseType base, uint32_t from) const {
    // Passing the previous result plus one finds the next match; a start past the end gives -1.
    for (std::size_t i = from; i < types_.size(); ++i) {
        if (types_[i]->baseType == base) return static_cast<int64_t>(i);
    }
    return -1;
}

const TPSTypeRec* TPSExec::findType(BaseType base, uint32_t from) const {
    int64_t index = findTypeIndex(base, from);
    return index < 0 ? nullptr : types_[static_cast<std::size_t>(index)].get();
}

uint32_t TPSExec::procNumber(const TPSProcRec* proc) const {
    if (!proc) return kNone;
    for (std::size_t i = procs_.size(); i-- > 0;) {
        if (procs_[i].get() == proc) return static_cast<uint32_t>(i);
    }
    return kNone;
}

// ---- clearing ----

void TPSExec::addResource(TPSResourceRelease release, void* data) {
    resources_.push_back({release, data});
}

void* TPSExec::findResource(TPSResourceRelease release) const {
    for (const Resource& r : resources_) {
        if (r.release == release) return r.data;
    }
    return nullptr;
}

void TPSExec::releaseResources() {
    // The list is detached first, so a release routine may call addResource without disturbing
    // this loop. Anything it adds waits for the next release.
    std::vector<Resource> resources;
    resources.swap(resources_);
    for (const Resource& r : resources)
        r.release(*this, r.data);
}

void TPSExec::clearTables() {
    // Frames hold plain pointers to procedure records, so they go before procs_.
    frames_.clear();
    stack_.clear();
    temps_.clear();
    globals_.clear();  // values go before the type records they are read through
    exportedVars_.clear();
    procs_.clear();
    // Newest first: attribute values of a type are typed by earlier types.
    while (!types_.empty())
        types_.pop_back();
    scriptPointerType_ = nullptr;
    mainProc_ = kNone;
    // These pointed into the records just destroyed. lastError_ is left alone, so the error text
    // can still be read after a clear.
    currentProc_ = nullptr;
    code_ = nullptr;
    codeLength_ = 0;
    position_ = 0;
    stackBase_ = kNone;
    status_ = TPSStatus::NotLoaded;
}

void TPSExec::clear() {
    // Resources go first, while the tables are still there for the release routines, which receive
    // the executer.
    releaseResources();
    clearTables();
}

void TPSExec::stop() {
    if (status_ == TPSStatus::Running) {
        // During a run only the status changes and the stacks are kept; a paused script has its
        // stacks emptied here.
        status_ = TPSStatus::Loaded;
    } else if (status_ == TPSStatus::Paused) {
        status_ = TPSStatus::Loaded;
        stack_.clear();
        temps_.clear();
    }
}

void TPSExec::pause() {
    if (status_ == TPSStatus::Running) status_ = TPSStatus::Paused;
}

void TPSExec::resetGlobals() {
    if (status_ != TPSStatus::Loaded) return;
    stack_.clear();
    temps_.clear();
    for (uint32_t i = 0; i < globals_.count(); ++i) {
        TPSCell* cell = globals_.item(i);
        // Finalising must come first: initialising over a live value would lose whatever it still
        // owns.
        finaliseValue(cell->data(), cell->type);
        initialiseValue(cell->data(), cell->type);
    }
}

// ---- errors ----

void TPSExec::recordError(ErrorCode code, std::string_view param, std::exception_ptr object) {
    // Procedure and position are taken here, before unwinding moves both to a handler.
    recordErrorAt(code, param, procNumber(currentProc_), position_, std::move(object));
}

void TPSExec::recordErrorAt(ErrorCode code, std::string_view param, uint32_t procNo, uint32_t position,
                            std::exception_ptr object) {
    lastError_.code = code;
    // The text is copied before the assignment, so param may be a view into lastError_.param
    // itself.
    lastError_.param = std::string(param);
    lastError_.procNo = procNo;
    lastError_.position = position;
    lastError_.object = std::move(object);
    ++errorSerial_;
    // NoError resets the stored error and still counts in errorSerial_, but unwinds nothing.
    if (code == ErrorCode::NoError) return;
    unwindToHandler();
}

void TPSExec::unwindToHandler() {
    while (!frames_.empty()) {
        ExceptionFrame& frame = frames_.back();
        // The stack is cut back even if this frame has no handler left; an outer frame then cuts
        // further.
        stack_.popTo(frame.stackSize);
        // A barrier ends the search, so an error in a nested run cannot jump into script frames
        // below it.
        if (!frame.proc) {
            frames_.pop_back();
            status_ = TPSStatus::Paused;
            return;
        }
        // The handler may belong to a calling procedure, so the code pointer and length must
        // change along with the position.
        setCurrentProc(frame.proc);
        stackBase_ = frame.stackBase;
        // Each handler is used once. With finallyAt 40 and exceptAt 60, a first error continues at
        // 40, a second one raised there at 60, and a third drops the frame and tries the next
        // outer one. Without clearing the slot, a failing finally block would be re-entered
        // endlessly.
        for (uint32_t* handler : {&frame.finallyAt, &frame.exceptAt, &frame.secondFinallyAt}) {
            if (*handler != kNone) {
                position_ = *handler;
                *handler = kNone;
                return;
            }
        }
        frames_.pop_back();
    }
    // Only a running script pauses; an error recorded while loaded (a bad runProc call, a
    // native called outside a run) must not leave a paused state with nothing to continue.
    if (status_ == TPSStatus::Running) status_ = TPSStatus::Paused;
}

void TPSExec::recordException(std::exception_ptr exception) {
    try {
        std::rethrow_exception(exception);
    } catch (const EPSException& e) {
        // The exception's own procedure and position are recorded, since the failure happened
        // there and not at the current instruction. No exception object is kept.
        recordErrorAt(ErrorCode::CustomError, e.what(), e.procNo(), e.position(), {});
    } catch (const EDivByZero&) {
        recordError(ErrorCode::DivideByZero, "", exception);
    } catch (const EMathError&) {
        recordError(ErrorCode::MathError, "", exception);
    } catch (const EOutOfMemory&) {
        recordError(ErrorCode::OutOfMemory, "", exception);
    } catch (const std::bad_alloc&) {
        recordError(ErrorCode::OutOfMemory, "", exception);
    } catch (const std::exception& e) {
        // This must follow the specific handlers: their types all derive from std::exception and
        // would be caught here as ExceptionRaised.
        recordError(ErrorCode::ExceptionRaised, e.what(), exception);
    } catch (...) {
        recordError(ErrorCode::ExceptionRaised, "", exception);
    }
}

std::exception_ptr TPSExec::takeExceptionObject() {
    std::exception_ptr object = std::move(lastError_.object);
    // A second call gives null until another object is stored.
    lastError_.object = nullptr;
    return object;
}

std::size_t TPSExec::pushBarrierFrame() {
    // All handler slots are kNone and the procedure is null, which is how unwindToHandler
    // recognises a barrier. With two frames present, the returned depth is 2.
    frames_.push_back({nullptr, stackBase_, stack_.count(), kNone, kNone, kNone, kNone, kNone});
    return frames_.size() - 1;
}

void TPSExec::removeBarrierFrame(std::size_t depth) {
    // An error may already have popped the barrier, leaving depth equal to the size or a script
    // frame in that slot; either way nothing is removed.
    if (depth < frames_.size() && frames_[depth].proc == nullptr) frames_.resize(depth);
}

}  // namespace kx::script
