// One registry of shading assets of one kind: it owns its assets, in creation order, and their
// index is their position. An asset freed by other means than removal (a script's Free) leaves
// its registry at once (AssetRegistries listens to the destroyed notification), so no registry
// ever holds a freed asset.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/object.h"

namespace kx::render {

template <typename T>
class ShaderRegistry {
  public:
    std::size_t size() const { return items_.size(); }
    T* at(std::size_t index) const { return index < items_.size() ? items_[index].get() : nullptr; }

    // The position of asset, or -1 (also for null).
    std::int32_t indexOf(const core::TObject* asset) const {
        if (asset == nullptr) return -1;
        for (std::size_t i = 0; i < items_.size(); ++i)
            if (items_[i].get() == asset) return static_cast<std::int32_t>(i);
        return -1;
    }

    // Appends without renaming.
    T* append(std::unique_ptr<T> asset) {
        items_.push_back(std::move(asset));
        return items_.back().get();
    }

    // Takes asset out of the registry and hands it over; null when it is not registered.
    std::unique_ptr<T> take(const core::TObject* asset) {
        const std::int32_t index = indexOf(asset);
        if (index < 0) return nullptr;
        std::unique_ptr<T> taken = std::move(items_[static_cast<std::size_t>(index)]);
        items_.erase(items_.begin() + index);
        return taken;
    }

    // Removes and frees asset; false (nothing freed) when it is not registered.
    bool remove(const core::TObject* asset) { return take(asset) != nullptr; }

    // An asset that is being destroyed elsewhere: let go of it without freeing it again.
    void forget(const core::TObject* asset) {
        const std::int32_t index = indexOf(asset);
        if (index < 0) return;
        static_cast<void>(items_[static_cast<std::size_t>(index)].release());
        items_.erase(items_.begin() + index);
    }

    // Frees every asset, newest first.
    void clear() {
        while (!items_.empty()) {
            std::unique_ptr<T> last = std::move(items_.back());
            items_.pop_back();
        }
    }

    template <typename Visit>
    void forEach(Visit visit) const {
        for (const auto& item : items_)
            visit(*item);
    }

  private:
    std::vector<std::unique_ptr<T>> items_;
};

}  // namespace kx::render
