/*
 * Keeps the pointers in one heap block: first is its start, last is one past the final element,
 * end is one past the allocated slots, and all three are null until the first push. Clearing and
 * assigning remove through the virtual erase, so a derived list decides what becomes of each
 * element.
 */
#include "common/PtrList.h"

#include <cstring>

PtrList::PtrList() : first(nullptr), last(nullptr), end(nullptr) {}

PtrList::~PtrList()
{
    // The derived part is already gone here, so only slots are dropped; an owning list must empty
    // itself in its own destructor.
    while (size() > 0)
        PtrList::erase(0);
    delete[] first;
    first = last = end = nullptr;
}

int PtrList::size() const
{
    return first ? static_cast<int>(last - first) : 0;
}

int PtrList::capacity() const
{
    return first ? static_cast<int>(end - first) : 0;
}

void PtrList::push_back(void* element)
{
    if (end - last >= 1) {
        *last++ = element;
        return;
    }
    const int count = size();
    // Capacity runs 1, 2, 4, 8: below two elements it grows by one, because doubling zero would
    // give no room.
    const int grown = count >= 2 ? count + count : count + 1;
    void** array = new void*[grown];
    if (count > 0)
        std::memcpy(array, first, sizeof(void*) * count);
    array[count] = element;
    delete[] first;
    first = array;
    last = array + count + 1;
    end = array + grown;
}

void PtrList::RemoveSlot(int index)
{
    std::memmove(first + index, first + index + 1, sizeof(void*) * (size() - index - 1));
    --last;
}

void PtrList::erase(int index)
{
    RemoveSlot(index);
}

void PtrList::clear()
{
    while (size() > 0)
        erase(0);
}

void PtrList::assign(const PtrList& other)
{
    clear();
    for (int i = 0; i < other.size(); ++i)
        push_back(other[i]);
}

int PtrList::find(const void* element) const
{
    for (int i = 0; i < size(); ++i)
        if (first[i] == element)
            return i;
    return -1;
}
