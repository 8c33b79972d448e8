// The roots of the standard classes scripts can create: TObject and TPersistent.
#pragma once

#include "core/object.h"

namespace kx::script::builtins {

// The root of every host class, shared with the subsystems below the script layer.
using TObject = core::TObject;

class TPersistent : public TObject {
  public:
    // Copies the source's state; a class that cannot take that source raises EScriptError.
    virtual void Assign(TPersistent* source);
};

}  // namespace kx::script::builtins
