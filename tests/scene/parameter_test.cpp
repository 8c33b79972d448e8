#include "scene/parameter.h"

#include <gtest/gtest.h>

#include <memory>

#include "body_fixture.h"
#include "scene/expression_state.h"

namespace kx::scene {
namespace {

using namespace kx::scene::testing;

TEST(ParameterTest, CreateMakesAFlatGrid) {
    TParameter grid;
    EXPECT_EQ(grid.GetName(), "Parameter");
    EXPECT_EQ(grid.GetIdentity(), kParameterIdentity);
    ASSERT_EQ(grid.GetPrimitives(), 10);
    EXPECT_EQ(grid.GetPrimitiveVerts(0), 22);
    // Strip i runs along the first parameter at b_i, b_i+1.
    EXPECT_VEC3_NEAR(primitiveVert(grid, 0, 0), -1, -1, 0, 0);
    EXPECT_VEC3_NEAR(primitiveVert(grid, 0, 1), -1, -0.8f, 0, 1e-6);
    EXPECT_VEC3_NEAR(primitiveVert(grid, 9, 21), 1, 1, 0, 0);
    EXPECT_VEC3_NEAR(primitiveNormal(grid, 3, 4), 0, 0, -1, 0);  // flat, as the strip winds
    EXPECT_EQ(grid.TexUnits, 1);
}

TEST(ParameterTest, TextsDefineTheVertices) {
    TParameter body;
    body.SetV1('u', 4, 0, 2);
    body.SetV2('v', 2, 0, 1);
    body.SetV1('1', 9, 9, 9);  // not a letter: ignored
    EXPECT_EQ(body.v1, 'U');
    EXPECT_EQ(body.Steps1, 4);
    body.Variable['C' - 'A'] = "u*v ' the product";
    body.Variable['D' - 'A'] = "   ";  // blank: D is 0
    body.Component = {};
    body.Component[0] = "U";
    body.Component[1] = "V";
    body.Component[2] = "C+D";
    body.Component[3] = "0";
    body.Component[4] = "1E";  // an error gives 1
    body.Component[5] = "0";
    *expressionVariable('D') = 7;
    body.MakeParameterBody();
    ASSERT_EQ(body.GetPrimitives(), 2);
    EXPECT_EQ(body.GetPrimitiveVerts(0), 10);
    EXPECT_VEC3_NEAR(primitiveVert(body, 1, 9), 2, 1, 2, 1e-6);  // the saddle u*v
    EXPECT_VEC3_NEAR(primitiveVert(body, 0, 5), 1, 0.5f, 0.5f, 1e-6);
    // The normal texts are given, so no normals are computed.
    EXPECT_VEC3_NEAR(primitiveNormal(body, 0, 5), 0, 1, 0, 0);
    EXPECT_EQ(*expressionVariable('D'), 0);

    // A definition of the parameter letter overrides the parameter.
    body.Variable['U' - 'A'] = "3";
    body.MakeParameterBody();
    EXPECT_EQ(primitiveVert(body, 0, 0).x, 3);

    std::unique_ptr<TBody> clone(body.Clone());
    auto* copy = dynamic_cast<TParameter*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Variable['C' - 'A'], "u*v ' the product");
    EXPECT_EQ(copy->v2, 'V');
    EXPECT_TRUE(copy->IsSameAs(&body, false));
}

TEST(ParameterTest, ALetterOutsideTheAlphabetCarriesNothing) {
    TParameter body;
    body.v1 = '#';
    *expressionVariable('A') = 0.25;
    body.Variable = {};
    body.Variable['A' - 'A'] = "";
    body.MakeParameterBody();
    // A was reset to 0 by the generation and the first parameter went nowhere.
    EXPECT_EQ(primitiveVert(body, 0, 0).x, 0);
    EXPECT_EQ(primitiveVert(body, 0, 20).x, 0);
    EXPECT_NEAR(primitiveVert(body, 0, 1).y, -0.8f, 1e-6);
}

}  // namespace
}  // namespace kx::scene
