// The table behind TBody::Clone: for each class identity, how to make a new body of that class
// from an existing one through the class's own constructor and parameters (and the data its
// constructor does not take, such as point lists). Each procedural body class enters itself from
// its own source file, so the table holds exactly the classes linked into the program; a body
// whose identity has no entry is cloned as a plain TBody.
#pragma once

#include <cstdint>

namespace kx::scene {

class TBody;

using BodyCloner = TBody* (*)(const TBody& source);

// Returns true, so a class can register with a namespace-scope constant.
bool registerBodyClass(std::int32_t identity, BodyCloner cloner);

// A new body of the source's class with its parameters (geometry not copied yet).
TBody* createBodyLike(const TBody& source);

}  // namespace kx::scene
