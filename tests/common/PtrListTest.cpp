/*
 * Checks a growable array of untyped pointers: its growth, search, removal and assignment. The
 * plain list does not own its elements; a derived list adds ownership by overriding erase, which
 * clear then goes through. Logged destructors show what was destroyed and in what order.
 */
#include <gtest/gtest.h>

#include <vector>

#include "common/PtrList.h"

namespace {

// Writes its id to the log when destroyed. The log is borrowed and must outlive the object.
struct Tracked {
    explicit Tracked(int id, std::vector<int>* log) : id(id), log(log) {}
    virtual ~Tracked() { log->push_back(id); }
    int id;
    std::vector<int>* log;
};

// An owning list: its erase destroys the element, and its destructor empties
// the list with that erase before the base frees the array.
class OwningList : public PtrList {
public:
    ~OwningList() override
    {
        // This has to happen here: once the base destructor runs, a virtual call no longer reaches
        // this class's erase, and the elements would leak.
        while (size() > 0)
            erase(0);
    }
    void erase(int index) override
    {
        // The element is read and deleted before its slot closes, since afterwards the index names
        // the next one. Deleting null does nothing.
        delete static_cast<Tracked*>((*this)[index]);
        RemoveSlot(index);
    }
};

} // namespace

TEST(PtrList, GrowsOneTwoFourEight)
{
    PtrList list;
    EXPECT_EQ(list.capacity(), 0);
    int items[9];
    // Capacity doubles when a push finds the array full: the fifth push goes from 4 to 8.
    const int expected[] = {1, 2, 4, 4, 8, 8, 8, 8, 16};
    for (int i = 0; i < 9; ++i) {
        list.push_back(&items[i]);
        EXPECT_EQ(list.capacity(), expected[i]) << "after push " << i + 1;
        EXPECT_EQ(list.size(), i + 1);
    }
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(list[i], &items[i]);
}

TEST(PtrList, FindReturnsFirstIndexOrMinusOne)
{
    PtrList list;
    int a, b;
    EXPECT_EQ(list.find(&a), -1);
    list.push_back(&b);
    list.push_back(&a);
    list.push_back(&a);
    EXPECT_EQ(list.find(&a), 1);
    EXPECT_EQ(list.find(&b), 0);
    // Three pushes leave a spare slot in a capacity of 4; the search must not look there.
    EXPECT_EQ(list.find(nullptr), -1);
}

TEST(PtrList, EraseMovesLaterElementsDownAndKeepsCapacity)
{
    PtrList list;
    int items[5];
    for (int& item : items)
        list.push_back(&item);
    list.erase(1);
    ASSERT_EQ(list.size(), 4);
    EXPECT_EQ(list[0], &items[0]);
    EXPECT_EQ(list[1], &items[2]);
    EXPECT_EQ(list[3], &items[4]);
    list.clear();
    EXPECT_EQ(list.size(), 0);
    EXPECT_EQ(list.capacity(), 8);
}

TEST(PtrList, AssignCopiesInOrderAndSelfAssignEmpties)
{
    PtrList source, target;
    int a, b, c;
    source.push_back(&a);
    source.push_back(&b);
    target.push_back(&c);
    target.assign(source);
    ASSERT_EQ(target.size(), 2);
    EXPECT_EQ(target[0], &a);
    EXPECT_EQ(target[1], &b);
    // The target is emptied first, so a list assigned to itself has nothing left to copy.
    source.assign(source);
    EXPECT_EQ(source.size(), 0);
}

TEST(PtrList, OwningClearDestroysEachOnceInIndexOrder)
{
    std::vector<int> log;
    {
        OwningList list;
        for (int id = 0; id < 3; ++id)
            list.push_back(new Tracked(id, &log));
        list.push_back(nullptr);
        list.clear();
        EXPECT_EQ(list.size(), 0);
        EXPECT_EQ(list.capacity(), 4);
        EXPECT_EQ(log, (std::vector<int>{0, 1, 2}));
        // Left in the list on purpose, so that the destructor has an element to destroy.
        list.push_back(new Tracked(7, &log));
    }
    EXPECT_EQ(log, (std::vector<int>{0, 1, 2, 7}));
}
