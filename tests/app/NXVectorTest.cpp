/*
 * Checks NXVector's growth rule: capacity 0 when empty, 16 at the first element, then doubling
 * until the wanted size fits. It also checks that growing moves utf8string elements intact,
 * whether their text is long or short, and that erase closes the gap and destroys what it removed.
 * The last case covers addUnique, remove, copy and move. grownCapacity is the growth rule on its
 * own, taking the current capacity and the size needed.
 */
#include "engine/app/NXVector.h"
#include "engine/app/utf8string.h"

#include <gtest/gtest.h>

#include <memory>

using NX2::NXVector;
using NX2::utf8string;

TEST(NXVector, GrowsToSixteenThenDoubles)
{
    NXVector<int> v;
    EXPECT_EQ(v.capacity(), 0);
    v.push_back(0);
    EXPECT_EQ(v.capacity(), 16);
    for (int i = 1; i < 17; ++i)
        v.push_back(i);
    EXPECT_EQ(v.size(), 17);
    EXPECT_EQ(v.capacity(), 32);
    for (int i = 0; i < 17; ++i)
        EXPECT_EQ(v[i], i);
    // From capacity 32, doubling to 64 is still short of 70, so it doubles again to 128; the new
    // elements are value-initialised, so v[69] is 0.
    v.resize(70);
    EXPECT_EQ(v.capacity(), 128);
    EXPECT_EQ(v[69], 0);
    EXPECT_EQ(NXVector<int>::grownCapacity(0, 1), 16);
    EXPECT_EQ(NXVector<int>::grownCapacity(16, 17), 32);
}

TEST(NXVector, RelocatesTextsWithoutCorruptingThem)
{
    // Long texts live on the heap and short ones inside the string object: both must survive growth.
    NXVector<utf8string> v;
    for (int i = 0; i < 40; ++i)
        v.push_back(utf8string(std::string(i % 2 ? 3 : 40, static_cast<char>('a' + i % 26))));
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(v[i].str(), std::string(i % 2 ? 3 : 40, static_cast<char>('a' + i % 26)));

    // Pushing an element of the vector itself while it grows.
    NXVector<utf8string> self;
    for (int i = 0; i < 16; ++i)
        self.push_back(utf8string("x"));
    // At size 16 the buffer is full, so this push reallocates while its argument still refers into
    // the old storage; the element must be copied before that storage is released.
    self.push_back(self[0]);
    EXPECT_EQ(self.size(), 17);
    EXPECT_EQ(self[16], "x");
}

TEST(NXVector, EraseKeepsOrderAndReleasesElements)
{
    NXVector<std::shared_ptr<int>> v;
    std::weak_ptr<int> watched;
    for (int i = 0; i < 5; ++i) {
        auto p = std::make_shared<int>(i);
        if (i == 1)
            watched = p;
        v.push_back(p);
    }
    // Erasing [1, 3) removes the values 1 and 2 and returns the position now holding 3. watched
    // expiring shows the erased shared_ptr was destroyed, not left behind in spare capacity.
    auto* at = v.erase(v.begin() + 1, v.begin() + 3);
    EXPECT_TRUE(watched.expired());
    EXPECT_EQ(at, v.begin() + 1);
    ASSERT_EQ(v.size(), 3);
    EXPECT_EQ(*v[0], 0);
    EXPECT_EQ(*v[1], 3);
    EXPECT_EQ(*v[2], 4);
    v.clear();
    EXPECT_TRUE(v.empty());
}

TEST(NXVector, AddUniqueRemoveAndCopies)
{
    NXVector<utf8string> v;
    v.addUnique("a");
    v.addUnique("b");
    // addUnique on an existing value adds nothing and returns a reference to the element already
    // stored.
    utf8string& again = v.addUnique("a");
    EXPECT_EQ(&again, &v[0]);
    EXPECT_EQ(v.size(), 2);
    EXPECT_TRUE(v.remove("a"));
    EXPECT_FALSE(v.remove("zz"));
    ASSERT_EQ(v.size(), 1);
    EXPECT_EQ(v[0], "b");

    NXVector<utf8string> copy = v;
    copy.push_back("c");
    EXPECT_EQ(v.size(), 1);
    NXVector<utf8string> moved = std::move(copy);
    EXPECT_EQ(moved.size(), 2);
    // A moved-from vector is left empty.
    EXPECT_EQ(copy.size(), 0);
    moved = v;
    EXPECT_TRUE(moved == v);
}
