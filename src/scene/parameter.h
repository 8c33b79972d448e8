// TParameter: a body whose surface is given by expression texts (expression.h) over a grid of
// two parameters. Each vertex sets the two parameter letters, evaluates the 26 variable
// definitions in letter order and then the component texts (position, normal, colour, texture
// coordinate); a text after an apostrophe is a comment.
#pragma once

#include <array>
#include <string>

#include "scene/body.h"

namespace kx::scene {

inline constexpr std::size_t kParameterTexts = 26;
inline constexpr std::size_t kParameterComponents = 14;  // of the 26 component texts, the ones used

class TParameter : public TBody {
  public:
    // Component entries: 0-2 position, 3-5 normal, 6-9 colour, 10-13 texture coordinate.
    static constexpr std::size_t kNormalX = 3;

    // The defaults (a flat 10 x 10 grid over -1 .. 1 in the XY plane), generated.
    TParameter();

    // The letter in either case; any other character makes the call do nothing. No generation.
    void SetV1(char letter, std::int32_t steps, double start, double end);
    void SetV2(char letter, std::int32_t steps, double start, double end);
    void MakeParameterBody();

    double Start1 = -1, End1 = 1;
    double Start2 = -1, End2 = 1;
    std::int32_t Steps1 = 10, Steps2 = 10;
    char v1 = 'A', v2 = 'B';
    std::array<std::string, kParameterTexts> Variable{};  // definitions of A .. Z
    std::array<std::string, kParameterTexts> Component{};
};

}  // namespace kx::scene
