// C++ functions stored where scripts keep procedure values.
//
// A host may put a C++ handler into an event property (a string list's ONCHANGE) instead of a
// script procedure. A script reading that property gets a procedure value of number 0 whose
// object and code words name the handler; calling the value (CallVar) runs it through the bridge
// with the parameters its procedure type declares. Native code calls it through Callback like a
// script procedure. The words a script holds are only ever compared with the set of native
// procedures that exist, never followed, so a forged or stale value fails the call instead of
// jumping anywhere.
#pragma once

#include <functional>
#include <memory>

#include "script/bridge/marshal.h"

namespace kx::script {

class NativeProcedure : public ScriptProcedure {
  public:
    ~NativeProcedure() override;
    NativeProcedure(const NativeProcedure&) = delete;
    NativeProcedure& operator=(const NativeProcedure&) = delete;

    std::uint32_t procedureNumber() const override { return 0; }
    const NativeBinding& binding() const { return binding_; }

    // Whether the object word of a procedure value names an existing native procedure.
    static NativeProcedure* fromWords(const void* object, const void* code);
    // The code word of every procedure value that names a native procedure.
    static const void* codeWord();

  protected:
    explicit NativeProcedure(NativeBinding binding);

  private:
    NativeBinding binding_;
};

template <typename Signature>
class TypedNativeProcedure;

template <typename R, typename... A>
class TypedNativeProcedure<R(A...)> final : public NativeProcedure {
  public:
    explicit TypedNativeProcedure(std::function<R(A...)> fn)
        : NativeProcedure(bindFunction(fn)), fn_(std::move(fn)) {}

    // Called by Callback<R(A...)>: the arguments arrive as the C++ values they are.
    void invoke(std::vector<CallbackArg>& args, CallbackArg result) override {
        if (!fits(args, result)) throw EScriptError("The event handler does not fit the event");
        call(args, result, std::index_sequence_for<A...>{});
    }

  private:
    static bool sameType(const NativeType& a, const NativeType& b) {
        return a.kind == b.kind && a.byReference == b.byReference && a.cppType == b.cppType;
    }
    static bool fits(const std::vector<CallbackArg>& args, const CallbackArg& result) {
        if (args.size() != sizeof...(A) || !sameType(result.type, resultTypeOf<R>())) return false;
        const NativeType expected[] = {nativeTypeOf<A>()..., NativeType{}};
        for (std::size_t i = 0; i < args.size(); ++i) {
            if (!sameType(args[i].type, expected[i])) return false;
        }
        return true;
    }
    template <std::size_t... I>
    void call(std::vector<CallbackArg>& args, CallbackArg result, std::index_sequence<I...>) {
        if constexpr (std::is_void_v<R>) {
            fn_(*static_cast<std::remove_reference_t<A>*>(args[I].storage)...);
        } else {
            *static_cast<std::remove_cvref_t<R>*>(result.storage) =
                fn_(*static_cast<std::remove_reference_t<A>*>(args[I].storage)...);
        }
    }

    std::function<R(A...)> fn_;
};

// makeNativeProcedure<void(TObject*)>([](TObject* sender) { ... })
template <typename Signature, typename F>
std::unique_ptr<NativeProcedure> makeNativeProcedure(F fn) {
    return std::make_unique<TypedNativeProcedure<Signature>>(std::function<Signature>(std::move(fn)));
}

}  // namespace kx::script
