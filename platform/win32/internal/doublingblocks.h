// Platform addition, not part of the system's interface: places numbered 0, 1, ... kept in
// blocks that double, block b holding kFirst << b places. A small store takes little, a large
// one few blocks, and a place's block and its offset there follow from its number alone.
#pragma once

#include <bit>
#include <cstddef>

namespace win32::detail
{

template <size_t kFirstShift> struct CDoublingBlocks
{
    static constexpr size_t kFirst = size_t(1) << kFirstShift;

    // The block of place nPlace; block b starts at place kFirst * (2^b - 1).
    static size_t BlockOf(size_t nPlace)
    {
        return size_t(std::bit_width((nPlace >> kFirstShift) + 1)) - 1;
    }
    static size_t BlockStart(size_t nBlock) { return kFirst * ((size_t(1) << nBlock) - 1); }
    static size_t BlockSize(size_t nBlock) { return kFirst << nBlock; }
};

} // namespace win32::detail
