#pragma once
// Stand-in of the suite's device catalogue: a few device families with their
// traits, the devices (dies) of each family and the orderable parts of each
// device. The catalogue is a constant table in code; only the "installed"
// mark of a device can change (tests take a device's data away with it).
#include <string>
#include <vector>

// Family values are those of the suite; 1 to 71 are real families, 72 is the
// generic family that an unrecognised family falls back to.
enum DEV_FAMILY_ENUM : int
{
    DEV_FAMILY_INVALID = 0,
    DEV_FAMILY_MERROW = 6,
    DEV_FAMILY_DROVENAL_E = 15,
    DEV_FAMILY_QUENBY = 23,
    DEV_FAMILY_SARNDEL = 28,
    DEV_FAMILY_PELLISH = 48,
    DEV_FAMILY_DROVENAL = 50,
    DEV_FAMILY_OSTREL = 51,
    DEV_FAMILY_TAVISH = 61,
    DEV_FAMILY_GENERIC = 72,
};

// Family traits that the libraries test. The values are the suite's.
enum DEV_FAMILY_TRAIT_ENUM : int
{
    DEV_FAMILY_TRAIT_COMPILER_SUPPORT = 5,
    // Projects of the family may still be restored from an archive.
    DEV_FAMILY_TRAIT_ARCHIVE_SUPPORT = 6,
    DEV_FAMILY_TRAIT_INSTALLED = 9,
    // Designs of the family may target migration devices that share the
    // fitted part's pin frame (their pins get migration pin ids).
    DEV_FAMILY_TRAIT_MIGRATION_PIN_IDS = 36,
    DEV_FAMILY_TRAIT_SUPPORTS_PR = 40,
    DEV_FAMILY_TRAIT_SUPPORTS_HIERARCHICAL_PR = 41,
    // The unified hierarchical-design flow is on for the family.
    DEV_FAMILY_TRAIT_UNIFIED_HD_FLOW = 42,
    DEV_FAMILY_TRAIT_HAS_HSLP_TILES = 146,
    // The interactive Tcl fitter supports the family.
    DEV_FAMILY_TRAIT_TCL_FITTER_SUPPORT = 192,
    // The final fitter stage reports the routing usage; the fitter's finalize
    // reads the retimed snapshot of such a family.
    DEV_FAMILY_TRAIT_ROUTING_USAGE_AT_FINALIZE = 203,
    DEV_FAMILY_TRAIT_SUPPORTS_PARTITIONED_DESIGN = 212,
    // User-defined partitions are allowed.
    DEV_FAMILY_TRAIT_SUPPORTS_USER_PARTITIONS = 214,
    // Early features of the compile: the first pair and the later pairs.
    DEV_FAMILY_TRAIT_EARLY_FEATURE_A = 215,
    DEV_FAMILY_TRAIT_EARLY_FEATURE_B = 216,
    DEV_FAMILY_TRAIT_HAS_PELLISH_STYLE_CLOCKING = 220,
};

// Devices (dies). Several parts (package, speed grade) share one device.
enum DEV_DEVICE_ENUM : int
{
    DEV_DEVICE_INVALID = 0,
    DEV_DEVICE_MRW7 = 1,
    DEV_DEVICE_DRE25 = 2,
    DEV_DEVICE_DRE50 = 3,
    DEV_DEVICE_SRN110 = 4,
    DEV_DEVICE_SRN270 = 5,
    DEV_DEVICE_PLH040 = 6,
    DEV_DEVICE_PLH100 = 7,
    DEV_DEVICE_DRV16 = 8,
    DEV_DEVICE_DRV45 = 9,
    DEV_DEVICE_TVS3 = 10,
};

enum DEV_DEVICE_TRAIT_ENUM : int
{
    // The device may be compiled without a pin table: an I/O atom without a
    // device pad is tolerated.
    DEV_DEVICE_TRAIT_PIN_TABLE_OPTIONAL = 41,
    // The device is described by the unified device model.
    DEV_DEVICE_TRAIT_UDM_BASED = 44,
    // The device supports partial reconfiguration (asked for families whose
    // PR support is per device).
    DEV_DEVICE_TRAIT_SUPPORTS_PR = 32,
    // The device takes the smart-action digest of the settings.
    DEV_DEVICE_TRAIT_SMART_ACTION_DIGEST = 59,
    // Version-compatible databases may be exported after synthesis (post
    // map) and after the fitter (post fit).
    DEV_DEVICE_TRAIT_POST_MAP_BAK_EXPORT = 30,
    DEV_DEVICE_TRAIT_POST_FIT_BAK_EXPORT = 31,
};

// Parts lie strictly between DEV_PART_INVALID and DEV_PART_GENERIC.
enum DEV_PART_ENUM : int
{
    DEV_PART_INVALID = 0,
    DEV_PART_MRW7F256C6 = 1,
    DEV_PART_DRE25F256C8 = 2,
    DEV_PART_DRE25F484I7 = 3,
    DEV_PART_DRE50F484C8 = 4,
    DEV_PART_SRN110F1517C2 = 5,
    DEV_PART_SRN110F1517I3 = 6,
    DEV_PART_SRN270F1932E2 = 7,
    DEV_PART_PLH040F1152C1 = 8,
    DEV_PART_PLH100F2397E2 = 9,
    DEV_PART_DRV16F672C6 = 10,
    DEV_PART_DRV45F1152I5 = 11,
    DEV_PART_TVS3Q144C8 = 12,
    DEV_PART_GENERIC = 4096,
};

enum DEV_PART_TRAIT_ENUM : int
{
    DEV_PART_TRAIT_NO_POF = 4,
    DEV_PART_TRAIT_NOT_LISTED = 7,
    DEV_PART_TRAIT_NO_PIN_OUT = 9,
    DEV_PART_TRAIT_UNSUPPORTED = 16,
    // The part needs a PR programming-file id.
    DEV_PART_TRAIT_NEEDS_PR_POF_ID = 53,
};

// One row of the family table.
struct DEV_FAMILY_INFO
{
    DEV_FAMILY_ENUM family;
    const char *user_string;  // "Drovenal"
    const char *debug_string; // "DROVENAL"
    DEV_FAMILY_ENUM base_family;
    std::vector<int> traits;
};

struct DEV_DEVICE_INFO
{
    DEV_DEVICE_ENUM device;
    const char *name;
    DEV_FAMILY_ENUM family;
    std::vector<int> traits;
};

struct DEV_PART_INFO
{
    DEV_PART_ENUM part;
    const char *name;
    DEV_DEVICE_ENUM device;
    std::vector<int> traits;
};

class DEV_FAMILY_MANAGER
{
public:
    static DEV_FAMILY_MANAGER &get();

    // Whether the family is in the table (the generic family included).
    bool is_known_family(DEV_FAMILY_ENUM family) const;
    // An unknown family has no traits.
    bool test_trait_of(DEV_FAMILY_ENUM family, DEV_FAMILY_TRAIT_ENUM trait) const;
    bool test_trait_of(DEV_FAMILY_ENUM family, int trait) const;
    // The family a user family is built on; DEV_FAMILY_INVALID for an unknown one.
    DEV_FAMILY_ENUM get_base_family_enum(DEV_FAMILY_ENUM family) const;
    // Families in ascending value.
    std::vector<DEV_FAMILY_ENUM> get_families() const;
    // The table row, or null.
    const DEV_FAMILY_INFO *get_info(DEV_FAMILY_ENUM family) const;
    // The part a device "AUTO" of the family becomes; DEV_PART_INVALID when
    // the family has none.
    DEV_PART_ENUM get_auto_default_part_of(DEV_FAMILY_ENUM family) const;
    // Whether the device loader builds devices of the family (its new device
    // database): every installed family of the table but the generic one.
    bool has_new_ddb_support(DEV_FAMILY_ENUM family) const;
    // The device-data folder of the family: "<root>/devinfo/<family debug
    // string in lower case>/" under the data root (dev_set_ddb_root, else
    // the environment's KORVANE_DDB_ROOT); empty when there is no root or
    // the family is unknown. Part files lie there (the device loader's).
    void get_ddb_fullpath_of(DEV_FAMILY_ENUM family, std::string &path) const;

private:
    DEV_FAMILY_MANAGER() = default;
};

class DEV_PART_MANAGER
{
public:
    static DEV_PART_MANAGER &get();

    bool is_known_part(DEV_PART_ENUM part) const;
    // DEV_FAMILY_INVALID / DEV_DEVICE_INVALID for an unknown part.
    DEV_FAMILY_ENUM get_family_of(DEV_PART_ENUM part) const;
    DEV_DEVICE_ENUM get_base_device_of(DEV_PART_ENUM part) const;
    // A device value is its own base device (DEV_DEVICE_INVALID for a value
    // that is not a device).
    DEV_DEVICE_ENUM get_base_device_of(DEV_DEVICE_ENUM device) const;
    DEV_FAMILY_ENUM get_family_of_device(DEV_DEVICE_ENUM device) const;
    // The family the part is sold as, and the one it is compiled as; both
    // are the part's family in this catalogue.
    DEV_FAMILY_ENUM get_external_family_of(DEV_PART_ENUM part) const { return get_family_of(part); }
    DEV_FAMILY_ENUM get_internal_family_of(DEV_PART_ENUM part) const { return get_family_of(part); }
    bool test_part_trait_of(DEV_PART_ENUM part, int trait) const;
    bool test_device_trait_of(DEV_DEVICE_ENUM device, int trait) const;
    // The trait of the part's device.
    bool test_device_trait_of(DEV_PART_ENUM part, int trait) const;
    // How many of a resource kind the part has (partcatalog_resources.h);
    // -1 for an unknown part or a kind the catalogue does not count.
    int get_device_resource_count_of(DEV_PART_ENUM part, int resource) const;

    // Whether the device's data is installed; every device is at start.
    bool device_is_installed(DEV_DEVICE_ENUM device) const;
    void set_device_installed(DEV_DEVICE_ENUM device, bool installed);

    // In table order (ascending part value).
    std::vector<DEV_PART_ENUM> get_parts_of_family(DEV_FAMILY_ENUM family) const;
    std::vector<DEV_PART_ENUM> get_parts_of_device(DEV_DEVICE_ENUM device) const;
    std::vector<DEV_PART_ENUM> get_parts() const;
    std::vector<DEV_DEVICE_ENUM> get_devices() const;

    const DEV_PART_INFO *get_info(DEV_PART_ENUM part) const;
    const DEV_DEVICE_INFO *get_device_info(DEV_DEVICE_ENUM device) const;

    // A part by its name, without regard to letter case; DEV_PART_INVALID
    // for an unknown name.
    bool exists_part_enum_by_string(const std::string &name) const;
    DEV_PART_ENUM get_part_enum_by_string(const std::string &name) const;
    // The package of a part: its name without the device name in front and
    // the two-letter speed grade behind ("F1152" of "DRV45F1152I5").
    std::string get_package_name(DEV_PART_ENUM part) const;
    // How the fitted part migrates to the targets: bit 0 every target is a
    // known part, bit 1 every target's device is of the fitted part's family,
    // bit 2 every target has the fitted part's package (so the targets share
    // its pin frame). 0 for an unknown fitted part or no targets.
    int get_migration_status(DEV_PART_ENUM part, const std::vector<DEV_PART_ENUM> &targets) const;

    // The transceiver tile type ("z" and digits and letters) that the part has
    // at a tile uid ("HSSI_<x0>_<x1>", letter case ignored); empty when it
    // has none there (partcatalog_vantel.cpp).
    std::string get_vantel_type(DEV_PART_ENUM part, const std::string &uid) const;

    // Whether the trait tests as value for every part of the list (true for
    // an empty list); the device of a part (dev_power.cpp).
    bool trait_matches_test_value_for_all_parts_in_list(const std::vector<int> &parts, int trait, bool value) const;
    DEV_DEVICE_ENUM get_device_of(DEV_PART_ENUM part) const { return get_base_device_of(part); }

private:
    DEV_PART_MANAGER() = default;
};

// Sets the device-data root (empty: back to the environment's
// KORVANE_DDB_ROOT). See DEV_FAMILY_MANAGER::get_ddb_fullpath_of.
void dev_set_ddb_root(const std::string &root);
