// TComponent: an object that owns other components and destroys them with itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "script/builtins/tobject.h"

namespace kx::script::builtins {

class TComponent : public TPersistent {
  public:
    // Bits of COMPONENTSTATE (a set of 11 states); only destroying is ever set here.
    static constexpr std::uint16_t kDestroying = 1u << 3;

    explicit TComponent(TComponent* owner);
    ~TComponent() override;

    // The owned component of that name (letter case ignored), or null.
    TComponent* FindComponent(const std::string& name) const;
    void DestroyComponents();

    TComponent* GetOwner() const { return owner_; }
    // Raises EScriptError for an index outside 0 .. count - 1.
    TComponent* GetComponent(std::int32_t index) const;
    std::int32_t GetComponentCount() const { return static_cast<std::int32_t>(components_.size()); }
    // Position in the owner's list; -1 without owner. Setting it moves the component, clamped
    // to the list.
    std::int32_t GetComponentIndex() const;
    void SetComponentIndex(std::int32_t index);
    std::uint16_t GetComponentState() const { return state_; }
    std::int32_t GetDesignInfo() const { return designInfo_; }
    void SetDesignInfo(std::int32_t value) { designInfo_ = value; }
    // Names are unique among the components of one owner (letter case ignored); an empty name
    // is always allowed.
    const std::string& GetName() const { return name_; }
    void SetName(const std::string& name);

  private:
    void insertComponent(TComponent* component);
    void removeComponent(TComponent* component);

    TComponent* owner_ = nullptr;
    std::vector<TComponent*> components_;
    std::string name_;
    std::int32_t designInfo_ = 0;
    std::uint16_t state_ = 0;
};

}  // namespace kx::script::builtins
