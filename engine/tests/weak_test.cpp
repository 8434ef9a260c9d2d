// Weak handles: they expire when their object resets its liveness or is destroyed, and only
// then; an object never asked for one has nothing to expire.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "engine/foundation/weak.h"

namespace engine {
namespace {

struct Owner {
    Liveness liveness;
    WeakRef<Owner> weak() { return liveness.weak(this); }
};

TEST(WeakRefTest, HandlesExpireOnResetAndDestructionOnly) {
    // In place rather than on the heap: an expired handle then holds no freed pointer.
    std::optional<Owner> owner(std::in_place);
    const WeakRef<Owner> first = owner->weak();
    const WeakRef<Owner> second = owner->weak();
    const std::weak_ptr<void> token = owner->liveness.token();
    EXPECT_EQ(first.get(), &*owner);
    EXPECT_EQ(second.get(), &*owner);
    EXPECT_FALSE(token.expired());

    // A copy has a liveness of its own: resetting one leaves the other's handles alone.
    std::optional<Owner> copy(*owner);
    const WeakRef<Owner> ofCopy = copy->weak();
    owner->liveness.reset();
    EXPECT_EQ(first.get(), nullptr);
    EXPECT_EQ(second.get(), nullptr);
    EXPECT_TRUE(token.expired());
    EXPECT_EQ(ofCopy.get(), &*copy);

    // Handles given out after a reset live until the next one, or the end of the object.
    const WeakRef<Owner> later = owner->weak();
    EXPECT_EQ(later.get(), &*owner);
    owner.reset();
    EXPECT_EQ(later.get(), nullptr);
    copy.reset();
    EXPECT_EQ(ofCopy.get(), nullptr);

    // Nothing was asked of this one; resetting it and dropping it touch no handle.
    Owner quiet;
    quiet.liveness.reset();
    EXPECT_EQ(WeakRef<Owner>().get(), nullptr);
}

}  // namespace
}  // namespace engine
