/*
 * Exercises a table that hands out integer handles for pointers and turns them back only when the
 * kind matches. A handle works until it is released by value, by tag or by kind, after which find
 * answers null. Local variables serve as the targets, and only their addresses matter.
 */
#include "core/handle_table.h"

#include <gtest/gtest.h>

namespace kx::core {
namespace {

TEST(HandleTable, HandlesAreInTheHandleRangeAndTranslateOnlyForTheirKind) {
    HandleTable table;
    int a = 0;
    int b = 0;
    const auto handle = table.add(HandleKind::Quadric, &a);
    EXPECT_TRUE(HandleTable::isHandleValue(handle));
    EXPECT_EQ(table.find(handle, HandleKind::Quadric), &a);
    EXPECT_EQ(table.find(handle, HandleKind::Nurbs), nullptr);
    EXPECT_EQ(table.add(HandleKind::Quadric, &a), handle);  // one handle per pointer and kind
    // The kind is part of the key, so the same address gets a second handle.
    EXPECT_NE(table.add(HandleKind::Nurbs, &a), handle);
    EXPECT_NE(table.add(HandleKind::Quadric, &b), handle);
    EXPECT_EQ(table.handleOf(&a, HandleKind::Quadric), handle);
    // Null gets 0, a value that find refuses too.
    EXPECT_EQ(table.add(HandleKind::Quadric, nullptr), 0);
}

TEST(HandleTable, ReleasedAndForeignValuesAreRefused) {
    HandleTable table;
    int a = 0;
    const auto handle = table.add(HandleKind::PhysicsBody, &a);
    table.release(handle);
    EXPECT_EQ(table.find(handle, HandleKind::PhysicsBody), nullptr);
    EXPECT_EQ(table.handleOf(&a, HandleKind::PhysicsBody), 0);
    EXPECT_NE(table.add(HandleKind::PhysicsBody, &a), handle);  // serial numbers are not reused
    // This table issued none of these, so each must miss instead of being taken for a pointer.
    for (const HandleTable::Handle value : {0, 1, 0x12345678, -1}) {
        EXPECT_EQ(table.find(value, HandleKind::PhysicsBody), nullptr) << value;
    }
}

TEST(HandleTable, ReleasesByKindAndByTag) {
    HandleTable table;
    int a = 0;
    int b = 0;
    int c = 0;
    const auto mappedA = table.add(HandleKind::MappedBuffer, &a, 7);
    const auto mappedB = table.add(HandleKind::MappedBuffer, &b, 8);
    const auto array = table.add(HandleKind::ArrayPointer, &c);
    // Tag 7 belongs to a alone, so b, tagged 8, outlives this call and goes with its kind below.
    table.releaseTagged(HandleKind::MappedBuffer, 7);
    EXPECT_EQ(table.find(mappedA, HandleKind::MappedBuffer), nullptr);
    EXPECT_EQ(table.find(mappedB, HandleKind::MappedBuffer), &b);
    table.releaseKind(HandleKind::MappedBuffer);
    EXPECT_EQ(table.find(mappedB, HandleKind::MappedBuffer), nullptr);
    EXPECT_EQ(table.find(array, HandleKind::ArrayPointer), &c);
    EXPECT_EQ(table.size(), 1u);
}

}  // namespace
}  // namespace kx::core
