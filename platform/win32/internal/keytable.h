// Platform addition, not part of the system's interface: the table the stand-in's libraries
// keep their objects in. It maps nonzero keys (addresses, handles) to small values with open
// addressing in one array, so that an entry costs no allocation of its own. Entries move when
// others go; a pointer into the table is good only until the next change.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace win32::detail
{

// Linear probing, after the place nHole was emptied: whether the entry at place i, whose home
// place is nHome, stays where it is (its home lies in (nHole, i], cyclically). One that does not
// moves back into the hole, so that a search from its home still reaches it.
inline bool StaysAfterRemoval(size_t nHole, size_t nHome, size_t i)
{
    return nHole <= i ? nHole < nHome && nHome <= i : nHole < nHome || nHome <= i;
}

template <typename Value> class CKeyTable
{
public:
    size_t Size() const { return m_nCount; }

    // The value of nKey, or null.
    Value* Find(uintptr_t nKey)
    {
        if (m_nCount == 0 || nKey == 0)
            return nullptr;
        for (size_t i = SlotOf(nKey);; i = Next(i))
        {
            if (m_arrSlots[i].nKey == nKey)
                return &m_arrSlots[i].value;
            if (m_arrSlots[i].nKey == 0)
                return nullptr;
        }
    }
    const Value* Find(uintptr_t nKey) const { return const_cast<CKeyTable*>(this)->Find(nKey); }

    // False when memory for a larger table runs out, or nKey is 0 or there already.
    bool Insert(uintptr_t nKey, Value value)
    {
        if (nKey == 0 || Find(nKey) != nullptr)
            return false;
        return InsertNew(nKey, value);
    }

    // Insert for a nonzero key the caller has just looked for and not found.
    bool InsertNew(uintptr_t nKey, Value value)
    {
        if ((m_nCount + 1) * 2 > m_arrSlots.size() && !Grow())
            return false;
        size_t i = SlotOf(nKey);
        while (m_arrSlots[i].nKey != 0)
            i = Next(i);
        m_arrSlots[i] = Slot{nKey, value};
        ++m_nCount;
        return true;
    }

    // Takes nKey out, giving its value; false when it is not there.
    bool Remove(uintptr_t nKey, Value& value)
    {
        if (m_nCount == 0 || nKey == 0)
            return false;
        size_t i = SlotOf(nKey);
        for (; m_arrSlots[i].nKey != nKey; i = Next(i))
            if (m_arrSlots[i].nKey == 0)
                return false;
        value = m_arrSlots[i].value;
        // Later entries of the same run move back into the hole, so that no search stops
        // short of them.
        for (size_t j = Next(i); m_arrSlots[j].nKey != 0; j = Next(j))
        {
            if (!StaysAfterRemoval(i, SlotOf(m_arrSlots[j].nKey), j))
            {
                m_arrSlots[i] = m_arrSlots[j];
                i = j;
            }
        }
        m_arrSlots[i] = Slot{};
        --m_nCount;
        return true;
    }

    // Room for nCount entries before the table grows; false when memory runs out.
    bool Reserve(size_t nCount)
    {
        size_t nSlots = 64;
        while (nSlots < nCount * 2)
            nSlots *= 2;
        return nSlots <= m_arrSlots.size() || Rehash(nSlots);
    }

    // Starts fetching the place where nKey is found or would go, for a look-up soon after.
    void Prefetch(uintptr_t nKey) const
    {
        // No test of the table's size and the mask kept, not computed: GCC 12 drops a prefetch
        // whose address it works out from the vector's bounds. An empty table fetches its null
        // start, which a prefetch may do.
        __builtin_prefetch(m_arrSlots.data() + (HashOf(nKey) & m_nMask));
    }

    // Calls f(key, value) for every entry, in no particular order.
    template <typename F> void ForEach(F f) const
    {
        for (const Slot& slot : m_arrSlots)
            if (slot.nKey != 0)
                f(slot.nKey, slot.value);
    }

private:
    struct Slot
    {
        uintptr_t nKey = 0;
        Value value{};
    };

    // Fibonacci hashing: keys in sequence and addresses alike spread over the table, whose
    // size is a power of two.
    static size_t HashOf(uintptr_t nKey)
    {
        return static_cast<size_t>((static_cast<uint64_t>(nKey) * 0x9E3779B97F4A7C15ull) >> 32);
    }
    size_t SlotOf(uintptr_t nKey) const { return HashOf(nKey) & m_nMask; }
    size_t Next(size_t i) const { return (i + 1) & m_nMask; }

    bool Grow() { return Rehash(m_arrSlots.empty() ? 64 : m_arrSlots.size() * 2); }

    bool Rehash(size_t nSlots)
    {
        std::vector<Slot> arrOld;
        try
        {
            arrOld.assign(nSlots, Slot{});
        }
        catch (const std::bad_alloc&)
        {
            return false;
        }
        arrOld.swap(m_arrSlots);
        m_nMask = m_arrSlots.size() - 1;
        for (const Slot& slot : arrOld)
        {
            if (slot.nKey == 0)
                continue;
            size_t i = SlotOf(slot.nKey);
            while (m_arrSlots[i].nKey != 0)
                i = Next(i);
            m_arrSlots[i] = slot;
        }
        return true;
    }

    std::vector<Slot> m_arrSlots;
    // The table's size less one, once it has slots.
    size_t m_nMask = 0;
    size_t m_nCount = 0;
};

} // namespace win32::detail
