/*
 * Turns expression texts into a surface: the texts are parsed once per generation, then evaluated
 * for each vertex of a Steps1 by Steps2 grid. Expressions pass values to one another through the
 * shared expressionState(), so a generation overwrites the variables held there. The setters only
 * store a letter and its range; the surface follows at the next MakeParameterBody. Cloning goes
 * through a function registered with the body factory under this class's identity.
 */
#include "scene/parameter.h"

#include <optional>

#include "scene/body_factory.h"
#include "scene/expression.h"
#include "scene/primitive_topology.h"

namespace kx::scene {

namespace {

// The caller receives a raw pointer from new. The constructor has already generated the default
// surface, and nothing here generates again after the fields are copied. A source of another class
// yields a plain default object.
TBody* cloneParameter(const TBody& source) {
    auto* clone = new TParameter();
    if (const auto* p = dynamic_cast<const TParameter*>(&source)) {
        clone->Start1 = p->Start1;
        clone->End1 = p->End1;
        clone->Start2 = p->Start2;
        clone->End2 = p->End2;
        clone->Steps1 = p->Steps1;
        clone->Steps2 = p->Steps2;
        clone->v1 = p->v1;
        clone->v2 = p->v2;
        clone->Variable = p->Variable;
        std::copy_n(p->Component.begin(), kParameterComponents, clone->Component.begin());
    }
    return clone;
}

// Exists for its side effect: the registration runs during static initialisation.
[[maybe_unused]] const bool registered = registerBodyClass(kParameterIdentity, cloneParameter);

// The prepared text before its first apostrophe; nothing when that is empty.
std::optional<Expression> definition(const std::string& text) {
    // Without an apostrophe find returns npos and substr keeps the whole text; "A*2'width" is cut
    // to "A*2".
    const std::string prepared = PrepareExpression(std::string_view(text).substr(0, text.find('\'')));
    if (prepared.empty()) return std::nullopt;
    return Expression(prepared);
}

// On failure target is untouched, which lets the setters leave the steps and range alone too.
bool setLetter(char letter, char& target) {
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'Z') return false;
    target = letter;
    return true;
}

// The component values of one vertex, in the order of the component texts.
void writeComponents(PolyVertex& v, const std::array<double, kParameterComponents>& c,
                     const std::array<bool, kParameterComponents>& given) {
    // The order must match the Component indices: entry 3 is Normal.x, as kNormalX says.
    // Components not given keep what the vertex already holds.
    float* targets[kParameterComponents] = {&v.Position.x, &v.Position.y, &v.Position.z, &v.Normal.x,
                                            &v.Normal.y,   &v.Normal.z,   &v.Color.r,    &v.Color.g,
                                            &v.Color.b,    &v.Color.a,    &v.TexCoord.s, &v.TexCoord.t,
                                            &v.TexCoord.r, &v.TexCoord.q};
    for (std::size_t k = 0; k < kParameterComponents; ++k)
        if (given[k]) *targets[k] = static_cast<float>(c[k]);
}

}  // namespace

TParameter::TParameter() {
    Identity = kParameterIdentity;
    SetName("Parameter");
    Component[0] = "A";
    Component[1] = "B";
    // Comes last because it reads the texts set above. With only x = A and y = B given, the
    // normals are computed.
    MakeParameterBody();
}

void TParameter::SetV1(char letter, std::int32_t steps, double start, double end) {
    if (!setLetter(letter, v1)) return;
    Steps1 = steps;
    Start1 = start;
    End1 = end;
}

void TParameter::SetV2(char letter, std::int32_t steps, double start, double end) {
    if (!setLetter(letter, v2)) return;
    Steps2 = steps;
    Start2 = start;
    End2 = end;
}

void TParameter::MakeParameterBody() {
    std::array<std::optional<Expression>, kParameterTexts> variables;
    std::array<std::optional<Expression>, kParameterComponents> components;
    std::array<bool, kParameterComponents> given{};
    const auto build = [&](TPolyLists& lists) {
        // At least one step each way keeps the division in along away from zero. The raised value
        // is written back to the public field.
        Steps1 = std::max(Steps1, 1);
        Steps2 = std::max(Steps2, 1);
        // Every shared variable starts the generation from its definition, or 0.
        for (std::size_t letter = 0; letter < kParameterTexts; ++letter) {
            variables[letter] = definition(Variable[letter]);
            expressionState().variables[letter] = variables[letter] ? variables[letter]->evaluate() : 0;
        }
        // given is filled here and read by normals below, so generate has to run build first.
        for (std::size_t k = 0; k < kParameterComponents; ++k) {
            components[k] = definition(Component[k]);
            given[k] = components[k].has_value();
        }
        // A letter outside A .. Z (written through the property) carries no parameter.
        double* first = expressionVariable(v1);
        double* second = expressionVariable(v2);
        // The grid values go in before the definitions run, so a definition for a parameter's own
        // letter replaces the grid value. If both parameters use the same letter, b wins.
        // Variables are not reset between vertices, so a definition that refers to itself builds
        // on the previous vertex.
        const auto vertex = [&](double a, double b) {
            PolyVertex v;
            v.Normal = {0, 0, 1};
            if (first != nullptr) *first = a;
            if (second != nullptr) *second = b;
            for (std::size_t letter = 0; letter < kParameterTexts; ++letter)
                if (variables[letter]) expressionState().variables[letter] = variables[letter]->evaluate();
            std::array<double, kParameterComponents> values{};
            for (std::size_t k = 0; k < kParameterComponents; ++k)
                if (components[k]) values[k] = components[k]->evaluate();
            writeComponents(v, values, given);
            return v;
        };
        // Multiplying before dividing keeps this in double: from -1 to 1 in 10 steps, k = 3 gives
        // -1 + 2 * 3 / 10 = -0.4.
        const auto along = [](double start, double end, std::int32_t k, std::int32_t steps) {
            return start + (end - start) * k / steps;
        };
        for (std::int32_t i = 0; i < Steps2; ++i)
            addGridStrip(lists, Steps1, i, [&](std::int32_t j, std::int32_t row) {
                return vertex(along(Start1, End1, j, Steps1), along(Start2, End2, row, Steps2));
            });
    };
    // One given normal component is enough to turn off the flat normals for the whole surface; the
    // others then stay at the preset (0, 0, 1).
    const auto normals = [&] {
        if (!given[kNormalX] && !given[kNormalX + 1] && !given[kNormalX + 2]) ComputeFlatNormalVectors();
    };
    generate(build, normals, false);
}

}  // namespace kx::scene
