// TComponent ownership, component lists and names.
#include "script/builtins/component.h"

#include <algorithm>

#include "script/builtins/text_functions.h"
#include "script/errors.h"

namespace kx::script::builtins {

// With a null owner the component stays on its own and whoever created it must delete it.
// Otherwise insertComponent links both sides.
TComponent::TComponent(TComponent* owner) {
    if (owner != nullptr) owner->insertComponent(this);
}

TComponent::~TComponent() {
    // The flag goes up before any owned component is deleted, so GetComponentState already reports
    // kDestroying while they go.
    state_ |= kDestroying;
    DestroyComponents();
    if (owner_ != nullptr) owner_->removeComponent(this);
}

TComponent* TComponent::FindComponent(const std::string& name) const {
    if (name.empty()) return nullptr;
    const std::string key = ansiUpperCase(name);
    for (TComponent* component : components_) {
        if (ansiUpperCase(component->name_) == key) return component;
    }
    return nullptr;
}

void TComponent::DestroyComponents() {
    // Each destructor removes itself from this list.
    while (!components_.empty())
        delete components_.back();
}

TComponent* TComponent::GetComponent(std::int32_t index) const {
    if (index < 0 || index >= GetComponentCount())
        throw EScriptError("List index out of bounds (" + std::to_string(index) + ")");
    return components_[static_cast<std::size_t>(index)];
}

std::int32_t TComponent::GetComponentIndex() const {
    if (owner_ == nullptr) return -1;
    const auto& list = owner_->components_;
    // The subtraction gives a valid position because insertComponent puts a component in the list
    // of the owner it records.
    return static_cast<std::int32_t>(std::find(list.begin(), list.end(), this) - list.begin());
}

void TComponent::SetComponentIndex(std::int32_t index) {
    if (owner_ == nullptr) return;
    auto& list = owner_->components_;
    list.erase(std::find(list.begin(), list.end(), this));
    // The size is taken after the erase, so the highest position is the end of the shortened list:
    // with three components, index 9 becomes 2 and the component goes last.
    const std::int32_t at = std::clamp(index, 0, static_cast<std::int32_t>(list.size()));
    list.insert(list.begin() + at, this);
}

void TComponent::SetName(const std::string& name) {
    if (!name.empty() && owner_ != nullptr) {
        const TComponent* other = owner_->FindComponent(name);
        // Finding itself is no clash, so a component may change just the letter case of its name.
        // A refused name leaves the old one in place.
        if (other != nullptr && other != this)
            throw EScriptError("A component named " + name + " already exists");
    }
    name_ = name;
}

void TComponent::insertComponent(TComponent* component) {
    component->owner_ = this;
    components_.push_back(component);
}

void TComponent::removeComponent(TComponent* component) {
    components_.erase(std::find(components_.begin(), components_.end(), component));
    component->owner_ = nullptr;
}

}  // namespace kx::script::builtins
