#pragma once
// The hand-off data of the hard processor system: what its boot loader reads
// from the "HANDOFF" section of block-configuration chip 0 and from the file
// "hps_bootloader_handoff.bin", built per family from the design's hand-off
// text (settings id 180).
//
// ASM_HPS_REGISTER_MAP is the 1572-byte hand-off buffer: seven sections of
// big-endian words, each opened by a tag and a length, with (address, value)
// entries for the pin-mux selects, IO controls, use-fpga switches and IO
// delays and plain words for the clock registers. ASM_HPS_HANDOFF_DATA loads
// the stored record, reads the text into the record and the buffer and
// stores the record again; its files are written in a step of their own, so
// that the compile writes them only once nothing can refuse the run.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "korvane_export.h"

namespace PB
{
class HANDOFF_HPS;
class HANDOFF_HPS_PINMUX_CONTROL;
} // namespace PB

class CDB_CHIP_DB_ENTRY;
class CMP_FACADE;
class DBCM_CHIP;
class DEV_PART_MANAGER;
class HDB_OPTION_INTERFACE;

// The dedicated IOs of the processor system: the record holds one pin-mux
// select and one IO delay for each.
constexpr uint32_t M_HPS_DEDICATED_IO = 48;

class ASM_API ASM_HPS_REGISTER_MAP
{
public:
    enum SECTION : int
    {
        BOOT,
        PMUX,
        IOCT,
        FPGA,
        DLAY,
        CLKS,
        MISC,
        SECTION_COUNT,
    };

    // The default table set (the Pellish family's), the buffer all zero.
    ASM_HPS_REGISTER_MAP();
    // The Sarndel family's table set: no "hps_osc_clk" switch, its own
    // register names, no gap in the IO delay addresses.
    static ASM_HPS_REGISTER_MAP make_srn_map();

    // One big-endian word; refused (traced, false) beyond the last word or
    // off a word boundary.
    bool set_register(uint32_t offset, uint32_t value);
    // The word of a register of the current table set; a name the set lacks
    // is refused with a trace (it would otherwise land on the BOOT tag).
    bool set_register_by_name(const std::string &name, uint32_t value);
    // The (address, value) entries of the sections; true when both words
    // were written.
    bool set_pinmux_select(uint32_t n, uint32_t value);
    bool set_fpga_register(const std::string &name, uint32_t value);
    bool set_io_control(uint32_t n, uint32_t value);
    bool set_io_delay(uint32_t n, uint32_t value);
    void write_section_headers();

    // The buffer and a newline as "<base>.bin" in the project output
    // directory; false when the file could not be written (an error names
    // it).
    bool dump_binary(const std::string &base) const;
    // "<base>.txt" in the project output directory: every word, or the
    // buffer by section; false as dump_binary.
    bool dump_words(const std::string &base) const;
    bool dump_text(const std::string &base) const;
    std::string words_text() const;
    std::string formatted_text() const;

    const std::vector<uint8_t> &get_buffer() const { return m_buffer; }
    // The big-endian word at a word offset inside the buffer.
    uint32_t word_at(uint32_t offset) const;
    const std::map<std::string, uint32_t> &get_register_offsets() const { return m_register_offsets; }
    const std::map<std::string, uint32_t> &get_usefpga_indexes() const { return m_usefpga_indexes; }
    uint32_t get_section_offset(SECTION section) const { return m_section_offsets[section]; }

private:
    bool set_entry(uint32_t entry_offset, uint32_t n, uint32_t address, uint32_t value);
    std::string dump_section(uint32_t start, uint32_t end) const;
    std::string word_lines(uint32_t start, uint32_t end) const;

    std::vector<uint8_t> m_buffer;
    uint32_t m_buffer_size = 1572;
    uint32_t m_pinmux_address_base = 0;
    uint32_t m_pinmux_entry_offset = 32;
    uint32_t m_ioctl_address_base = 0;
    uint32_t m_ioctl_entry_offset = 432;
    uint32_t m_usefpga_address_base = 0;
    uint32_t m_usefpga_entry_offset = 832;
    uint32_t m_delay_address_base = 0;
    uint32_t m_delay_entry_offset = 1024;
    uint32_t m_delay_address_gap = 96;
    std::map<std::string, uint32_t> m_register_offsets;
    std::map<std::string, uint32_t> m_usefpga_indexes;
    uint32_t m_section_offsets[SECTION_COUNT] = {0, 16, 416, 816, 1008, 1408, 1552};
};

// The "pll" values of one reading of the hand-off text; a name it lacks
// counts as 0.
using ASM_HPS_PLL_VALUES = std::map<std::string, int32_t>;

class ASM_API ASM_HPS_HANDOFF_DATA
{
public:
    // Internal errors for a missing facade, chip entry, part manager, flat
    // name space, block-configuration manager, its chip 0 or current device.
    ASM_HPS_HANDOFF_DATA(CMP_FACADE *cmp, CDB_CHIP_DB_ENTRY *chip, unsigned long support_mask,
                         DEV_PART_MANAGER *part_manager);
    ASM_HPS_HANDOFF_DATA(const ASM_HPS_HANDOFF_DATA &) = delete;
    ASM_HPS_HANDOFF_DATA &operator=(const ASM_HPS_HANDOFF_DATA &) = delete;

    // The IO control and IO delay entries of the buffer from the record.
    virtual void write_pin_controls() = 0;
    // The clock register words from the "pll" values.
    virtual void write_registers(ASM_HPS_PLL_VALUES pll) = 0;

    // The whole step: build_into_dbcm, then write_files.
    bool add_hand_off_data_into_dbcm();
    // Nothing for a part without HPS cores; else loads the stored record,
    // reads the hand-off text into the record and the buffer and stores the
    // record as chip 0's "HANDOFF" section. Writes no file.
    void build_into_dbcm();
    // The files of what build_into_dbcm built: the hand-off file (when there
    // was hand-off text) and, with hps_dump_handoff_data on, the dumps. False
    // when one could not be written: the error names it.
    bool write_files() const;

    // The steps of build_into_dbcm, in its order.
    bool load_vsection();
    std::string find_isw_data() const;
    void parse_isw_data(const std::string &text);
    void store_binary();
    void store_vsection();

    // The record's setters; an index outside the 48 dedicated IOs is the
    // internal error of corrupted hand-off data.
    void set_io_delay_input(int index, uint32_t value);
    void set_io_delay_output(int index, uint32_t value);
    void set_pinmux_select_value(int index, uint32_t value);
    void add_peripheral(const std::string &name, int value);
    void add_register(const std::string &name, int value);
    // The 48 IO delay entries of the buffer from the record.
    void write_io_delays();

    const PB::HANDOFF_HPS &get_record() const { return *m_record; }
    const ASM_HPS_REGISTER_MAP &get_register_map() const { return m_register_map; }
    bool has_cpu_core() const { return m_has_cpu_core; }

protected:
    // Owned by value by its caller, never deleted through the base.
    ~ASM_HPS_HANDOFF_DATA();

    using IO_CONTROL_WORD = uint32_t (*)(const PB::HANDOFF_HPS_PINMUX_CONTROL &);
    // One register word: OR of the named values shifted, and fixed bits.
    struct REGISTER_FIELD
    {
        const char *key;
        int shift;
    };
    struct REGISTER_ROW
    {
        const char *name;
        std::vector<REGISTER_FIELD> fields;
        uint32_t fixed;
    };

    void write_pin_controls_with(IO_CONTROL_WORD control_word);
    void write_register_rows(const std::vector<REGISTER_ROW> &rows, const ASM_HPS_PLL_VALUES &pll);

private:
    void ensure_io_delays();
    void ensure_pinmux_selects();
    void write_io_delay_entry(int n);
    void process_triple(const std::string &kind, const std::string &name, const std::string &value,
                        ASM_HPS_PLL_VALUES &pll);

    CMP_FACADE *m_cmp;
    CDB_CHIP_DB_ENTRY *m_chip;
    unsigned long m_support_mask;
    DEV_PART_MANAGER *m_part_manager;
    const HDB_OPTION_INTERFACE *m_flat_cap = nullptr;
    DBCM_CHIP *m_dbcm_chip = nullptr;
    // Held through a pointer so that this header stays free of protobuf.
    std::unique_ptr<PB::HANDOFF_HPS> m_record;
    bool m_dump_enabled = false;
    // What build_into_dbcm left for write_files: whether it built anything,
    // and whether there was hand-off text (else there is no hand-off file).
    bool m_built = false;
    bool m_has_text = false;
    bool m_has_cpu_core = false;
    int m_part_family = 0;
    uint32_t m_dedicated_io_count = M_HPS_DEDICATED_IO;
    ASM_HPS_REGISTER_MAP m_register_map;
};

// The Sarndel family's hand-off data.
class ASM_API SRN_ASM_HPS_HANDOFF_DATA final : public ASM_HPS_HANDOFF_DATA
{
public:
    using ASM_HPS_HANDOFF_DATA::ASM_HPS_HANDOFF_DATA;
    void write_pin_controls() override;
    void write_registers(ASM_HPS_PLL_VALUES pll) override;
};

// The Pellish family's hand-off data.
class ASM_API PLH_ASM_HPS_HANDOFF_DATA final : public ASM_HPS_HANDOFF_DATA
{
public:
    using ASM_HPS_HANDOFF_DATA::ASM_HPS_HANDOFF_DATA;
    void write_pin_controls() override;
    void write_registers(ASM_HPS_PLL_VALUES pll) override;
};
