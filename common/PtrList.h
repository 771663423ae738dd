// The system's one container: a growable array of object pointers whose
// removal a derived list may redefine (an owning list destroys the element).
#pragma once

class PtrList {
public:
    PtrList();
    virtual ~PtrList();

    virtual void push_back(void* element);
    virtual void erase(int index);
    virtual void clear();
    virtual void assign(const PtrList& other);
    virtual int find(const void* element) const;

    int size() const;
    int capacity() const;
    void* operator[](int index) const { return first[index]; }

protected:
    void** first;
    void** last;
    void** end;

    // Removes the slot at `index` without touching the element.
    void RemoveSlot(int index);
};
