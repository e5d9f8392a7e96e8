#include "cellbuilder/cellbuilder.h"

#include <mutex>

namespace
{
struct POOL
{
    std::mutex mutex;
    std::size_t atoms = 0;
    int releases = 0;
};

POOL &pool()
{
    static POOL s_pool;
    return s_pool;
}
} // namespace

void CDB_ATOM_FACTORY::reserve_pooled_atoms(std::size_t count)
{
    std::lock_guard<std::mutex> lock(pool().mutex);
    pool().atoms += count;
}

std::size_t CDB_ATOM_FACTORY::get_pooled_atom_count()
{
    std::lock_guard<std::mutex> lock(pool().mutex);
    return pool().atoms;
}

void CDB_ATOM_FACTORY::release_singleton_pool()
{
    std::lock_guard<std::mutex> lock(pool().mutex);
    pool().atoms = 0;
    ++pool().releases;
}

int CDB_ATOM_FACTORY::get_release_count()
{
    std::lock_guard<std::mutex> lock(pool().mutex);
    return pool().releases;
}
