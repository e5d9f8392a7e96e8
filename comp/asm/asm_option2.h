#pragma once
// The SDM option builder: builds the device option record (PB::OPTIONS of
// platform/bitsettings) that the secure device manager reads at
// configuration, and keeps it as the "OPTIONS" section (number 10) of
// block-configuration chip 0.
//
// The build reads the project's assignments through the design's flat name
// space (falling back on its settings section of type 21) and fills the
// device fields, the SDM pin mux, power management, SEU and sector options,
// the HSSI tiles, the HPS and security options and the required features,
// then runs the final checks and stores the partial-reconfiguration record.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "korvane_export.h"

namespace PB
{
class OPTIONS;
class OPTIONS_SDM;
class OPTIONS_POWER_MANAGEMENT;
class OPTIONS_SECTOR;
} // namespace PB

class ASM_OPTION2_PR;
struct ACF_FILE_ASSIGNMENT;
class CDB_CHIP_DB_ENTRY;
class CMP_FACADE;
class DBCM_CHIP;
class DEV_PART_MANAGER;
class HDB_NAMESPACE;
class HDB_OPTION;
class MSG_POST;

// One transceiver (HSSI) tile: its position, its tile type (empty where the
// device has none), whether the design uses it and whether its PCIe hard IP
// is the one enabled for configuration via protocol.
struct ASM_HSSI_OPTION_DATA
{
    int m_x0 = -1;
    int m_x1 = -1;
    std::string m_vantel_type;
    bool m_is_active = false;
    bool m_hip_enabled = false;
};

class ASM_API ASM_OPTION2
{
public:
    // Internal errors for a missing facade, chip entry, part manager, the
    // current design's flat name space, block-configuration manager or its
    // chip 0.
    ASM_OPTION2(CMP_FACADE *cmp, CDB_CHIP_DB_ENTRY *chip, unsigned long support_mask, DEV_PART_MANAGER *part_manager);
    ~ASM_OPTION2();
    ASM_OPTION2(const ASM_OPTION2 &) = delete;
    ASM_OPTION2 &operator=(const ASM_OPTION2 &) = delete;

    // Builds the record and stores it in chip 0; false when the driver must
    // not run (option errors were counted, or a final check failed). The
    // error count starts again at 0 with each build. Writes no file (see
    // write_dump).
    bool build_sdm_option_data();

    // Assignments by settings id: the flat name space's option, else that of
    // its settings section of type 21, else the default.
    bool get_bool_option(int id, bool default_value) const;
    uint16_t get_enum_option(int id, uint16_t default_value) const;
    int get_int_option(int id, int default_value) const;
    std::string get_string_option_or(int id, const std::string &default_value) const;
    std::string get_string_option(int id) const;

    // Replaces the record by the chip's "OPTIONS" section; false when the
    // chip has no section store or no such section (the record is left empty
    // when the section does not parse).
    bool load_vsection();
    // Stores the record as the "OPTIONS" section, creating the chip's section
    // store when it has none, then write_dump.
    void store_vsection();
    // With the switch sdm_dump_option_data on, the record's text form as
    // "asm_option_data_dump.txt" in the project output directory; false when
    // it could not be written (EASM_ASM_CANNOT_WRITE_FILE names it).
    bool write_dump() const;

    // Callbacks of the bitstream engine: each reloads the stored section,
    // sets one hash of the device options and stores it again.
    bool add_cvp_hash_into_dbcm(const std::string &hash);
    bool add_io_hash_into_dbcm(const std::string &hash);
    bool add_hpio_hash_into_dbcm(const std::string &hash);
    // Whether the required features hold the mailbox-abort feature (id 3).
    bool has_mailbox_abort_feature() const;
    // Whether the settings file of any revision of the project holds an
    // assignment of that variable name (exact letter case).
    bool is_assignment_in_settings_files(const std::string &name) const;

    // The configuration scheme of the record; raw gets the scheme setting's
    // value that the pin mux places pins for.
    int get_configuration_scheme(int &raw) const;
    uint32_t get_active_serial_clock_hz() const;
    // The checks on the finished device options; false when an error was
    // posted.
    bool check_clock_tamper_and_dap() const;
    void build_required_features();

    // SDM IO pin mux.
    void build_sdm_pin_mux(PB::OPTIONS_SDM &sdm, int raw_scheme);
    bool reset_sdm_pinmux(PB::OPTIONS_SDM &sdm) const;
    bool assign_sdm_pin_from_setting(int id, const std::string &function, PB::OPTIONS_SDM &sdm) const;
    void assign_sdm_pin(int io, const std::string &function, PB::OPTIONS_SDM &sdm) const;

    // HPS and power management.
    void build_hps();
    bool build_power_management(PB::OPTIONS_SDM &sdm);
    // The HPS memory-interface pairs (code, value) for the bitstream engine.
    std::vector<std::pair<int32_t, int32_t>> get_hps_emif_settings() const;
    std::string get_generated_option_text(int id) const;
    // (mode code, data rate) from the HPS memory-interface text.
    std::pair<int, int> get_hps_emif_mode() const;
    int get_slave_device_type() const;
    void set_pmbus_slave_address(int id, PB::OPTIONS_POWER_MANAGEMENT &power) const;
    // A decimal number with its leading blanks and sign; 0 for an empty text,
    // a text that is no number or one out of range (the last two with a
    // debug line).
    static int to_int(const std::string &text);

    // SEU and sectors.
    void build_seu(PB::OPTIONS_SDM &sdm);
    void build_blacklisted_sectors();
    void build_sector_seu();
    PB::OPTIONS_SECTOR *get_or_add_sector(int type, uint32_t x0, uint32_t x1);
    void set_sector_seu_priority_by_region(const std::string &region);
    // The position of the blank that ends the coordinate, or -1.
    static int parse_region_coordinate(const std::string &text, char letter, int start, int &value);

    // HSSI tiles (asm_option2_vantel.cpp): six type-1 sector entries, one per
    // tile position, and the device's cvp_capable.
    void build_hssi_tiles();
    // Whether the design is ready for configuration via protocol.
    bool decide_cvp();
    void add_hssi_sector(const std::string &type, bool is_active, int x0, int x1, bool cvp);
    const std::map<std::string, ASM_HSSI_OPTION_DATA> &get_hssi_option_data() const { return m_hssi_option_data; }

    // Security options (asm_option2_secu.cpp): the key file, encryption and
    // its key storage, fuses, anti-tamper and attestation with their
    // cross-checks.
    void validate_security();
    // Copies the key file into design_kky (asm_read_key_file). A missing
    // file posts EASM_ASM_OPTION2_MISSING_KKY_FILE naming it; one that is
    // there but cannot be taken (not a regular file, not openable, too large
    // or too short, read short) posts EASM_ASM_OPTION2_CANNOT_READ_KKY_FILE
    // naming it and the reason. Either counts one option error and answers
    // false.
    bool read_key_file_status(const std::string &path);
    void validate_anti_tamper();
    void build_attestation();

    // The partial-reconfiguration builder; null unless chip 0 has a region
    // set of kind 0.
    ASM_OPTION2_PR *get_pr_options() const { return m_pr.get(); }

    PB::OPTIONS &get_options() { return *m_options; }
    const PB::OPTIONS &get_options() const { return *m_options; }

    // The SDM option error count: errors of the option builders that fail
    // the build. Process-wide; each build starts it at 0.
    static int &sdm_option_error_count();

    // The number of SDM IO pin-mux entries.
    static constexpr int M_SMD_PINMUX = 17;

private:
    const HDB_OPTION *find_option(int id, int kind) const;
    // The record as chip 0's "OPTIONS" section, without the dump.
    void store_record();
    bool add_hash(const char *field, const std::string &hash);

    // The assignments of a revision's settings file ("<revision>.ksf" in the
    // project folder, the extension appended to the whole name), read under
    // the settings write lock; false when the name cannot name a file there,
    // the file is missing or not a regular file, the lock is not had or the
    // file gives no assignment list.
    bool read_revision_assignments(const std::string &revision, std::vector<ACF_FILE_ASSIGNMENT> &assignments) const;
    void populate_hssi_bcm_data();
    void populate_hssi_option_data();
    void amend_hssi_option_data();
    void check_hssi_preconditions() const;

    // Owned by the HSSI-tile step: by BCM instance name, and by tile key
    // ("hssi_<x0>_<x1>").
    std::map<std::string, ASM_HSSI_OPTION_DATA> m_hssi_bcm_data;
    std::map<std::string, ASM_HSSI_OPTION_DATA> m_hssi_option_data;
    CMP_FACADE *m_cmp;
    CDB_CHIP_DB_ENTRY *m_chip;
    unsigned long m_support_mask;
    DEV_PART_MANAGER *m_part_manager;
    std::unique_ptr<ASM_OPTION2_PR> m_pr;
    // The design's flat-block name space, through which assignments are read.
    const HDB_NAMESPACE *m_flat_cap = nullptr;
    DBCM_CHIP *m_dbcm_chip = nullptr;
    std::unique_ptr<PB::OPTIONS> m_options;
    bool m_dump_option_data;
    bool m_force_all_vantel_na;
};

// A sector name read as a word and two numbers, its underscores taken as
// blanks ("HSSI_1_0_z1577a" gives HSSI, 1 and 0; what follows is ignored):
// how many of the three fields were read, 0 to 3.
ASM_API int asm_scan_sector_name(const std::string &name, std::string &word, int &x0, int &x1);
// The tile positions (x0, x1) that an unpowered_hssi_list names, in its
// order: pieces split at blanks, commas and double quotes, each "x0_x1" with
// x0 in 0..2 and x1 in 0..1; other pieces are ignored.
ASM_API std::vector<std::pair<int, int>> asm_unpowered_hssi_tiles(const std::string &list,
                                                                  std::vector<std::string> *pieces = nullptr);

// Sets the message's report flag (off: filed in no report), posts it and
// deletes it; answers what the post answered.
ASM_API bool asm_post_message(MSG_POST *message, bool report);

// The protobuf text form of an option record as the library prints it:
// design_kky shows only as its length and digest.
ASM_API std::string asm_sdm_option_text(const PB::OPTIONS &options);
