/*
 * Checks that a reference stops resolving once its object is destroyed, and that subscribers are
 * told of destructions. Node can own a child, which gives nested destruction. A subscription lasts
 * as long as the object returned for it, so the tests keep it in a variable.
 */
#include "core/object.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace kx::core {
namespace {

class Node : public TObject {
  public:
    std::unique_ptr<Node> child;
};

TEST(ObjectLifetime, AFreedObjectIsNeverFoundAgainEvenAtTheSameSlot) {
    auto* first = new Node;
    const ObjectRef firstRef = first->ref();
    EXPECT_NE(firstRef, 0u);
    EXPECT_EQ(liveObject(firstRef), first);
    delete first;
    EXPECT_EQ(liveObject(firstRef), nullptr);

    // The next object reuses the slot (and perhaps the address), never the reference.
    Node second;
    // The low 32 bits are the slot, so only the high half tells the two objects apart.
    EXPECT_EQ(static_cast<std::uint32_t>(second.ref()), static_cast<std::uint32_t>(firstRef));
    EXPECT_NE(second.ref(), firstRef);
    EXPECT_EQ(liveObject(firstRef), nullptr);
    EXPECT_EQ(liveObject(second.ref()), &second);
}

TEST(ObjectLifetime, UnknownReferencesAreNull) {
    EXPECT_EQ(liveObject(0), nullptr);
    EXPECT_EQ(liveObject(0xFFFFFFFFull), nullptr);
    EXPECT_EQ(liveObject(~0ull), nullptr);
    EXPECT_EQ(refOf(nullptr), 0u);
}

TEST(ObjectLifetime, ListenersHearEveryDestructionOnceIncludingNestedOnes) {
    std::vector<ObjectRef> heard;
    const auto subscription = onObjectDestroyed([&](TObject& object) {
        heard.push_back(object.ref());
        EXPECT_EQ(liveObject(object.ref()), nullptr);  // the reference is already dead
    });
    auto* parent = new Node;
    parent->child = std::make_unique<Node>();
    const ObjectRef child = parent->child->ref();
    const ObjectRef parentRef = parent->ref();
    delete parent;
    // ~TObject of the parent runs after its members, so the child is heard first.
    EXPECT_EQ(heard, (std::vector<ObjectRef>{child, parentRef}));
}

TEST(ObjectLifetime, ListenersMayUnsubscribeThemselvesAndOthersWhileNotified) {
    int firstCalls = 0;
    int secondCalls = 0;
    // Declared ahead of the first listener so that its lambda can capture it; empty until assigned
    // below.
    DestroyedSubscription second;
    DestroyedSubscription first = onObjectDestroyed([&](TObject&) {
        ++firstCalls;
        // The first listener subscribed earlier and runs earlier, so this ends the other before
        // its turn. For the second Node it is already empty and the assignment changes nothing.
        second = DestroyedSubscription();  // drops the later listener before it runs
    });
    second = onObjectDestroyed([&](TObject&) { ++secondCalls; });
    { Node node; }
    { Node node; }
    EXPECT_EQ(firstCalls, 2);
    EXPECT_EQ(secondCalls, 0);
}

TEST(ObjectLifetime, SubscriptionEndsWithItsOwner) {
    int calls = 0;
    {
        // Declared before node, so node is destroyed first and still heard; the Node after the
        // block is not, which leaves calls at 1.
        const auto subscription = onObjectDestroyed([&](TObject&) { ++calls; });
        Node node;
    }
    { Node node; }
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace kx::core
