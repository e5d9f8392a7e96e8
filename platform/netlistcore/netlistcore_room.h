#pragma once
// Room for a netlist's atoms, their names and terminals: cut in order from a
// few large blocks, one allocation a block instead of one an object, and
// freed all at once when the netlist empties. A stored read of a large
// netlist makes hundreds of thousands of small objects; cut from blocks they
// cost a pointer bump each and lie side by side in the order walks read
// them. Blocks of the usual size are kept for the next rooms (a bounded
// number, shared by the process): a design read again reuses them instead
// of faulting in fresh memory. (The design load bench: its repeated load
// takes about twice as long with an allocation for each object, or with
// blocks that are not kept.)
//
// Room not handed out (the rest of a block, a kept block) is poisoned for
// the address sanitizer through its manual interface: a read or write past
// the last object cut from a block, into its rest, is caught. The objects
// of a block lie side by side with no poisoned gap, so an overrun from one
// object into the next is not caught, as it would be for allocations of
// their own.
#include <cstddef>
#include <memory>
#include <vector>

#include <sanitizer/asan_interface.h>

class CDB_ATOM_ROOM
{
public:
    CDB_ATOM_ROOM() = default;
    CDB_ATOM_ROOM(const CDB_ATOM_ROOM &) = delete;
    CDB_ATOM_ROOM &operator=(const CDB_ATOM_ROOM &) = delete;
    ~CDB_ATOM_ROOM() { release(); }

    // bytes of room aligned for a pointer (what the blocks hold needs no
    // more); at least one byte's worth is handed out, so each call answers
    // room of its own.
    void *take(size_t bytes)
    {
        bytes = bytes == 0 ? k_align : (bytes + k_align - 1) & ~(k_align - 1);
        if (bytes > m_left)
            new_block(bytes);
        void *at = m_at;
        m_at += bytes;
        m_left -= bytes;
        ASAN_UNPOISON_MEMORY_REGION(at, bytes);
        return at;
    }
    // Makes the first block bytes large (within the usual block size), when
    // none is made yet: a stored read knows roughly what its atoms take.
    void start(size_t bytes);
    // Frees every block; what was made in them must have been ended.
    void release();
    // Takes over other's blocks (this one's are freed first); other ends
    // empty.
    void take_over(CDB_ATOM_ROOM &other);

    // The largest block: later blocks double from the first up to it.
    static constexpr size_t k_block = size_t{2} << 20;

private:
    static constexpr size_t k_align = alignof(void *);
    void new_block(size_t bytes);

    struct BLOCK
    {
        std::unique_ptr<std::byte[]> bytes;
        size_t size;
    };
    std::vector<BLOCK> m_blocks;
    std::byte *m_at = nullptr;
    size_t m_left = 0;
    size_t m_next_size = 0; // 0: no block made yet
};
