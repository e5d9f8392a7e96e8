#pragma once
// A complete test environment in one object: a test project and revision
// opened, the design root initialised for testing, and a mock flat block and
// root partition written into the project database. Fixtures derive from it
// and override its virtual operations.
#include <memory>
#include <string>

#include "khd_enum_sys.h"
#include "korvane_export.h"
#include "modelstore/kdb_ip_xact_model.h"
#include "modelstore/modelstore.h"

class ACF_MANAGER;
class KDB_SERVICE;
class KHD_DESIGN;
class KHD_PARTITION;
class KHD_ROOT;
class HDB_MODEL;
class CDB_ATOM_KDB_MODEL;

class KHD_API KHD_DESIGN_TEST_HELPER
{
public:
    KHD_DESIGN_TEST_HELPER(const std::string &project_path, const std::string &project_name,
                           const std::string &revision_name);
    virtual ~KHD_DESIGN_TEST_HELPER();
    KHD_DESIGN_TEST_HELPER(const KHD_DESIGN_TEST_HELPER &) = delete;
    KHD_DESIGN_TEST_HELPER &operator=(const KHD_DESIGN_TEST_HELPER &) = delete;

    virtual void set_up();
    virtual void commit_mock_databases(KHD_SNAPSHOT snapshot);
    virtual void tear_down();

    void concrete_tear_down();
    // A new description model named "meta" over the description (a new
    // empty one for null); the caller owns it.
    static KDB_IP_XACT_MODEL *create_new_ip_xact_model(KDB_IP_XACT_DESCRIPTION *description);
    void delete_models(const KDB_PATH &path);
    void delete_snapshot(const KDB_VLNV &vlnv, const std::string &snapshot);

    KHD_PARTITION &get_partition(const std::string &name);
    const KHD_PARTITION &get_partition(const std::string &name) const;
    KHD_PARTITION &get_top_partition();
    const KHD_PARTITION &get_top_partition() const;

protected:
    KHD_ROOT *m_khd_root = nullptr;
    KDB_SERVICE *m_kdb_service = nullptr;
    KHD_DESIGN *m_design = nullptr;
    std::string m_project_path;
    std::string m_project_name;
    std::string m_revision_name;
    ACF_MANAGER *m_acf_manager = nullptr;

private:
    // The mock models the fixture owns; the states that save them never
    // delete them.
    std::unique_ptr<HDB_MODEL> m_mock_names;
    std::unique_ptr<CDB_ATOM_KDB_MODEL> m_mock_netlist;
};

// Creates the process's current device for its scope.
class KHD_API KHD_TEST_DEVICE_CREATOR
{
public:
    explicit KHD_TEST_DEVICE_CREATOR(int part);
    KHD_TEST_DEVICE_CREATOR();
    ~KHD_TEST_DEVICE_CREATOR();
    KHD_TEST_DEVICE_CREATOR(const KHD_TEST_DEVICE_CREATOR &) = delete;
    KHD_TEST_DEVICE_CREATOR &operator=(const KHD_TEST_DEVICE_CREATOR &) = delete;
};
