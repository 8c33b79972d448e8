// The showcase's ground: a surface of quadratic patches over the x-z plane, written as the player's
// surface stream record (what TEvaluator2D.CreateByFile reads), drawn filled and from display lists.
#pragma once

#include <string>

namespace kx::examples {

bool writeTerrain(const std::string& folder, std::string& error);

}  // namespace kx::examples
