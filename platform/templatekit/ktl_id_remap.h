#pragma once
// Old ids to new ones, as a load renumbers a netlist's atoms. A netlist read
// back numbers its atoms consecutively and keeps that order when renumbered,
// so its whole table is one run (first old id, first new id, length); ids
// outside the run go to a hash map. Looked up like a map: find / end / empty.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <unordered_map>
#include <utility>

class KTL_ID_REMAP
{
public:
    // What find answers: the pair when found, end() otherwise.
    class FOUND
    {
    public:
        const std::pair<int32_t, int32_t> *operator->() const { return &m_pair; }
        const std::pair<int32_t, int32_t> &operator*() const { return m_pair; }
        bool operator==(const FOUND &other) const
        {
            return m_found == other.m_found && (!m_found || m_pair == other.m_pair);
        }

    private:
        friend class KTL_ID_REMAP;
        std::pair<int32_t, int32_t> m_pair{0, 0};
        bool m_found = false;
    };

    KTL_ID_REMAP() = default;
    KTL_ID_REMAP(std::initializer_list<std::pair<int32_t, int32_t>> pairs)
    {
        for (const auto &[from, to] : pairs)
            emplace(from, to);
    }

    // Adds from -> to unless from is already mapped (the first entry stays).
    void emplace(int32_t from, int32_t to)
    {
        if (m_run_length == 0 && m_others.empty())
        {
            m_run_from = from;
            m_run_to = to;
            m_run_length = 1;
            return;
        }
        if (in_run(from))
            return;
        if (m_others.empty() && static_cast<int64_t>(from) == static_cast<int64_t>(m_run_from) + m_run_length &&
            static_cast<int64_t>(to) == static_cast<int64_t>(m_run_to) + m_run_length)
        {
            ++m_run_length;
            return;
        }
        m_others.emplace(from, to);
    }
    // As emplace(from + k, to + k) for each k below count in turn; into an
    // empty map at once.
    void emplace_run(int32_t from, int32_t to, size_t count)
    {
        if (count == 0)
            return;
        if (empty() && static_cast<int64_t>(from) + static_cast<int64_t>(count) - 1 <= INT32_MAX)
        {
            m_run_from = from;
            m_run_to = to;
            m_run_length = static_cast<int64_t>(count);
            return;
        }
        for (size_t k = 0; k < count; ++k)
            emplace(static_cast<int32_t>(static_cast<int64_t>(from) + static_cast<int64_t>(k)),
                    static_cast<int32_t>(static_cast<int64_t>(to) + static_cast<int64_t>(k)));
    }
    void reserve(size_t) {}

    FOUND find(int32_t from) const
    {
        FOUND found;
        if (in_run(from))
        {
            found.m_pair = {from, static_cast<int32_t>(m_run_to + (static_cast<int64_t>(from) - m_run_from))};
            found.m_found = true;
            return found;
        }
        if (!m_others.empty())
        {
            const auto it = m_others.find(from);
            if (it != m_others.end())
            {
                found.m_pair = *it;
                found.m_found = true;
            }
        }
        return found;
    }
    FOUND end() const { return FOUND(); }
    bool empty() const { return m_run_length == 0 && m_others.empty(); }
    size_t size() const { return static_cast<size_t>(m_run_length) + m_others.size(); }

private:
    bool in_run(int32_t from) const
    {
        const int64_t offset = static_cast<int64_t>(from) - m_run_from;
        return offset >= 0 && offset < m_run_length;
    }

    int32_t m_run_from = 0;
    int32_t m_run_to = 0;
    int64_t m_run_length = 0;
    std::unordered_map<int32_t, int32_t> m_others;
};
