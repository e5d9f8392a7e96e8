#pragma once
// Stand-in of the template library's light hash map: unique keys, no order.
#include <cstddef>
#include <unordered_map>

template <class KEY, class VALUE>
class KTL_HASH_LITE
{
public:
    KTL_HASH_LITE() = default;
    // A table made for about that many buckets.
    explicit KTL_HASH_LITE(size_t buckets) { m_map.reserve(buckets); }
    // Adds the pair unless the key is present; true when it was added.
    bool insert(const KEY &key, const VALUE &value) { return m_map.emplace(key, value).second; }
    // Adds the pair, or gives a present key the new value.
    void set(const KEY &key, const VALUE &value) { m_map.insert_or_assign(key, value); }
    void clear() { m_map.clear(); }
    // Null when the key is absent.
    const VALUE *find(const KEY &key) const
    {
        auto it = m_map.find(key);
        return it == m_map.end() ? nullptr : &it->second;
    }
    bool contains(const KEY &key) const { return m_map.count(key) != 0; }
    size_t size() const { return m_map.size(); }
    bool empty() const { return m_map.empty(); }
    auto begin() const { return m_map.begin(); }
    auto end() const { return m_map.end(); }

private:
    std::unordered_map<KEY, VALUE> m_map;
};
