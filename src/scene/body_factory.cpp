/*
 * Maps each identity to the function that builds its body, and lets Clone fill the new body with
 * copied geometry and point cursors before compiling it.
 */
#include "scene/body_factory.h"

#include <map>

#include "scene/body.h"

namespace kx::scene {

namespace {

std::map<std::int32_t, BodyCloner>& cloners() {
    // Created on first use, so registrations during static initialization work whatever order the
    // source files start in.
    static std::map<std::int32_t, BodyCloner> table;
    return table;
}

}  // namespace

bool registerBodyClass(std::int32_t identity, BodyCloner cloner) {
    cloners()[identity] = cloner;
    return true;
}

TBody* createBodyLike(const TBody& source) {
    const auto it = cloners().find(source.Identity);
    return it != cloners().end() ? it->second(source) : new TBody();
}

TBody* TBody::Clone() {
    TBody* clone = createBodyLike(*this);
    CopyToBaseBody(clone, false, false);
    clone->PointCursors = PointCursors;
    clone->Compile();
    return clone;
}

}  // namespace kx::scene
