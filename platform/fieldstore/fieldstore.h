#pragma once
// Stand-in of the keyed data fields database: its model in the project
// database, kept as bytes, and the service and state it reads and writes.
#include <memory>

#include "modelstore/kdb_bytes_model.h"

using IDB_MODEL = KDB_BYTES_MODEL<"idb">;
class IDB_MODEL_HANDLER : public KDB_BYTES_MODEL_HANDLER<"idb">
{
};

// The database's slots: the service and the flat block's state that its
// fields live in. Both are borrowed.
class IDB_DATABASE
{
public:
    static void set_kdb_service_and_state(KDB_SERVICE *service, KDB_STATE *state);
    static KDB_SERVICE *get_kdb_service();
    static KDB_STATE *get_kdb_state();

    // The keyed-data instance of the current compile: null until created
    // (the fitter creates it; tests too), deleted by destroy_instance.
    static IDB_DATABASE *get_instance();
    static IDB_DATABASE *create_instance();
    static void destroy_instance();

    // Global fields by number: an integer or a float each. A read of a field
    // never set (or set as the other kind) answers false and leaves the
    // value alone.
    bool get_int_global_field(int field, int &value) const;
    bool get_float_global_field(int field, float &value) const;
    void set_int_global_field(int field, int value);
    void set_float_global_field(int field, float value);

private:
    struct FIELDS;
    std::unique_ptr<FIELDS> m_fields;
    IDB_DATABASE();

public:
    ~IDB_DATABASE();

private:
    struct SLOTS;
    static SLOTS &slots();
};
