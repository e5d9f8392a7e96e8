// Per-instance integer data of the keyed data fields database.
#include "fieldstore/idb_instance_data.h"

#include <map>
#include <mutex>
#include <tuple>

namespace
{
struct IDB_INSTANCE_DATA
{
    std::mutex mutex;
    // Keyed by database address, field number and name address. Names are compared by pointer and
    // not read, so two name objects with equal text are separate entries. A later database at a
    // reused address would match entries left behind, hence the clearing before destruction.
    std::map<std::tuple<const IDB_DATABASE *, int, const HDB_INSTANCE_NAME *>, int> values;
};
IDB_INSTANCE_DATA &idb_instance_data()
{
    static IDB_INSTANCE_DATA s;
    return s;
}
} // namespace

bool idb_get_int_data(const IDB_DATABASE *db, int field, const HDB_INSTANCE_NAME *name, int &value)
{
    IDB_INSTANCE_DATA &d = idb_instance_data();
    std::lock_guard<std::mutex> lock(d.mutex);
    const auto it = d.values.find({db, field, name});
    if (it == d.values.end())
        return false;
    value = it->second;
    return true;
}

void idb_set_int_data(IDB_DATABASE *db, int field, const HDB_INSTANCE_NAME *name, int value)
{
    IDB_INSTANCE_DATA &d = idb_instance_data();
    std::lock_guard<std::mutex> lock(d.mutex);
    d.values[{db, field, name}] = value;
}

void idb_clear_int_data(const IDB_DATABASE *db)
{
    IDB_INSTANCE_DATA &d = idb_instance_data();
    std::lock_guard<std::mutex> lock(d.mutex);
    // erase returns the iterator after the removed entry, so the walk stays valid; entries of
    // other databases are stepped over.
    for (auto it = d.values.begin(); it != d.values.end();)
        it = std::get<0>(it->first) == db ? d.values.erase(it) : std::next(it);
}
