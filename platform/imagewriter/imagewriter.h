#pragma once
// Stand-in of the programming-file writer: the bits of a device as the
// programming files hold them (PGMIO_BITFIELD), the masks a SOF may carry,
// the writer's options, and the reader and writer of its own SOF format:
//
//   "KVSOF\0" then, little-endian: u32 format version (1), the part name
//   (u32 length, bytes), u32 option register, u32 JTAG user code, the four
//   areas CRAM, CFF, UNVM and option-register bits (u32 length, bytes each),
//   the three masks sensitivity map, PR mask and region mask (u8 present,
//   then u32 length and bytes when present), and last the CRC-32 of
//   everything before it (u32).
//
// The reader checks every length against the bytes left before it
// allocates, and refuses a file whose checksum or size does not match.
// Failures are answered as values: the file and an error code.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "pathkit/pathkit.h"

// The largest programming file the writer reads (a SOF or a masked settings
// file); a larger file is refused before it is read.
constexpr uint64_t PGMIO_MAX_FILE_BYTES = uint64_t{256} << 20;

// The writer's own reasons for refusing a file it reads.
enum class PGMIO_ERRC : int
{
    NOT_REGULAR = 1, // a folder, FIFO, device or socket
    TOO_LARGE,       // beyond PGMIO_MAX_FILE_BYTES
    DAMAGED,         // truncated, or a field or the checksum does not match
    NO_BITS,         // whole, but without configuration bits
};
const std::error_category &pgmio_error_category();
std::error_code make_error_code(PGMIO_ERRC e);
template <> struct std::is_error_code_enum<PGMIO_ERRC> : std::true_type
{
};

// Why a file was not read or written: the file, whether it was being read,
// and why: a read's error (an errno of std::generic_category(), or a
// PGMIO_ERRC), a write's failure as the replacing writer gave it.
struct PGMIO_FILE_ERROR
{
    std::string path;
    bool reading = false;
    std::error_code error;
    FIO_WRITE_FAILURE write;
};

// The configuration bits of a device, by area, as bytes (bit n of an area is
// bit n mod 8 of byte n / 8); the option register and the JTAG user code as
// words. An empty area: the family has no such bits.
class PGMIO_BITFIELD
{
public:
    enum AREA : int
    {
        CRAM = 0,
        CFF = 1,
        UNVM = 2,
        OPTION_BITS = 3,
        AREA_COUNT = 4,
    };

    PGMIO_BITFIELD() = default;
    // Areas of the given sizes in bytes, all bits clear.
    PGMIO_BITFIELD(size_t cram_bytes, size_t cff_bytes, size_t unvm_bytes, size_t option_bit_bytes);

    std::vector<uint8_t> &area(AREA which) { return m_areas[which]; }
    const std::vector<uint8_t> &area(AREA which) const { return m_areas[which]; }
    uint32_t get_option_reg() const { return m_option_reg; }
    void set_option_reg(uint32_t value) { m_option_reg = value; }
    uint32_t get_jtag_user_code() const { return m_jtag_user_code; }
    void set_jtag_user_code(uint32_t value) { m_jtag_user_code = value; }

    bool operator==(const PGMIO_BITFIELD &) const = default;

private:
    std::vector<uint8_t> m_areas[AREA_COUNT];
    uint32_t m_option_reg = 0;
    uint32_t m_jtag_user_code = 0xFFFFFFFFu;
};

// The masks a SOF may carry, each one bit per CRAM bit.
struct PGMIO_SENSITIVITY_MAP
{
    std::vector<uint8_t> bytes;
    bool operator==(const PGMIO_SENSITIVITY_MAP &) const = default;
};
struct PGMIO_PR_MASK
{
    std::vector<uint8_t> bytes;
    bool operator==(const PGMIO_PR_MASK &) const = default;
};
struct PGMIO_REGION_MASK
{
    std::vector<uint8_t> bytes;
    bool operator==(const PGMIO_REGION_MASK &) const = default;
};

// The partial-reconfiguration data of a base SOF: its two masks (either may
// be absent).
struct PGMIO_PR_DATA
{
    std::unique_ptr<PGMIO_PR_MASK> pr_mask;
    std::unique_ptr<PGMIO_REGION_MASK> region_mask;
};

// What a compile preserved of an earlier one; the writer takes it along for
// the preserved regions (nothing yet).
struct PGMIO_PRESERVATION_DATA
{
};

// Which files write_all_files writes beside the SOF.
class PGMIO_FILE_OPTIONS
{
public:
    void set_create_rbf_file(bool on) { m_create_rbf = on; }
    bool get_create_rbf_file() const { return m_create_rbf; }
    void set_create_ttf_file(bool on) { m_create_ttf = on; }
    bool get_create_ttf_file() const { return m_create_ttf; }

private:
    bool m_create_rbf = false;
    bool m_create_ttf = false;
};

class PGMIO_ASSEMBLER_SCRIBE
{
public:
    // Reads a SOF: a regular file of at most PGMIO_MAX_FILE_BYTES (a FIFO, a
    // device or a folder is refused without being read). Out-arguments are
    // replaced by new objects the caller owns (null for a mask the file does
    // not carry). False, with every out-argument null and *error (when
    // given) saying why, when the file cannot be read or is damaged. A whole
    // file without CRAM bits also answers false (NO_BITS), with null bits,
    // but hands over the masks it carries.
    static bool read_pof(const std::string &path, PGMIO_BITFIELD *&bits, PGMIO_SENSITIVITY_MAP *&sensitivity,
                         PGMIO_PR_MASK *&pr_mask, PGMIO_REGION_MASK *&region_mask, std::string &part_name,
                         PGMIO_FILE_ERROR *error = nullptr);
    // The same over the bytes of a file; *error is DAMAGED or NO_BITS.
    static bool read_pof_bytes(const std::string &bytes, PGMIO_BITFIELD *&bits, PGMIO_SENSITIVITY_MAP *&sensitivity,
                               PGMIO_PR_MASK *&pr_mask, PGMIO_REGION_MASK *&region_mask, std::string &part_name,
                               std::error_code *error = nullptr);
    // The bytes of a SOF.
    static std::string sof_bytes(const PGMIO_BITFIELD &bits, const std::string &part_name,
                                 const PGMIO_SENSITIVITY_MAP *sensitivity, const PGMIO_PR_MASK *pr_mask,
                                 const PGMIO_REGION_MASK *region_mask);
    // Writes the SOF at path (through a temporary file renamed into place)
    // and, when the options ask for it, the raw binary beside it: the path
    // with its last extension replaced by "rbf" ("rev.v2.sof" gives
    // "rev.v2.rbf"), holding the CRAM bytes. The PR data's masks go into
    // the SOF. Appends each file written to files. False, with *error (when
    // given) naming the file, when a file could not be written; that file's
    // old content stays and nothing half-written is left.
    static bool write_all_files(const std::string &path, const PGMIO_BITFIELD *bits, const std::string &part_name,
                                const PGMIO_FILE_OPTIONS &options, const PGMIO_SENSITIVITY_MAP *sensitivity,
                                const PGMIO_PR_DATA *pr_data, const PGMIO_PRESERVATION_DATA *preservation,
                                std::vector<std::string> &files, PGMIO_FILE_ERROR *error = nullptr);
    // Writes the raw binary file of a masked settings file (.pmsf, read as
    // read_pof reads): its bytes, as a zlib stream when compress is set, at
    // rbf_name; and, when the options ask for it, the same bytes as text
    // (rbf_name with its last extension replaced by "ttf": decimal bytes,
    // ", " between them, 16 a line). The flag is the writer's and changes
    // nothing here. False, writing nothing further and with *error (when
    // given) naming the file, when the .pmsf cannot be read or a file cannot
    // be written.
    static bool write_pmsf_secondary_file(const std::string &pmsf_path, const std::string &rbf_name,
                                          const PGMIO_FILE_OPTIONS &options, bool flag, bool compress,
                                          PGMIO_FILE_ERROR *error = nullptr);
};
