#pragma once
// The assembler's driver: decides whether a SOF is produced, runs the
// bitstream engine on the compile's project object and has the report tables
// built; the project object itself, and the revision information of the
// partial-reconfiguration regions that the engine writes files for.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bitgenerator/bitgenerator.h"
#include "korvane_export.h"

class ASM_DBH_PROCESSOR;
class ASM_OPTION2;
class CDB_CHIP_DB_ENTRY;
class CMP_FACADE;
class DBCM_CHIP;
class DEV_DEVICE;
class DEV_PART_MANAGER;
class ASM_OUTPUT_WRITER;
struct DBCM_REGIONS;

// The engine's SOF index (0 or more) when the engine ran and every file of
// the stage was written; -1 when no SOF is produced or a file could not be
// written (an error names it), and also when any other error was posted
// while it ran. Every check that can refuse the run (the support check, the
// revision name, the PR POF id, the PR regions' base files, the legacy
// programming-file settings) runs before the first file is written; then
// the compile's writer writes the files it was given (those of the compile
// before the driver) and the driver's own, in order, writing nothing once
// an error has been posted in the run. The SDM option builder is null for
// families without one. Without a writer, the driver uses its own, whose run
// begins with the call.
ASM_API int asm_bcm_device(CMP_FACADE *cmp, CDB_CHIP_DB_ENTRY *chip, ASM_OPTION2 *option2,
                           unsigned long support_mask, DEV_PART_MANAGER *part_manager);
ASM_API int asm_bcm_device(CMP_FACADE *cmp, CDB_CHIP_DB_ENTRY *chip, ASM_OPTION2 *option2,
                           unsigned long support_mask, DEV_PART_MANAGER *part_manager, ASM_OUTPUT_WRITER &outputs);
// True when a full SOF is to be produced for the part.
ASM_API bool asm_check_asm_support(CMP_FACADE *cmp, DEV_PART_MANAGER *part_manager, int part,
                                   unsigned long support_mask);
// Sets bit 0 (setting 1304) and bit 1 (RBF files of the PR bitstreams) of
// flags and appends the user names of the ignored legacy settings.
ASM_API void asm_collect_programming_file_options(CDB_CHIP_DB_ENTRY *chip, CMP_FACADE *cmp, unsigned &flags,
                                                  std::vector<std::string> &names);
// Whether an LVDS output of an I/O tile is driven as a general-purpose
// output.
ASM_API bool asm_has_lvds_gpio_output(const DBCM_CHIP *chip);
// The .pmsf names of receipt lines: the text after each line's last ";"
// (from its second character on) when it ends in ".pmsf" (letter case
// counts); lines without ";" are skipped.
ASM_API std::vector<std::string> asm_pmsf_files_of_receipts(const std::vector<std::string> &lines);
// The receipt line of a SOF.
ASM_API std::string asm_sof_receipt_line(uint32_t jtag_user_code, uint32_t checksum, const std::string &design_hash,
                                         const std::string &sof_path);

// ---------------------------------------------------------- PR revisions

using ASM_REGION_REVISION = ASM2_IPROJECT_REVISION_INFO::REGION_REVISION;

// What the engine gets of one region set: output folder, file name, one
// record per region, and the receipt lines the engine fills.
class ASM_API ASM2_PROJECT_REVISION_INFO final : public ASM2_IPROJECT_REVISION_INFO
{
public:
    ASM2_PROJECT_REVISION_INFO(std::string directory, std::string file_name, std::vector<ASM_REGION_REVISION> regions,
                               std::vector<std::string> *receipt_lines);
    ~ASM2_PROJECT_REVISION_INFO() override;
    ASM2_PROJECT_REVISION_INFO(const ASM2_PROJECT_REVISION_INFO &) = delete;
    ASM2_PROJECT_REVISION_INFO &operator=(const ASM2_PROJECT_REVISION_INFO &) = delete;

    const char *get_output_directory() const override { return m_directory.c_str(); }
    const char *get_file_name() const override { return m_file_name.c_str(); }
    // std::out_of_range "invalid vector<T> subscript" outside the records.
    const REGION_REVISION &get_region_revision(int index) const override;
    std::vector<std::string> &get_receipt_lines() override { return *m_receipt_lines; }

private:
    std::string m_directory;
    std::string m_file_name;
    std::vector<ASM_REGION_REVISION> m_regions;
    std::vector<std::string> *m_receipt_lines;
};

// The block of a region's mask name: the text after its last "."; a name
// without "." is an internal error.
ASM_API std::string asm_block_name_of_mask(const std::string &mask);
// Base-revision MSF of a block (list 1395); empty when none, posting the
// missing-assignment error when required.
ASM_API std::string asm_find_pr_base_msf(const std::string &key, bool required);
// Base-revision SOF of a block (list 1394, or its single value for every
// block with INI asm_use_global_pr_base_sof, read once per run).
ASM_API std::string asm_find_pr_base_sof(const std::string &key);
// Forgets the global base SOF read for the last run.
ASM_API void asm_forget_global_pr_base_sof();
// The base MSF of the nearest reconfigurable ancestor of the block's
// partition; empty when its netlist is still modifiable or it has none.
ASM_API std::string asm_find_parent_pr_base_msf(const std::string &block);
ASM_API bool asm_is_output_suppressed(const std::string &block);
ASM_API bool asm_is_root_partition_reuse(const std::string &block);
ASM_API bool asm_is_region_check_skipped(const std::string &block);
// "pmsf" with setting 1397 on, else "msf".
ASM_API std::string asm_pr_bitstream_extension();
// Setting 1174 of the top partition: eight hexadecimal digits after an
// optional "0x"; all ones when absent, and when malformed (after the
// illegal-value error).
ASM_API uint32_t asm_read_pr_pof_id();
ASM_API bool asm_is_hierarchical_pr();
ASM_API void asm_collect_region_base_files(const DBCM_REGIONS &regions, std::vector<ASM_REGION_REVISION> &records);
ASM_API void asm_find_region_base_files(const std::string &mask, ASM_REGION_REVISION &record, bool preserved);
// The values of a list setting of the design's flat settings, in order.
ASM_API std::vector<std::string> asm_flat_list_values(int id);

// ---------------------------------------------------------- project

// The project object the bitstream engine reads the compile through.
class ASM_API ASM_MY_PROJECT : public ASM2_IPROJECT
{
public:
    struct DBH_TAG_DATA : ASM2_DBH_TAG_DATA
    {
    };

    ASM_MY_PROJECT(CMP_FACADE *cmp, const DEV_DEVICE *device, DEV_PART_MANAGER *part_manager, CDB_CHIP_DB_ENTRY *chip,
                   int construction_code, ASM_OPTION2 *option2);
    ~ASM_MY_PROJECT() override;
    ASM_MY_PROJECT(const ASM_MY_PROJECT &) = delete;
    ASM_MY_PROJECT &operator=(const ASM_MY_PROJECT &) = delete;

    // ASM2_ICHIP
    const std::string &get_part_name() const override { return m_part_name; }
    DBCM_CHIP *get_dbcm_chip() const override { return m_dbcm_chip; }
    DBCM_DEVICE *get_dbcm_device() const override { return m_dbcm_device; }
    ASM2_IPARTITIONS *get_pr_partitions() const override;
    ASM2_IPARTITIONS *get_error_detection_partitions() const override;
    void device_specific_tcl() override;
    CDB_RE_NETWORK *get_crf_re_network() const override { return m_crf_network; }
    ASM2_IROUTE_INFO *get_route_info() const override { return m_route_info; }
    int get_route_info_item_a() const override;
    int get_route_info_item_b() const override;

    // ASM2_IPROJECT
    const char *get_sof_path() const override { return m_sof_path.c_str(); }
    uint32_t get_jtag_user_code() const override { return m_jtag_user_code; }
    bool is_setting_1319_on() const override { return m_setting_1319; }
    void set_cvp_hash(const char *hash) override;
    void set_io_hash(const char *hash) override;
    std::vector<std::pair<int, int>> get_hps_emif_settings() override;
    void set_hpio_hash(const char *hash) override;
    ASM2_DBH_TAG_DATA *get_dbh_tag_data() override { return &m_dbh_tag_data; }
    int get_pof_id() const override { return m_pof_id; }
    void set_pof_id(int pof_id) override { m_pof_id = pof_id; }
    const std::string &get_design_hash() const override { return m_design_hash; }
    int get_construction_code() const override { return m_construction_code; }
    uint32_t get_pr_pof_value() const override { return m_pr_pof_value; }
    bool has_mailbox_abort_feature() override;
    bool is_setting_1432_on() const override { return m_setting_1432; }

    // The records of the PR regions (each region's PR POF ids, option
    // record and design hash); the settings' errors (an illegal PR POF id)
    // are posted here, before any file is written.
    void collect_partitions_data(const DBCM_REGIONS &regions, std::vector<ASM_REGION_REVISION> &records,
                                 ASM_DBH_PROCESSOR *dbh_processor);

    // The project's own files, in the order the driver's writer writes them
    // (the constructor writes none); each answers false when a file could
    // not be written (its error posted). The debug-node file, and the tag
    // data packed with it:
    bool write_debug_node_file();
    // The files the engine writes for the region sets: a masked settings
    // file per PR region, and the error-detection file.
    bool write_pr_region_files();
    bool write_error_detection_file();

    // The tag data stored by the DBH processor (tests and the demo).
    const std::string &get_tag_data_text() const { return m_tag_data; }
    // True when the revision name cannot name the files of a region set:
    // the constructor posted the error, and nothing is to be written.
    bool has_refused_file_names() const { return m_file_names_refused; }

    class MY_DBH;

private:
    // What the engine gets of a region set (type 0 PR regions, 1
    // error-detection regions) when its files are written: the records and
    // the file name the constructor collected.
    struct REGION_SET
    {
        const DBCM_REGIONS *regions = nullptr;
        int type = 0;
        std::vector<ASM_REGION_REVISION> records;
        std::string file_name;
    };
    // The set's records and file name; nullopt when the revision cannot
    // name its file (posted).
    std::optional<REGION_SET> collect_region_set(CMP_FACADE *cmp, const DBCM_REGIONS *regions, int type);
    // The engine's partitions of the set, which writes its files; false when
    // one could not be written (posted).
    static bool write_region_set(const REGION_SET &set, ASM2_IPARTITIONS *&partitions);

    std::string m_part_name;
    std::string m_device_name;
    std::string m_sof_path;
    CMP_FACADE *m_cmp;
    DBCM_CHIP *m_dbcm_chip = nullptr;
    DBCM_DEVICE *m_dbcm_device = nullptr;
    CDB_RE_NETWORK *m_crf_network = nullptr;
    ASM2_IROUTE_INFO *m_route_info = nullptr;
    std::optional<REGION_SET> m_pr_set;
    std::optional<REGION_SET> m_error_detection_set;
    ASM2_IPARTITIONS *m_pr_partitions = nullptr;
    ASM2_IPARTITIONS *m_error_detection_partitions = nullptr;
    std::unique_ptr<MY_DBH> m_dbh;
    std::unique_ptr<ASM_DBH_PROCESSOR> m_dbh_processor;
    uint32_t m_jtag_user_code = 0xFFFFFFFFu;
    bool m_setting_1319 = false;
    ASM_OPTION2 *m_option2;
    std::string m_tag_data;
    DBH_TAG_DATA m_dbh_tag_data;
    int m_pof_id = 0;
    std::string m_design_hash;
    int m_construction_code;
    uint32_t m_pr_pof_value = 0xFFFFFFFFu;
    bool m_setting_1432 = false;
    bool m_file_names_refused = false;
};
