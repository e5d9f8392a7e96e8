// The HPS hand-off buffer: its layout, the two table sets of use-fpga
// switches and register words, the writers and the dump files.
#include <cstdarg>
#include <cstdio>

#include "asm_hps.h"
#include "asm_hps_internal.h"
#include "asm_msg.h"
#include "asm_util.h"
#include "noticeboard/noticeboard.h"
#include "pathkit/pathkit.h"
#include "runtimeinfo/runtimeinfo.h"

namespace
{
// Ties a register name to a byte offset in the buffer. Offsets must be multiples of 4, or
// set_register() refuses them.
struct NAMED_OFFSET
{
    const char *name;
    uint32_t offset;
};

// Use-fpga switches by entry index; the SRN set stops before "hps_osc_clk".
const char *const k_usefpga_names[] = {"rgmii0", "rgmii1",   "rgmii2",   "i2c0",     "i2c1",  "i2cemac0", "i2cemac1",
                                       "i2cemac2", "nand",   "spim0",    "spim1",    "spis0", "spis1",    "uart0",
                                       "uart1",  "mdio0",    "mdio1",    "mdio2",    "jtag",  "sdmmc",    "hps_osc_clk"};
// Covers indexes 0 to 19, so "sdmmc" is the last switch of the SRN set. The order of the names is
// part of the layout: it decides both the entry's place and its address.
constexpr size_t k_srn_usefpga_count = 20;

// One unbroken run of 32 words from 1424 to 1548. "unused1" keeps its slot so that "p_cntr2" falls
// on 1488.
const NAMED_OFFSET k_default_registers[] = {
    {"m_mpu", 1424},      {"m_noc", 1428},     {"m_cntr2", 1432},    {"m_cntr3", 1436},     {"m_cntr4", 1440},
    {"m_cntr5", 1444},    {"m_cntr6", 1448},   {"m_cntr7", 1452},    {"m_cntr8", 1456},     {"m_cntr9", 1460},
    {"m_nocdiv", 1464},   {"m_pllglob", 1468}, {"m_fdbck", 1472},    {"m_pllc0", 1476},     {"m_pllc1", 1480},
    {"unused1", 1484},    {"p_cntr2", 1488},   {"p_cntr3", 1492},    {"p_cntr4", 1496},     {"p_cntr5", 1500},
    {"p_cntr6", 1504},    {"p_cntr7", 1508},   {"p_cntr8", 1512},    {"p_cntr9", 1516},     {"p_emacctl", 1520},
    {"p_gpiodiv", 1524},  {"p_pllglob", 1528}, {"p_fdbck", 1532},    {"p_pllc0", 1536},     {"p_pllc1", 1540},
    {"hps_osc_hz", 1544}, {"fpga_clk_hz", 1548},
};

// The words at 1540, 1544 and 1548 have no name in this set.
const NAMED_OFFSET k_srn_registers[] = {
    {"m_mpu", 1424},       {"m_noc", 1428},       {"m_nocdiv", 1432},   {"m_pllglob", 1436},   {"m_fdbck", 1440},
    {"m_pllc0", 1444},     {"m_pllc1", 1448},     {"m_pllc2", 1452},    {"m_pllc3", 1456},     {"m_pllm", 1460},
    {"p_emacctl", 1464},   {"p_gpiodiv", 1468},   {"p_pllglob", 1472},  {"p_fdbck", 1476},     {"p_pllc0", 1480},
    {"p_pllc1", 1484},     {"p_pllc2", 1488},     {"p_pllc3", 1492},    {"p_pllm", 1496},      {"emacactr", 1500},
    {"emacbctr", 1504},    {"emacptpctr", 1508},  {"gpiodbctr", 1512},  {"sdmmcctr", 1516},    {"s2fuser0ctr", 1520},
    {"s2fuser1ctr", 1524}, {"psirefctr", 1528},   {"hps_osc_hz", 1532}, {"fpga_clk_hz", 1536},
};

// Tag and second header word of each section, in section order.
const uint32_t k_section_tags[] = {0x424F4F54, 0x504D5558, 0x494F4354, 0x46504741, 0x444C4159, 0x434C4B53, 0x4D495343};
// The formatted dump shows this word as the length. For the pin sections 400 is 16 header bytes
// plus 48 entries of 8 bytes, and 192 leaves room for 22 use-fpga entries.
const uint32_t k_section_words[] = {0x00010001, 400, 400, 192, 400, 144, 144};

// printf onto a string; "%c" of a zero byte is kept, as the dumps print the
// buffer's bytes as they are.
void appendf(std::string &out, const char *format, ...) __attribute__((format(printf, 2, 3)));
// Formats twice: the first pass only measures, the second fills a string of that size. An empty or
// failed result appends nothing.
void appendf(std::string &out, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    // The measuring pass uses up the list it is given, so it gets a copy and the original is left
    // for the second pass.
    va_list copy;
    va_copy(copy, args);
    const int size = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (size > 0)
    {
        // One byte more than the text, for the terminator that vsnprintf writes; the resize below
        // takes it off again.
        std::string piece(static_cast<size_t>(size) + 1, '\0');
        std::vsnprintf(piece.data(), piece.size(), format, args);
        piece.resize(static_cast<size_t>(size));
        out += piece;
    }
    va_end(args);
}

FIO_PATH output_file(const std::string &base, const char *extension)
{
    return FIO_PATH(gen_make_project_output_path(base + "." + extension));
}

// Each text dump gets the extension "txt", so two dumps need different base names or the later one
// replaces the earlier.
bool write_dump(const std::string &base, const std::string &text)
{
    return asm_write_output_file(output_file(base, "txt").fullpath(), text);
}
} // namespace

// The buffer starts zeroed, so words that no writer touches read as 0. Its length must agree with
// m_buffer_size, which the range checks use.
ASM_HPS_REGISTER_MAP::ASM_HPS_REGISTER_MAP() : m_buffer(1572, 0)
{
    for (uint32_t i = 0; i < std::size(k_usefpga_names); ++i)
        m_usefpga_indexes[k_usefpga_names[i]] = i;
    for (const NAMED_OFFSET &reg : k_default_registers)
        m_register_offsets[reg.name] = reg.offset;
}

// Starts from a default map and swaps both tables. They are cleared first because a leftover name
// would hit another register: "m_cntr2" at 1432 is where this set keeps "m_nocdiv".
ASM_HPS_REGISTER_MAP ASM_HPS_REGISTER_MAP::make_srn_map()
{
    ASM_HPS_REGISTER_MAP map;
    map.m_usefpga_indexes.clear();
    map.m_register_offsets.clear();
    for (uint32_t i = 0; i < k_srn_usefpga_count; ++i)
        map.m_usefpga_indexes[k_usefpga_names[i]] = i;
    for (const NAMED_OFFSET &reg : k_srn_registers)
        map.m_register_offsets[reg.name] = reg.offset;
    // Lets the SRN delay addresses run on without a jump at entry 40.
    map.m_delay_address_gap = 0;
    return map;
}

// Writes one aligned word, or returns false and leaves the buffer untouched.
bool ASM_HPS_REGISTER_MAP::set_register(uint32_t offset, uint32_t value)
{
    // Compared with the start of the last word rather than by adding 4 to the offset, which could
    // wrap for a huge offset.
    if (offset > m_buffer_size - 4)
    {
        asm_debug_print(2, "OSKEL_HPS: set_register: buffer_size %d, offset %d", static_cast<int>(m_buffer_size),
                        static_cast<int>(offset));
        return false;
    }
    if (offset % 4 != 0)
    {
        asm_debug_print(2, "OSKEL_HPS: set_register %d", static_cast<int>(offset));
        return false;
    }
    // Highest byte first whatever the host's byte order: 0x01020304 is stored as 01 02 03 04, with
    // shifts of 24, 16, 8 and 0.
    for (int i = 0; i < 4; ++i)
        m_buffer[offset + static_cast<uint32_t>(i)] = static_cast<uint8_t>(value >> (24 - 8 * i));
    return true;
}

// The reverse of set_register(), but a bad offset is an internal error here, as there is no word
// to return.
uint32_t ASM_HPS_REGISTER_MAP::word_at(uint32_t offset) const
{
    asm_hps_detail::require(offset <= m_buffer_size - 4 && offset % 4 == 0, "offset < buffer_size", __LINE__);
    uint32_t word = 0;
    for (int i = 0; i < 4; ++i)
        word = word << 8 | m_buffer[offset + static_cast<uint32_t>(i)];
    return word;
}

bool ASM_HPS_REGISTER_MAP::set_register_by_name(const std::string &name, uint32_t value)
{
    auto it = m_register_offsets.find(name);
    if (it == m_register_offsets.end())
    {
        asm_debug_print(2, "OSKEL_HPS: set_register_by_name not found: %s", name.c_str());
        return false;
    }
    return set_register(it->second, value);
}

// An entry is two words, address then value, so entry 3 begins 24 bytes after entry_offset.
// Writing the same entry again replaces it.
bool ASM_HPS_REGISTER_MAP::set_entry(uint32_t entry_offset, uint32_t n, uint32_t address, uint32_t value)
{
    // Both words are tried: a refused address word does not stop the value
    // word. Callers keep n below 48, so the offset never wraps.
    const uint32_t offset = entry_offset + 8 * n;
    const bool address_written = set_register(offset, address);
    const bool value_written = set_register(offset + 4, value);
    return address_written && value_written;
}

bool ASM_HPS_REGISTER_MAP::set_pinmux_select(uint32_t n, uint32_t value)
{
    // Entries lie side by side in the buffer while the addresses jump: entry 39 is at base + 156,
    // entry 40 at base + 160 + 96 = base + 256.
    const uint32_t address = m_pinmux_address_base + 4 * n + (n >= 40 ? 96 : 0);
    return set_entry(m_pinmux_entry_offset, n, address, value);
}

bool ASM_HPS_REGISTER_MAP::set_io_control(uint32_t n, uint32_t value)
{
    // Here the jump comes at entry 28: entry 27 is at base + 108, entry 28 at base + 112 + 96 =
    // base + 208.
    const uint32_t address = m_ioctl_address_base + 4 * n + (n >= 28 ? 96 : 0);
    return set_entry(m_ioctl_entry_offset, n, address, value);
}

bool ASM_HPS_REGISTER_MAP::set_io_delay(uint32_t n, uint32_t value)
{
    // The gap is a member and not a constant because the two table sets differ in it.
    const uint32_t address = m_delay_address_base + 4 * n + (n >= 40 ? m_delay_address_gap : 0);
    return set_entry(m_delay_entry_offset, n, address, value);
}

bool ASM_HPS_REGISTER_MAP::set_fpga_register(const std::string &name, uint32_t value)
{
    auto it = m_usefpga_indexes.find(name);
    if (it == m_usefpga_indexes.end())
    {
        asm_debug_print(2, "OSKEL_HPS: set_fpga_register not found: usefpga->%s ", name.c_str());
        return false;
    }
    const uint32_t n = it->second;
    // One address word is skipped before index 9 ("spim0") and another before index 18 ("jtag").
    // Index 8 is at base + 32, 9 at base + 40, 17 at base + 72 and 18 at base + 80.
    const uint32_t address = m_usefpga_address_base + 4 * n + (n >= 9 ? 4 : 0) + (n >= 18 ? 4 : 0);
    return set_entry(m_usefpga_entry_offset, n, address, value);
}

// Fills the first two words of each header and leaves the rest alone. Both arrays need one element
// per section, in the order of the section enum.
void ASM_HPS_REGISTER_MAP::write_section_headers()
{
    for (int s = 0; s < SECTION_COUNT; ++s)
    {
        set_register(m_section_offsets[s], k_section_tags[s]);
        set_register(m_section_offsets[s] + 4, k_section_words[s]);
    }
}

// ---------------------------------------------------------------- files
bool ASM_HPS_REGISTER_MAP::dump_binary(const std::string &base) const
{
    std::string bytes(m_buffer.begin(), m_buffer.end());
    // The file is thus one byte longer than the buffer. The copy that store_binary() puts into the
    // record has no such newline.
    bytes += '\n';
    return asm_write_output_file(output_file(base, "bin").fullpath(), bytes);
}

std::string ASM_HPS_REGISTER_MAP::words_text() const
{
    std::string text = "file debug\n";
    text += "# The HPS hand-off buffer, one big-endian word a line: its offset, its bytes and the bytes as\n"
            "# characters. The boot loader's register documentation gives the meaning of each section.\n";
    for (uint32_t offset = 0; offset + 4 <= m_buffer_size; offset += 4)
    {
        const uint8_t *b = &m_buffer[offset];
        // With "%#x" the offset zero is printed as plain "0", without the 0x prefix.
        appendf(text, "%#x\t= 0x%.2x%.2x_%.2x%.2x ", offset, b[0], b[1], b[2], b[3]);
        appendf(text, "(%c%c%c%c)\n ", b[0], b[1], b[2], b[3]);
    }
    text += "\n";
    return text;
}

std::string ASM_HPS_REGISTER_MAP::word_lines(uint32_t start, uint32_t end) const
{
    std::string text;
    // Also bounded by the buffer size, so an end beyond the buffer cuts the listing short.
    for (uint32_t offset = start; offset < end && offset + 4 <= m_buffer_size; offset += 4)
    {
        const uint8_t *b = &m_buffer[offset];
        appendf(text, "%#x\t= 0x%.2x%.2x_%.2x%.2x \n", offset, b[0], b[1], b[2], b[3]);
    }
    return text;
}

// For sections made of address and value pairs. It has no range check of its own: the caller must
// pass a start and end inside the buffer, with whole 8-byte entries after the 16 header bytes.
std::string ASM_HPS_REGISTER_MAP::dump_section(uint32_t start, uint32_t end) const
{
    std::string text;
    const uint8_t *b = &m_buffer[start];
    appendf(text, "Header\t= 0x%.2x%.2x_%.2x%.2x ", b[0], b[1], b[2], b[3]);
    appendf(text, "(%c%c%c%c)\n", b[0], b[1], b[2], b[3]);
    appendf(text, "Length\t= 0x%.2x%.2x_%.2x%.2x \n", b[4], b[5], b[6], b[7]);
    appendf(text, "Unused\t= 0x%.2x%.2x_%.2x%.2x \n", b[8], b[9], b[10], b[11]);
    appendf(text, "Unused\t= 0x%.2x%.2x_%.2x%.2x \n", b[12], b[13], b[14], b[15]);
    int n = 0;
    // The printed number equals the n given to set_entry(); a section of 400 bytes lists entries 0
    // to 47.
    for (uint32_t p = start + 16; p < end; p += 8, ++n)
    {
        const uint8_t *e = &m_buffer[p];
        appendf(text, "%d\t= 0x%.2x%.2x_%.2x%.2x ", n, e[0], e[1], e[2], e[3]);
        appendf(text, "\t0x%.2x%.2x_%.2x%.2x \n", e[4], e[5], e[6], e[7]);
    }
    return text;
}

std::string ASM_HPS_REGISTER_MAP::formatted_text() const
{
    // Each section ends where the next one begins and the last at the end of the buffer, so the
    // offsets must ascend in enum order. Boot, clocks and misc hold plain words rather than pairs
    // and go through word_lines().
    const uint32_t *s = m_section_offsets;
    std::string text = "HPS handoff binary structure\n";
    text += "--- Header ----\n" + word_lines(s[BOOT], s[PMUX]);
    text += "--- Pinmux configuration - select  ----\n" + dump_section(s[PMUX], s[IOCT]);
    text += "--- Pinmux configuration  io control ----\n" + dump_section(s[IOCT], s[FPGA]);
    text += "--- Pinmux configuration  use fpga switch  ----\n" + dump_section(s[FPGA], s[DLAY]);
    text += "--- Pinmux configuration  IO delay switch  ----\n" + dump_section(s[DLAY], s[CLKS]);
    text += "--- Clocks configuration ----\n" + word_lines(s[CLKS], s[MISC]);
    text += "--- Misc configuration ----\n" + word_lines(s[MISC], m_buffer_size);
    text += "\n";
    return text;
}

bool ASM_HPS_REGISTER_MAP::dump_words(const std::string &base) const { return write_dump(base, words_text()); }

bool ASM_HPS_REGISTER_MAP::dump_text(const std::string &base) const { return write_dump(base, formatted_text()); }
