#pragma once
// Stand-in of the assembler's back end, the bitstream engine: the interfaces
// through which it reads a compile (ASM2_ICHIP and ASM2_IPROJECT, implemented
// by the assembler's project object, slots in the engine's order), its route
// information and partition objects with their factories, and the scripting
// interface that runs it (ASM2_ISCRIPTING0).
//
// The engine here is small: create_sof numbers the SOF and gathers the
// project's answers (part, JTAG user code, POF id, design hash, DBH tag
// data); assemble adds the sections of the project's chip and writes the
// image as a SOF through the programming-file writer at the project's SOF
// path; the checksum is the CRC-32 of the SOF's bytes. The partitions of a
// PR region set write one masked settings file per region and a receipt line
// for each. It computes no configuration bits.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "pathkit/pathkit.h"

namespace KGL
{
template <class INDEX, class T>
class INDEX_FOREST;
}
using CDB_RE_NETWORK = KGL::INDEX_FOREST<int, int>;
class DBCM_CHIP;
class DBCM_DEVICE;
class DBCM_REGIONS;
class DEV_DEVICE;
class DYGR_DIE_INFO;

// What the engine needs of the device's routing.
class ASM2_IROUTE_INFO
{
public:
    virtual ~ASM2_IROUTE_INFO() = default;
    // Two route-information queries the project forwards unchanged.
    virtual int get_route_info_item_a() const = 0;
    virtual int get_route_info_item_b() const = 0;
    virtual const std::string &get_family_name() const = 0;
};

// A file the engine could not write: its path and the writer's failure.
struct ASM2_FILE_ERROR
{
    std::string path;
    FIO_WRITE_FAILURE failure;
};

// One revision's output of a region set: the output folder and file name,
// one record per region (region 0 the static region) and the receipt lines
// that the engine fills, one per file written, each ending in "; " and the
// file's path.
class ASM2_IPROJECT_REVISION_INFO
{
public:
    struct REGION_REVISION
    {
        std::string tag_data;
        std::string base_msf;
        std::string base_sof;
        std::vector<uint64_t> pof_ids;
        std::string partition_options;
        std::string partition_options_text;
        std::string design_hash;
        std::string pof_value;
        bool skip = false;
    };

    virtual ~ASM2_IPROJECT_REVISION_INFO() = default;
    virtual const char *get_output_directory() const = 0;
    virtual const char *get_file_name() const = 0;
    // An index outside the records throws std::out_of_range.
    virtual const REGION_REVISION &get_region_revision(int index) const = 0;
    virtual std::vector<std::string> &get_receipt_lines() = 0;
};

// The engine's partitions of one region set.
class ASM2_IPARTITIONS
{
public:
    virtual ~ASM2_IPARTITIONS() = default;
    // Above 0 when there are regions.
    virtual int size() const = 0;
    virtual ASM2_IPROJECT_REVISION_INFO *get_revision_info() = 0;
    // The files of the set that could not be written, in the order tried;
    // they have no receipt line.
    virtual const std::vector<ASM2_FILE_ERROR> &get_file_errors() const = 0;
};

// The debug-hub tag data the project hands over.
struct ASM2_DBH_TAG_DATA
{
    const std::string *crc_info = nullptr;
    const std::string *tag_data = nullptr;
    uint8_t parallel_boot_bridge = 0;
    uint8_t serial_boot_bridge = 0;
    uint8_t quad_parallel_boot_bridge = 0;
    uint8_t serial_boot_bridge_version : 4 = 0;
};

class ASM2_ICHIP
{
public:
    virtual ~ASM2_ICHIP() = default;
    virtual const std::string &get_part_name() const = 0;
    virtual DBCM_CHIP *get_dbcm_chip() const = 0;
    virtual DBCM_DEVICE *get_dbcm_device() const = 0;
    virtual ASM2_IPARTITIONS *get_pr_partitions() const = 0;
    virtual ASM2_IPARTITIONS *get_error_detection_partitions() const = 0;
    virtual void device_specific_tcl() = 0;
    virtual CDB_RE_NETWORK *get_crf_re_network() const = 0;
    virtual ASM2_IROUTE_INFO *get_route_info() const = 0;
    virtual int get_route_info_item_a() const = 0;
    virtual int get_route_info_item_b() const = 0;
};

class ASM2_IPROJECT : public ASM2_ICHIP
{
public:
    virtual const char *get_sof_path() const = 0;
    virtual uint32_t get_jtag_user_code() const = 0;
    virtual bool is_setting_1319_on() const = 0;
    virtual void set_cvp_hash(const char *hash) = 0;
    virtual void set_io_hash(const char *hash) = 0;
    virtual std::vector<std::pair<int, int>> get_hps_emif_settings() = 0;
    virtual void set_hpio_hash(const char *hash) = 0;
    virtual ASM2_DBH_TAG_DATA *get_dbh_tag_data() = 0;
    virtual int get_pof_id() const = 0;
    virtual void set_pof_id(int pof_id) = 0;
    virtual const std::string &get_design_hash() const = 0;
    virtual int get_construction_code() const = 0;
    virtual uint32_t get_pr_pof_value() const = 0;
    virtual bool has_mailbox_abort_feature() = 0;
    virtual bool is_setting_1432_on() const = 0;
};

// The engine's scripting interface.
class ASM2_ISCRIPTING0
{
public:
    virtual ~ASM2_ISCRIPTING0() = default;
    // A new SOF of the project: its index, numbered from 0 in the process.
    virtual int create_sof(ASM2_IPROJECT *project) = 0;
    // Computes the SOF's contents and writes the SOF; false for an unknown
    // index or when the SOF could not be written (get_error says why).
    virtual bool assemble(int index) = 0;
    virtual void set_sof_path(int index, const char *path) = 0;
    // 0 for an index never assembled.
    virtual uint32_t get_checksum(int index) const = 0;
    // Why the last assemble of the index failed: the file and the writer's
    // failure; error 0 when it succeeded (or never ran), EINVAL for an
    // unknown index.
    virtual ASM2_FILE_ERROR get_error(int index) const = 0;
};

// The process's engine.
ASM2_ISCRIPTING0 *asm2_get_iscripting0();

// What the engine holds of each SOF (tests and the demo).
struct ASM2_SOF_RECORD
{
    std::string path;
    std::string part_name;
    bool assembled = false;
    uint32_t checksum = 0;
    // What create_sof gathered.
    uint32_t jtag_user_code = 0xFFFFFFFFu;
    int pof_id = 0;
    std::string design_hash;
    std::string tag_data;
    // Where assemble wrote the SOF (empty until written).
    std::string written_path;
    // Why the last assemble wrote no SOF (empty error when it did).
    ASM2_FILE_ERROR error;
};
// The image bytes (the SOF's CRAM area) of a record and the sections of a
// chip: "KVIMG 1", the part, JTAG user code, POF id, design hash and tag
// data, then each section (name, version, number, bytes).
std::string asm2_image_bytes(const ASM2_SOF_RECORD &record, const DBCM_CHIP *chip);
const std::vector<ASM2_SOF_RECORD> &asm2_recorded_sofs();

// New route information over a die, for a family (its lower-case debug
// name) and a device; the caller owns it.
ASM2_IROUTE_INFO *bitgenerator_create_iroute_info(const DYGR_DIE_INFO *die, const std::string &family_name,
                                                  const DEV_DEVICE *device);
// New partitions of a region set (type 0 PR regions, 1 error-detection
// regions); the engine copies the revision information, which the caller
// destroys after the call. The caller owns the result. For PR regions each
// region from 1 on whose record is not skipped gets its masked settings file
// "<folder>/<file base>.<block>.<extension>" (the file name's last extension
// taken off as the base; the block: the mask name after its last "."; a
// block that is no plain file name gets none) and a receipt line "Region =
// <block>,PR POF IDs = <ids> ; <path>"; error-detection regions get one file
// of the set's file name and one line. A file that cannot be written gets
// no line and is listed by get_file_errors.
ASM2_IPARTITIONS *bitgenerator_create_ipartitions(const DBCM_REGIONS *regions, int type,
                                                  ASM2_IPROJECT_REVISION_INFO *revision);
// The shared empty partitions; never deleted.
ASM2_IPARTITIONS *bitgenerator_get_empty_partitions();
