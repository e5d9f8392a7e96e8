#pragma once
// Stand-in of the block configuration library: the configuration model of
// the flat block (a manager holding the device's configuration chips), the
// process-wide manager, bundle and power-down database that later stages
// read, and the chip extension and device models kept as bytes.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "modelstore/kdb_bytes_model.h"
#include "partcatalog/partcatalog.h"

class CDB_ATOM_NETLIST;
class DEV_DEVICE;
class U2B2_PORT_MAP_DB;

class DBCM_DEVICE
{
public:
    explicit DBCM_DEVICE(DEV_PART_ENUM part) : m_part(part) {}
    DEV_PART_ENUM get_part() const { return m_part; }
    // The top-level instance of the device that a port-map value names, and
    // the value's offset in it. This device numbers its top-level ports in
    // blocks of 1000 per instance: (value / 1000, value % 1000).
    std::pair<int64_t, int> get_top_level_instance(int64_t value) const
    {
        return {value / 1000, static_cast<int>(value % 1000)};
    }

private:
    DEV_PART_ENUM m_part;
};

class DBCM_CHIP
{
public:
    explicit DBCM_CHIP(DEV_PART_ENUM part) : m_device(part) {}
    const DBCM_DEVICE *get_device() const { return &m_device; }

private:
    DBCM_DEVICE m_device;
};

class DBCM_MODEL;

class DBCM_DB_MANAGER
{
public:
    explicit DBCM_DB_MANAGER(std::string library) : m_library(std::move(library)) {}
    const std::string &get_library() const { return m_library; }
    // Adds a chip for the part; null for a part outside the catalogue's range.
    DBCM_CHIP *create_chip(DEV_PART_ENUM part);
    // Null when there is no chip of that index.
    DBCM_CHIP *get_chip(size_t index) const;
    size_t get_chip_count() const { return m_chips.size(); }

    // The process's manager: the one of the model installed last (none for a
    // null model).
    static DBCM_DB_MANAGER *get_instance();
    static void set_instance_for_khd(DBCM_MODEL *model);
    // Drops the process's hold on its manager.
    static void delete_instance();

private:
    std::string m_library;
    std::vector<std::unique_ptr<DBCM_CHIP>> m_chips;
};

// The flat block's configuration model over its manager.
class DBCM_MODEL : public KDB_MODEL
{
public:
    static constexpr const char *s_model_type_string = "dbcm";
    DBCM_MODEL() : m_manager(std::make_shared<DBCM_DB_MANAGER>(std::string())) {}
    explicit DBCM_MODEL(std::shared_ptr<DBCM_DB_MANAGER> manager) : m_manager(std::move(manager)) {}

    std::string get_type() const override { return s_model_type_string; }
    // "dbcm <len>:<library> <chips> <part>...".
    bool write_bytes(std::string &out) const override;
    bool read_bytes(const std::string &in) override;

    DBCM_DB_MANAGER *get_manager() const { return m_manager.get(); }
    const std::shared_ptr<DBCM_DB_MANAGER> &get_shared_manager() const { return m_manager; }

private:
    std::shared_ptr<DBCM_DB_MANAGER> m_manager;
};
class DBCM_MODEL_HANDLER : public KDB_SIMPLE_MODEL_HANDLER<DBCM_MODEL>
{
};

using DBCM_CHIPX_MODEL = KDB_BYTES_MODEL<"dbcm_chipx">;
class DBCM_CHIPX_MODEL_HANDLER : public KDB_BYTES_MODEL_HANDLER<"dbcm_chipx">
{
};
using DBCM_DEVICE_MODEL = KDB_BYTES_MODEL<"dbcm_device">;
class DBCM_DEVICE_MODEL_HANDLER : public KDB_BYTES_MODEL_HANDLER<"dbcm_device">
{
};

// What the later stages read together: the configuration chip, the atom
// netlist and the flat port map (all borrowed; the owner deletes them).
class DBCM_BUNDLE
{
public:
    DBCM_BUNDLE(DBCM_CHIP *chip, CDB_ATOM_NETLIST *netlist, U2B2_PORT_MAP_DB *port_map)
        : m_chip(chip), m_netlist(netlist), m_port_map(port_map)
    {
    }
    DBCM_CHIP *get_chip() const { return m_chip; }
    void set_chip(DBCM_CHIP *chip) { m_chip = chip; }
    CDB_ATOM_NETLIST *get_atom_netlist() const { return m_netlist; }
    void set_atom_netlist(CDB_ATOM_NETLIST *netlist) { m_netlist = netlist; }
    U2B2_PORT_MAP_DB *get_port_map_db() const { return m_port_map; }
    // The chip's device; null without a chip.
    const DBCM_DEVICE *get_device() const { return m_chip != nullptr ? m_chip->get_device() : nullptr; }
    void set_port_map_db(U2B2_PORT_MAP_DB *port_map) { m_port_map = port_map; }

private:
    DBCM_CHIP *m_chip;
    CDB_ATOM_NETLIST *m_netlist;
    U2B2_PORT_MAP_DB *m_port_map;
};

class DBCM_BUNDLE_SINGLETON
{
public:
    // Takes the bundle (replacing any).
    static void create_instance(DBCM_BUNDLE *bundle);
    static DBCM_BUNDLE *get_bundle();
    static void destroy_instance();
};

// The device's power-down data, read from a file of the device data folder.
class DBCM_POWERDOWN_DB
{
public:
    explicit DBCM_POWERDOWN_DB(std::string text) : m_text(std::move(text)) {}
    const std::string &get_text() const { return m_text; }

    // "<folder>/<part number>.pdb"; empty without a device.
    static std::string get_ddb_filepath_for_device(const DEV_DEVICE *device);
    // Null when the file cannot be read.
    static std::shared_ptr<DBCM_POWERDOWN_DB> load_pdb(const std::string &path);
    static void store_db_singleton(std::shared_ptr<DBCM_POWERDOWN_DB> db);
    static std::shared_ptr<DBCM_POWERDOWN_DB> obtain();
    static void destroy_db_singleton();
    // Where the power-down files lie (tests); empty: none.
    static void set_data_folder(const std::string &folder);

private:
    std::string m_text;
};
