// For the registrations of the scene's classes: a property that reads and writes one field of
// the object as it is, with nothing regenerated.
#pragma once

#include <string_view>

namespace kx::scene {

template <typename T>
struct FieldOf;
template <typename C, typename V>
struct FieldOf<V C::*> {
    using Class = C;
    using Value = V;
};

// `builder` is the class builder of the field's class (or of a class derived from it).
template <auto Field, typename Builder>
void fieldProperty(Builder& builder, std::string_view name, std::string_view declaration) {
    using F = FieldOf<decltype(Field)>;
    builder.property(
        name, +[](typename F::Class* self) { return self->*Field; },
        +[](typename F::Class* self, typename F::Value value) { self->*Field = value; }, declaration);
}

}  // namespace kx::scene
