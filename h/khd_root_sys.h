#pragma once
// The design root: the one object of a process through which every library
// reaches the hierarchical design model. Initialised for the open project,
// it owns the designs (by name) and borrows the project database service.
#include <string>

#include "korvane_export.h"

class CMP_FACADE;
class KDB_SERVICE;
class KHD_DESIGN;

class KHD_API KHD_ROOT
{
public:
    // The process's root, built on first use.
    static KHD_ROOT &get();

    virtual bool debug_initialize(const std::string &revision_name, const std::string &path) = 0;
    virtual bool debug_initialize() = 0;
    // Initialises for the open project; the tool framework passes its project
    // folder, names and command-line family, notifications pass empty strings.
    // False, with the error posted, when the database cannot be set up or the
    // family has no partitioned designs while KHD_ERROR_ON_UNSUPPORTED_FAMILY
    // asks to refuse it.
    virtual bool initialize(const std::string &path, const std::string &project, const std::string &revision,
                            const std::string &family) = 0;
    virtual bool initialize(const CMP_FACADE &facade) = 0;
    virtual const std::string &get_revision_name() = 0;
    virtual void reset() = 0;
    // Null until a service has started; callers check.
    virtual KDB_SERVICE *get_kdb_service() = 0;
    virtual bool is_initialized() = 0;
    virtual bool has_design(const std::string &name) = 0;
    virtual KHD_DESIGN *create_design(const std::string &name) = 0;
    virtual KHD_DESIGN &get_design(const std::string &name) = 0;
    virtual void destroy_design(const std::string &name) = 0;

    KHD_ROOT() = default;
    KHD_ROOT(const KHD_ROOT &) {}
    KHD_ROOT &operator=(const KHD_ROOT &) { return *this; }

protected:
    // Nobody destroys the root through this interface.
    ~KHD_ROOT() = default;
};

// The process-wide unit-test flag that checks and notices consult. Once set
// it stays set.
class KHD_API KHD_UNIT_TEST
{
public:
    static void set_unit_test_mode();
    static bool unit_test();

    KHD_UNIT_TEST &operator=(const KHD_UNIT_TEST &) { return *this; }
    KHD_UNIT_TEST &operator=(KHD_UNIT_TEST &&) { return *this; }
};

// The atom netlist of the design registered under the empty name.
class CDB_ATOM_NETLIST;
extern "C" KHD_API CDB_ATOM_NETLIST *khd_root_netlist_factory();
