// The roots of the standard classes scripts can create: TObject and TPersistent.
#pragma once

namespace kx::script::builtins {

class TObject {
  public:
    TObject() = default;
    virtual ~TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;

    // FREE: destroys the object; nothing happens for null (registered as callable on null).
    static void Free(TObject* self) { delete self; }
};

class TPersistent : public TObject {
  public:
    // Copies the source's state; a class that cannot take that source raises EScriptError.
    virtual void Assign(TPersistent* source);
};

}  // namespace kx::script::builtins
