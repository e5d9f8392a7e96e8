/*
 * Holds two separate pieces of process-wide state: a pair of borrowed service and state pointers,
 * and one database object with numbered integer and float fields. One mutex guards creating,
 * fetching and destroying the object; another, inside it, guards its fields. Callers must be done
 * with the object before destroy_instance, which frees the fields and their mutex with it.
 */
#include "fieldstore/fieldstore.h"

#include <map>
#include <mutex>

struct IDB_DATABASE::SLOTS
{
    KDB_SERVICE *service = nullptr;
    KDB_STATE *state = nullptr;
};

IDB_DATABASE::SLOTS &IDB_DATABASE::slots()
{
    static SLOTS s_slots;
    return s_slots;
}

void IDB_DATABASE::set_kdb_service_and_state(KDB_SERVICE *service, KDB_STATE *state)
{
    slots().service = service;
    slots().state = state;
}
KDB_SERVICE *IDB_DATABASE::get_kdb_service()
{
    return slots().service;
}
KDB_STATE *IDB_DATABASE::get_kdb_state()
{
    return slots().state;
}

struct IDB_DATABASE::FIELDS
{
    // Mutable so that the const getters can lock it.
    mutable std::mutex mutex;
    std::map<int, int> ints;
    std::map<int, float> floats;
};

namespace
{
std::mutex &idb_instance_mutex()
{
    static std::mutex m;
    return m;
}
std::unique_ptr<IDB_DATABASE> &idb_instance_slot()
{
    static std::unique_ptr<IDB_DATABASE> instance;
    return instance;
}
} // namespace

IDB_DATABASE::IDB_DATABASE() : m_fields(std::make_unique<FIELDS>()) {}
// Defined here, where FIELDS is complete, because the header's unique_ptr needs the full type to
// delete it.
IDB_DATABASE::~IDB_DATABASE() = default;

IDB_DATABASE *IDB_DATABASE::get_instance()
{
    std::lock_guard<std::mutex> lock(idb_instance_mutex());
    return idb_instance_slot().get();
}

IDB_DATABASE *IDB_DATABASE::create_instance()
{
    std::lock_guard<std::mutex> lock(idb_instance_mutex());
    // A repeated call hands back the existing object with its fields kept.
    if (!idb_instance_slot())
        idb_instance_slot().reset(new IDB_DATABASE());
    return idb_instance_slot().get();
}

void IDB_DATABASE::destroy_instance()
{
    std::lock_guard<std::mutex> lock(idb_instance_mutex());
    idb_instance_slot().reset();
}

bool IDB_DATABASE::get_int_global_field(int field, int &value) const
{
    std::lock_guard<std::mutex> lock(m_fields->mutex);
    const auto it = m_fields->ints.find(field);
    if (it == m_fields->ints.end())
        return false;
    value = it->second;
    return true;
}

bool IDB_DATABASE::get_float_global_field(int field, float &value) const
{
    std::lock_guard<std::mutex> lock(m_fields->mutex);
    const auto it = m_fields->floats.find(field);
    if (it == m_fields->floats.end())
        return false;
    value = it->second;
    return true;
}

void IDB_DATABASE::set_int_global_field(int field, int value)
{
    std::lock_guard<std::mutex> lock(m_fields->mutex);
    // Dropping the float entry keeps a number in at most one map: if field 5 held 1.0 and is now
    // set to 42, a float read of 5 answers false.
    m_fields->floats.erase(field);
    m_fields->ints[field] = value;
}

void IDB_DATABASE::set_float_global_field(int field, float value)
{
    std::lock_guard<std::mutex> lock(m_fields->mutex);
    m_fields->ints.erase(field);
    m_fields->floats[field] = value;
}
