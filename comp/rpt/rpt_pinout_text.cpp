// The room of the pin-out file's texts: blocks of a power of two of pages,
// cut from 2 MiB chunks asked in huge pages, listed by size once given back.
#include "rpt_pinout_text.h"

#include <cstdint>
#include <mutex>
#include <new>
#include <vector>

#include <sys/mman.h>

namespace
{
#if defined(__SANITIZE_ADDRESS__)
// Kept blocks would hide a text used after its free from the sanitizer.
constexpr bool s_keep_blocks = false;
#else
constexpr bool s_keep_blocks = true;
#endif

constexpr size_t s_page = 4096;
constexpr size_t s_chunk = size_t{2} << 20;
// Blocks of 4 KiB up to a chunk; larger texts are the heap's.
constexpr int s_classes = 10;
static_assert(s_page << (s_classes - 1) == s_chunk);
// Blocks kept beyond this go back to the system.
constexpr size_t s_most_kept = size_t{64} << 20;

class TEXT_ROOM
{
public:
    static TEXT_ROOM &get()
    {
        // Never freed: texts may be given back until the process ends.
        static TEXT_ROOM *const s_room = new TEXT_ROOM;
        return *s_room;
    }
    // The class of a block for bytes (s_classes for the heap's).
    static int size_class(size_t bytes)
    {
        int c = 0;
        while (c < s_classes && (s_page << c) < bytes)
            ++c;
        return c;
    }
    void *take(int c)
    {
        const size_t size = s_page << c;
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_free[c].empty())
        {
            void *block = m_free[c].back();
            m_free[c].pop_back();
            m_kept -= size;
            return block;
        }
        if (static_cast<size_t>(m_limit - m_next) < size)
            next_chunk();
        void *block = m_next;
        m_next += size;
        return block;
    }
    void give(void *block, int c) noexcept
    {
        const size_t size = s_page << c;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (keep(block, c))
                return;
        }
        // Past the bound: its pages go back to the system.
        ::munmap(block, size);
    }
    // Chunks mapped until bytes in all are, kept whole for later blocks.
    void reserve(size_t bytes) noexcept
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        while (m_mapped < bytes)
        {
            char *chunk = map_chunk();
            if (chunk == nullptr)
                return;
            try
            {
                m_whole.push_back(chunk);
            }
            catch (...)
            {
                ::munmap(chunk, s_chunk);
                m_mapped -= s_chunk;
                return;
            }
        }
    }

private:
    TEXT_ROOM()
    {
        for (std::vector<void *> &blocks : m_free)
            blocks.reserve(64);
    }
    bool keep(void *block, int c) noexcept
    {
        const size_t size = s_page << c;
        if (m_kept + size > s_most_kept)
            return false;
        try
        {
            m_free[c].push_back(block);
        }
        catch (...)
        {
            return false;
        }
        m_kept += size;
        return true;
    }
    // A chunk mapped, aligned to its size so that it can be one huge page;
    // null where the system has none.
    char *map_chunk() noexcept
    {
        const size_t mapped = 2 * s_chunk;
        void *map = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (map == MAP_FAILED)
            return nullptr;
        const auto from = reinterpret_cast<uintptr_t>(map);
        const uintptr_t start = (from + s_chunk - 1) & ~(uintptr_t{s_chunk} - 1);
        if (start != from)
            ::munmap(map, start - from);
        if (start + s_chunk != from + mapped)
            ::munmap(reinterpret_cast<void *>(start + s_chunk), from + mapped - (start + s_chunk));
        ::madvise(reinterpret_cast<void *>(start), s_chunk, MADV_HUGEPAGE);
        m_mapped += s_chunk;
        return reinterpret_cast<char *>(start);
    }
    // The next chunk (one reserved, or a fresh one); the rest of the last
    // one is listed as blocks.
    void next_chunk()
    {
        char *start = nullptr;
        if (!m_whole.empty())
        {
            start = m_whole.back();
            m_whole.pop_back();
        }
        else if ((start = map_chunk()) == nullptr)
            throw std::bad_alloc();
        for (int c = s_classes - 1; c >= 0; --c)
        {
            const size_t size = s_page << c;
            while (static_cast<size_t>(m_limit - m_next) >= size)
            {
                if (!keep(m_next, c))
                    ::munmap(m_next, size);
                m_next += size;
            }
        }
        m_next = start;
        m_limit = m_next + s_chunk;
    }

    std::mutex m_mutex;
    std::vector<void *> m_free[s_classes];
    size_t m_kept = 0;
    // Chunks reserved and not yet begun; the bytes of every chunk mapped.
    std::vector<char *> m_whole;
    size_t m_mapped = 0;
    // The rest of the current chunk.
    char *m_next = nullptr;
    char *m_limit = nullptr;
};
} // namespace

void *rpt_pinout_text_take(size_t bytes)
{
    const int c = TEXT_ROOM::size_class(bytes);
    if (!s_keep_blocks || c == s_classes)
        return ::operator new(bytes);
    return TEXT_ROOM::get().take(c);
}

void rpt_pinout_text_give(void *block, size_t bytes) noexcept
{
    const int c = TEXT_ROOM::size_class(bytes);
    if (!s_keep_blocks || c == s_classes)
        return ::operator delete(block);
    TEXT_ROOM::get().give(block, c);
}

size_t rpt_pinout_text_room(size_t bytes) noexcept
{
    const int c = TEXT_ROOM::size_class(bytes);
    if (!s_keep_blocks || c == s_classes)
        return bytes;
    return s_page << c;
}

void rpt_pinout_text_reserve(size_t bytes) noexcept
{
    if (s_keep_blocks)
        TEXT_ROOM::get().reserve(bytes);
}
