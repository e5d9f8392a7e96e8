// The HPS hand-off builder: the stored record, the hand-off text, the family
// writers of IO controls and clock registers, and the "HANDOFF" section.
#include <algorithm>
#include <sstream>

#include "asm_hps.h"
#include "asm_hps_internal.h"
#include "asm_msg.h"
#include "asm_util.h"
#include "blocksettings/blocksettings.h"
#include "instancetree/instancetree.h"
#include "khd_design_sys.h"
#include "khd_partition_sys.h"
#include "khd_root_sys.h"
#include "khd_state_sys.h"
#include "noticeboard/noticeboard.h"
#include "partcatalog/dev_device.h"
#include "partcatalog/partcatalog.h"
#include "partcatalog/partcatalog_resources.h"
#include "partloader/partloader.h"
#include "pathkit/pathkit.h"
#include "runtimeinfo/runtimeinfo.h"
#include "socdata/socdata.h"
#include "socdata/socdata.pb.h"
#include "switchreader/switchreader.h"


namespace
{
// load_vsection() looks the stored record up by this name and store_vsection() writes it under the
// same one, so a rename would leave a record that is already stored unread.
constexpr const char *k_handoff_section = "HANDOFF";
constexpr int k_handoff_section_number = 10;
// The partition option that holds the hand-off text.
constexpr int k_hps_isw_data = 180;

// A "sel", "din" or "dou" index names one of the dedicated IOs.
int checked_io_index(int index)
{
    // The index comes from the hand-off text, so it may be negative or too large. The ensure_
    // methods hold both repeated fields at M_HPS_DEDICATED_IO entries, so an index that passes
    // here also exists in the record.
    if (index < 0 || index >= static_cast<int>(M_HPS_DEDICATED_IO))
        asm_hps_detail::fail(asm_hps_detail::k_corrupted, __LINE__);
    return index;
}

// The shift is done on an unsigned 32-bit one, so the result joins the other fields by a plain OR.
uint32_t flag(bool on, int bit) { return on ? uint32_t{1} << bit : 0; }

// Packs one control entry in the SRN layout: ctl_value_5 from bit 0, the two flags at bits 2 and
// 3, ctl_value_6 at bit 4 and ctl_value_7 from bit 5. Values 1, flag 4 on, 1 and 2 give 1 + 4 + 16
// + 64 = 0x55. No value is masked, so ctl_value_5 must stay within 0 to 3 and ctl_value_6 within 0
// to 1 to keep the fields apart.
uint32_t srn_io_control_word(const PB::HANDOFF_HPS_PINMUX_CONTROL &c)
{
    return c.ctl_value_5() | flag(c.ctl_flag_4(), 2) | flag(c.ctl_flag_3(), 3) | c.ctl_value_6() << 4 |
           c.ctl_value_7() << 5;
}

// The PLH layout takes other members of the same message: two byte-wide values at bits 0 and 8,
// three flags at bits 16 to 18, then ctl_value_3 at 19 and ctl_value_4 from 21. With ctl_value_1 =
// 1, ctl_value_2 = 2, flag 1 on and ctl_value_3 = 1 the word is 0x00090201.
uint32_t plh_io_control_word(const PB::HANDOFF_HPS_PINMUX_CONTROL &c)
{
    return c.ctl_value_1() | c.ctl_value_2() << 8 | flag(c.ctl_flag_1(), 16) | flag(c.ctl_flag_2(), 17) |
           flag(c.ctl_flag_3(), 18) | c.ctl_value_3() << 19 | c.ctl_value_4() << 21;
}
} // namespace

// Declared [[noreturn]] in the internal header: callers go straight on as if the condition held,
// so this must not come back. The source name is fixed while the line is the caller's __LINE__.
void asm_hps_detail::fail(const std::string &text, int line)
{
    MSG_INTERNAL_ERROR::report(text.c_str(), "ASM", "comp/asm/asm_hps", line);
}

// Gathers all that the build needs and stops with an internal error as soon as a piece is missing,
// so the other methods use these pointers without testing them again. The record starts empty and
// is filled by load_vsection().
ASM_HPS_HANDOFF_DATA::ASM_HPS_HANDOFF_DATA(CMP_FACADE *cmp, CDB_CHIP_DB_ENTRY *chip, unsigned long support_mask,
                                           DEV_PART_MANAGER *part_manager)
    : m_cmp(cmp), m_chip(chip), m_support_mask(support_mask), m_part_manager(part_manager),
      m_record(std::make_unique<PB::HANDOFF_HPS>())
{
    asm_hps_detail::require(m_cmp != nullptr, "m_cmp != NULL", __LINE__);
    asm_hps_detail::require(m_chip != nullptr, "m_chip != NULL", __LINE__);
    asm_hps_detail::require(m_part_manager != nullptr, "m_part_manager != NULL", __LINE__);
    KHD_STATE &flat = KHD_ROOT::get().get_design(std::string()).get_flat_state();
    // The presence test comes first, and a missing hdb becomes a null pointer that the next check
    // reports. find_isw_data() falls back on this pointer.
    m_flat_cap = flat.has_hdb() ? &flat.get_hdb() : nullptr;
    asm_hps_detail::require(m_flat_cap != nullptr, "m_flat_cap != NULL", __LINE__);
    DBCM_DB_MANAGER *dbcm_db_manager = DBCM_DB_MANAGER::get_instance();
    asm_hps_detail::require(dbcm_db_manager != nullptr, "dbcm_db_manager != NULL", __LINE__);
    m_dbcm_chip = dbcm_db_manager->get_chip(0);
    asm_hps_detail::require(m_dbcm_chip != nullptr, "m_dbcm_chip != NULL", __LINE__);
    m_dump_enabled = cfg_is_on("hps_dump_handoff_data", false);
    const DEV_DEVICE *dev_device = DMGR_UTILITY::get_current_device();
    asm_hps_detail::require(dev_device != nullptr, "dev_device != NULL", __LINE__);
    const DEV_PART_ENUM part = dev_device->get_basic_info()->get_part_enum();
    m_part_family = m_part_manager->get_family_of(part);
    int cores = 0;
    // An invalid part is not looked up and keeps zero cores, and a negative count is raised to
    // zero. Both then count as a part without CPU cores, for which build_into_dbcm() does nothing.
    if (part != DEV_PART_INVALID)
        cores = std::max(0, m_part_manager->get_device_resource_count_of(part, DEV_RESOURCE_CPU_CORE));
    asm_debug_print(2, "OSKEL_HPS DEV_RESOURCE_CPU_CORE: %d", cores);
    m_has_cpu_core = cores > 0;
}

ASM_HPS_HANDOFF_DATA::~ASM_HPS_HANDOFF_DATA() = default;

// The result speaks for the files alone: a part without CPU cores gives true, since there is
// nothing to write.
bool ASM_HPS_HANDOFF_DATA::add_hand_off_data_into_dbcm()
{
    // The section is stored in the chip before any file is tried, so a failed file write does not
    // undo it.
    build_into_dbcm();
    return write_files();
}

// The order matters. The register map is chosen first, because the assignment replaces its whole
// buffer. The stored record is loaded next, because parsing changes it and reads its pin controls.
// Storing comes last, when the record also holds the finished binary.
void ASM_HPS_HANDOFF_DATA::build_into_dbcm()
{
    // Cleared at the start, so that an early return leaves write_files() with nothing to do.
    m_built = false;
    if (!m_has_cpu_core)
        return;
    // The subclass follows the chip's base family, the table set the part's.
    if (m_part_family == DEV_FAMILY_SARNDEL)
        m_register_map = ASM_HPS_REGISTER_MAP::make_srn_map();
    load_vsection();
    asm_debug_print(2, "OSKEL_HPS: add_hand_off_data_into_dbcm");
    parse_isw_data(find_isw_data());
    store_vsection();
    m_built = true;
}

bool ASM_HPS_HANDOFF_DATA::write_files() const
{
    if (!m_built)
        return true;
    // Each file is tried, so that every one that cannot be written is named.
    bool written = true;
    // Without hand-off text the buffer still holds headers and pin controls, but no boot loader
    // file is made from it. The dumps below do not depend on the text.
    if (m_has_text)
        written = m_register_map.dump_binary("hps_bootloader_handoff") && written;
    if (m_dump_enabled)
    {
        // The call stands to the left of && on purpose: with "written" first, one failed file
        // would short-circuit the later ones and they would never be tried.
        written = m_register_map.dump_words("handoff_array") && written;
        written = m_register_map.dump_text("hps_handoff_array_formated") && written;
        const FIO_PATH dump(gen_make_project_output_path("asm_hps_handoff_data_dump.txt"));
        written = asm_write_output_file(dump.fullpath(), pb_handoff_text(*m_record)) && written;
    }
    return written;
}

// ---------------------------------------------------------------- record
bool ASM_HPS_HANDOFF_DATA::load_vsection()
{
    // Tells whether a stored section was found. The build does not need the answer, because the
    // defaults below fill what is absent.
    bool found = false;
    if (const DBCM_VSECTIONS *store = m_dbcm_chip->get_vsections())
    {
        for (const DBCM_VSECTION &section : store->list())
        {
            // The loop does not stop at the first match. ParseFromString clears the message before
            // it reads, so with several sections of this name the last one is what remains.
            if (section.name != k_handoff_section)
                continue;
            // A stored record that does not parse is never used half-filled.
            if (!m_record->ParseFromString(section.bytes))
                asm_hps_detail::fail(asm_hps_detail::k_corrupted, __LINE__);
            asm_debug_print(2, "OSKEL_HPS load vsection");
            found = true;
        }
    }
    else
    {
        asm_debug_print(2, "OSKEL_HPS cannot load vsection");
    }
    // Run whether or not a section was found. After this point both fields have one entry for each
    // dedicated IO, which the setters and write_io_delays() rely on.
    ensure_io_delays();
    ensure_pinmux_selects();
    return found;
}

// Fills the field only when it is empty, so stored delays survive. A stored record with some other
// number of entries is not padded or cut but stops at the check below.
void ASM_HPS_HANDOFF_DATA::ensure_io_delays()
{
    if (m_record->io_delay_size() == 0)
    {
        for (uint32_t i = 0; i < m_dedicated_io_count; ++i)
        {
            PB::HANDOFF_HPS_IO_DELAY *delay = m_record->add_io_delay();
            delay->set_output_val(0);
            delay->set_input_val(0);
        }
    }
    const uint32_t delay_size = static_cast<uint32_t>(m_record->io_delay_size());
    asm_hps_detail::require(delay_size == M_HPS_DEDICATED_IO, "delay_size == M_HPS_DEDICATED_IO", __LINE__);
}

void ASM_HPS_HANDOFF_DATA::ensure_pinmux_selects()
{
    if (m_record->pinmux_select_size() == 0)
    {
        // The default select goes into the record alone; the matching buffer entry is written when
        // process_triple() meets a "sel" triple for that IO.
        for (uint32_t i = 0; i < m_dedicated_io_count; ++i)
            m_record->add_pinmux_select()->set_value(9);
    }
    const uint32_t pinmux_select_size = static_cast<uint32_t>(m_record->pinmux_select_size());
    asm_hps_detail::require(pinmux_select_size == M_HPS_DEDICATED_IO, "pinmux_select_size == M_HPS_DEDICATED_IO", __LINE__);
}

// Changes the record only. The buffer follows when write_io_delays() runs after the last triple,
// so "din" and "dou" may come in either order.
void ASM_HPS_HANDOFF_DATA::set_io_delay_input(int index, uint32_t value)
{
    m_record->mutable_io_delay(checked_io_index(index))->set_input_val(value);
}

void ASM_HPS_HANDOFF_DATA::set_io_delay_output(int index, uint32_t value)
{
    m_record->mutable_io_delay(checked_io_index(index))->set_output_val(value);
}

// The caller writes the buffer entry itself, right after this call.
void ASM_HPS_HANDOFF_DATA::set_pinmux_select_value(int index, uint32_t value)
{
    m_record->mutable_pinmux_select(checked_io_index(index))->set_value(value);
}

// Appends without looking for an earlier entry of the same name. Just the value 1 means used; 0, 2
// or a negative number all store false.
void ASM_HPS_HANDOFF_DATA::add_peripheral(const std::string &name, int value)
{
    PB::HANDOFF_HPS_PERIPHERALS *peripheral = m_record->add_peripherals();
    peripheral->set_peri_name(name);
    peripheral->set_used(value == 1);
}

// Appends too, so a repeated name gives two entries. A negative value wraps on the conversion: -1
// is stored as 0xFFFFFFFF.
void ASM_HPS_HANDOFF_DATA::add_register(const std::string &name, int value)
{
    PB::HANDOFF_HPS_REG *reg = m_record->add_reg();
    reg->set_reg_name(name);
    reg->set_reg_value(static_cast<uint32_t>(value));
}

// ---------------------------------------------------------------- text
std::string ASM_HPS_HANDOFF_DATA::find_isw_data() const
{
    // Searches the partitions first and keeps the last usable value found, so a later partition
    // overrides an earlier one. The flat design is asked only if none had a usable value.
    std::string result;
    bool found = false;
    for (KHD_PARTITION &partition : KHD_ROOT::get().get_design(std::string()).get_partitions())
    {
        if (!partition.has_hdb())
            continue;
        for (const HDB_OPTION *option : partition.get_hdb().get_all_generated_options(k_hps_isw_data, false))
        {
            const std::string value = option->get_string_value();
            if (m_dump_enabled)
                asm_debug_print(2, "OSKEL_HPS: HPS_ISW_DATA %s", value.c_str());
            // A value of one character or none counts as not set, so it neither replaces an
            // earlier text nor prevents the fallback.
            if (value.size() > 1)
            {
                result = value;
                found = true;
            }
        }
    }
    if (!found)
    {
        // If this option is absent as well the result stays empty, which parse_isw_data() accepts.
        if (const HDB_OPTION *option = HDB_DERIVED_OPTION<2, 0>::get_single_option(m_flat_cap, k_hps_isw_data, true))
            result = option->get_string_value();
    }
    return result;
}

// Routes one "kind name value" triple by its kind. Some kinds change only the record, some only
// the register map and some both; "pll" values are also collected in pll, because a register word
// may need several of them. For example "sel 3 9" sets select 3 to 9 in the record and in the
// buffer.
void ASM_HPS_HANDOFF_DATA::process_triple(const std::string &kind, const std::string &name,
                                          const std::string &value, ASM_HPS_PLL_VALUES &pll)
{
    // Converted before the kind is known, so the value is read as an integer for every kind,
    // including those that are then ignored.
    const int number = gen_atoi(value);
    if (kind == "clk")
    {
        PB::HANDOFF_HPS_CLOCKS *clock = m_record->add_clocks();
        clock->set_clcok_name(name);
        clock->set_clock_hz(static_cast<uint32_t>(number));
    }
    else if (kind == "aix" || kind == "per")
    {
        add_peripheral(name, number);
    }
    else if (kind == "use")
    {
        // "pll_clock_out" is passed over here, as neither table set has a use-fpga entry of that
        // name.
        if (name != "pll_clock_out")
            m_register_map.set_fpga_register(name, static_cast<uint32_t>(number));
        // Written after every "use" triple, so the jtag entry ends as 0 even after "use jtag 1".
        m_register_map.set_fpga_register("jtag", 0);
    }
    else if (kind == "pll")
    {
        add_register(name, number);
        // A repeated name overwrites the earlier value here, so the register words use the last
        // one, while the record keeps each occurrence.
        pll[name] = number;
    }
    else if (kind == "raw")
    {
        if (name == "hps_osc_clk")
        {
            add_register(name, number);
            // This name is in the default table set only. With the SRN set the call leaves a trace
            // and returns false, and the value is kept in the record alone.
            m_register_map.set_fpga_register(name, static_cast<uint32_t>(number));
        }
    }
    else if (kind == "sel")
    {
        const int index = gen_atoi(name);
        // This must come before the register map call: it stops on a bad index, so the cast to
        // unsigned below never sees a negative number.
        set_pinmux_select_value(index, static_cast<uint32_t>(number));
        m_register_map.set_pinmux_select(static_cast<uint32_t>(index), static_cast<uint32_t>(number));
    }
    else if (kind == "din")
    {
        set_io_delay_input(gen_atoi(name), static_cast<uint32_t>(number));
    }
    else if (kind == "dou")
    {
        set_io_delay_output(gen_atoi(name), static_cast<uint32_t>(number));
    }
    else if (kind != "SDM" && kind != "pwr" && !kind.empty())
    {
        // The kinds named above are ignored, as is the empty one from the read past the end. Any
        // other kind stops the build rather than being dropped, so a new kind in the text needs a
        // branch here.
        asm_hps_detail::fail(asm_hps_detail::k_corrupted, __LINE__);
    }
}

void ASM_HPS_HANDOFF_DATA::parse_isw_data(const std::string &text)
{
    m_register_map.write_section_headers();
    // Uses the pin controls and delays of the loaded record, before any triple is read, so these
    // sections are filled even when the text is empty.
    write_pin_controls();
    m_has_text = !text.empty();
    if (text.empty())
    {
        asm_debug_print(2, "OSKEL_HPS: Warning Handoff String is Empty!!!!");
    }
    else
    {
        ASM_HPS_PLL_VALUES pll;
        std::istringstream stream(text);
        // The triple whose read runs out of text is processed too: a last
        // complete line counts once, the empty one after it is ignored.
        do
        {
            // Declared inside the loop so that each turn starts with empty strings. A read that
            // fails then leaves an empty kind instead of repeating the previous triple.
            std::string kind, name, value;
            stream >> kind >> name >> value;
            if (m_dump_enabled)
                asm_debug_print(2, "OSKEL_HPS: HPS_ISW_DATA : %s %s %s", kind.c_str(), name.c_str(), value.c_str());
            process_triple(kind, name, value, pll);
        } while (stream);
        // The delays were already written with the pin controls; this second pass brings in what
        // the "din" and "dou" triples changed.
        write_io_delays();
        // Has to wait for the last triple, since one register word may join values from several
        // "pll" triples.
        write_registers(pll);
    }
    // Comes after all writes to the buffer, because it takes a copy; a later change to the map
    // would not reach the record.
    store_binary();
}

void ASM_HPS_HANDOFF_DATA::store_binary()
{
    const std::vector<uint8_t> &buffer = m_register_map.get_buffer();
    // Built from the iterator range, so the zero bytes in the buffer do not end the string early.
    m_record->mutable_device()->set_handoff_binary(std::string(buffer.begin(), buffer.end()));
}

void ASM_HPS_HANDOFF_DATA::store_vsection()
{
    std::string bytes;
    // The record is complete only after store_binary(), so the serialised section carries the
    // binary along with the parsed entries.
    m_record->SerializeToString(&bytes);
    DBCM_VSECTIONS *store = m_dbcm_chip->get_vsections();
    if (store != nullptr)
    {
        asm_debug_print(2, "OSKEL_HPS vsections has something. Data will be overwritten ");
    }
    else
    {
        asm_debug_print(2, "OSKEL_HPS vsections is Null., Add Section");
        store = m_dbcm_chip->create_vsections();
        asm_hps_detail::require(store != nullptr, "vsections != nullptr", __LINE__);
    }
    store->add_or_overwrite(k_handoff_section, 1, k_handoff_section_number, bytes, true);
}

// ---------------------------------------------------------------- buffer
void ASM_HPS_HANDOFF_DATA::write_io_delay_entry(int n)
{
    // The input value is the first member: it takes the upper byte.
    const PB::HANDOFF_HPS_IO_DELAY &delay = m_record->io_delay(n);
    // Input 0x12 and output 0x34 give 0x1234. The output value is not masked, so it must stay
    // below 256 to keep out of the input's byte.
    m_register_map.set_io_delay(static_cast<uint32_t>(n), delay.input_val() << 8 | delay.output_val());
}

void ASM_HPS_HANDOFF_DATA::write_io_delays()
{
    for (uint32_t n = 0; n < m_dedicated_io_count; ++n)
        write_io_delay_entry(static_cast<int>(n));
}

// The loop shared by both families; control_word is the family's own packing function. A record
// without pinmux_control entries writes no control words, yet the delays still go out.
void ASM_HPS_HANDOFF_DATA::write_pin_controls_with(IO_CONTROL_WORD control_word)
{
    for (int n = 0; n < m_record->pinmux_control_size(); ++n)
    {
        // Entries past the dedicated IOs would fall on the use-fpga section.
        if (n >= static_cast<int>(m_dedicated_io_count))
        {
            asm_debug_print(2, "OSKEL_HPS: pinmux_control entry %d lies beyond the dedicated IOs; not written", n);
            continue;
        }
        m_register_map.set_io_control(static_cast<uint32_t>(n), control_word(m_record->pinmux_control(n)));
    }
    // No range test is needed here, as ensure_io_delays() has fixed the number of entries.
    for (int n = 0; n < m_record->io_delay_size(); ++n)
        write_io_delay_entry(n);
}

// Builds each word from the row's fixed bits and ORs in every field at its shift. For the PLH row
// "m_pllglob" with "m.vco1.denom" = 1 and "m.vco0.psrc" = 2 that is 0x10000000 | 0x100 | 0x20000 =
// 0x10020100. Fields are not masked, so a value too wide for its place would run into the next
// field.
void ASM_HPS_HANDOFF_DATA::write_register_rows(const std::vector<REGISTER_ROW> &rows, const ASM_HPS_PLL_VALUES &pll)
{
    for (const REGISTER_ROW &row : rows)
    {
        uint32_t word = row.fixed;
        for (const REGISTER_FIELD &field : row.fields)
        {
            auto it = pll.find(field.key);
            // A key that the text did not give counts as 0, so its row is still written with the
            // fixed bits and the other fields.
            const uint32_t value = it == pll.end() ? 0 : static_cast<uint32_t>(it->second);
            word |= value << field.shift;
        }
        // The result is not looked at: a row name unknown to the active table set leaves a trace
        // and no word.
        m_register_map.set_register_by_name(row.name, word);
    }
}

// ---------------------------------------------------------------- families
void SRN_ASM_HPS_HANDOFF_DATA::write_pin_controls() { write_pin_controls_with(srn_io_control_word); }

// Called through parse_isw_data() before the text is read.
void PLH_ASM_HPS_HANDOFF_DATA::write_pin_controls() { write_pin_controls_with(plh_io_control_word); }

void SRN_ASM_HPS_HANDOFF_DATA::write_registers(ASM_HPS_PLL_VALUES pll)
{
    // Row names must match the SRN register table and field keys the names in "pll" triples,
    // letter for letter; a wrong key silently reads as 0. As an example, "a.emacactr.cnt" = 3 and
    // "a.emacactr.src" = 1 give 0x00010003, and "m.pllc0.div" = 4 gives 0x08000004.
    static const std::vector<REGISTER_ROW> rows = {
        {"m_mpu", {{"m.mpuclk.src", 16}}, 0},
        {"m_noc", {{"m.nocclk.src", 16}}, 0},
        {"m_nocdiv",
         {{"m.nocdiv.l4mainclk", 0},
          {"m.nocdiv.l4mpclk", 8},
          {"m.nocdiv.l4spclk", 16},
          {"m.nocdiv.csclk", 24},
          {"m.nocdiv.cstraceclk", 26},
          {"m.nocdiv.cspdbgclk", 28}},
         0},
        {"m_pllglob",
         {{"m.pllglob.arefclkdiv", 8},
          {"m.pllglob.drefclkdiv", 12},
          {"m.pllglob.psrc", 16},
          {"m.pllglob.modclkdiv", 24}},
         0x00000001},
        {"m_fdbck", {{"m.fdbck.fdiv", 0}}, 0},
        {"m_pllm", {{"m.pllm.mdiv", 0}}, 0},
        {"m_pllc0", {{"m.pllc0.div", 0}}, 0x08000000},
        {"m_pllc1", {{"m.pllc1.div", 0}}, 0x08000000},
        {"m_pllc2", {{"m.pllc2.div", 0}}, 0x08000000},
        {"m_pllc3", {{"m.pllc3.div", 0}}, 0x08000000},
        {"m_pllm", {{"m.pllm.mdiv", 0}}, 0},
        {"emacactr", {{"a.emacactr.cnt", 0}, {"a.emacactr.src", 16}}, 0},
        {"emacbctr", {{"a.emacbctr.cnt", 0}, {"a.emacbctr.src", 16}}, 0},
        {"emacptpctr", {{"a.emacptpctr.cnt", 0}, {"a.emacptpctr.src", 16}}, 0},
        {"gpiodbctr", {{"a.gpiodbctr.cnt", 0}, {"a.gpiodbctr.src", 16}}, 0},
        {"sdmmcctr", {{"a.sdmmcctr.cnt", 0}, {"a.sdmmcctr.src", 16}}, 0},
        {"s2fuser0ctr", {{"a.s2fuser0ctr.cnt", 0}, {"a.s2fuser0ctr.src", 16}}, 0},
        {"s2fuser1ctr", {{"a.s2fuser1ctr.cnt", 0}, {"a.s2fuser1ctr.src", 16}}, 0},
        {"psirefctr", {{"a.psirefctr.cnt", 0}, {"a.psirefctr.src", 16}}, 0},
        {"p_emacctl", {{"p.emacctl.emac0sel", 26}, {"p.emacctl.emac1sel", 27}, {"p.emacctl.emac2sel", 28}}, 0},
        {"p_gpiodiv", {{"p.gpiodiv.gpiodbclk", 0}}, 0},
        {"p_pllglob",
         {{"p.pllglob.arefclkdiv", 8},
          {"p.pllglob.drefclkdiv", 12},
          {"p.pllglob.psrc", 16},
          {"p.pllglob.modclkdiv", 24}},
         0x00000001},
        {"p_fdbck", {{"p.fdbck.fdiv", 0}}, 0},
        {"p_pllc0", {{"p.pllc0.div", 0}}, 0x08000000},
        {"p_pllc1", {{"p.pllc1.div", 0}}, 0x08000000},
        {"p_pllc2", {{"p.pllc2.div", 0}}, 0x08000000},
        {"p_pllc3", {{"p.pllc3.div", 0}}, 0x08000000},
        {"p_pllm", {{"p.pllm.mdiv", 0}}, 0},
        {"hps_osc_hz", {{"hps_osc_hz", 0}}, 0},
        {"fpga_clk_hz", {{"fpga_clk_hz", 0}}, 0},
    };
    write_register_rows(rows, pll);
}

void PLH_ASM_HPS_HANDOFF_DATA::write_registers(ASM_HPS_PLL_VALUES pll)
{
    // These names belong to the default register table. The keys differ from the SRN ones even
    // where the register name is the same, so rows cannot be moved between the lists unchanged. In
    // "p_emacctl" the selects 1, 0 and 1 set bits 26 and 28, which gives 0x14000000. The word
    // named "unused1" has no row and stays zero.
    static const std::vector<REGISTER_ROW> rows = {
        {"m_mpu", {{"m.mpuclk.cnt", 0}, {"m.mpuclk.src", 16}}, 0},
        {"m_noc", {{"m.nocclk.src", 16}}, 0},
        {"m_cntr2", {{"m.c2clk.cnt", 0}}, 0},
        {"m_cntr3", {{"m.c3clk.cnt", 0}}, 0},
        {"m_cntr4", {{"m.c4clk.cnt", 0}}, 0},
        {"m_cntr5", {{"m.c5clk.cnt", 0}}, 0},
        {"m_cntr6", {{"m.c6clk.cnt", 0}}, 0},
        {"m_cntr7", {{"m.c7clk.cnt", 0}, {"clk7.src", 16}}, 0},
        {"m_cntr8", {{"m.c8clk.cnt", 0}}, 0},
        {"m_cntr9", {{"m.c9clk.cnt", 0}}, 0},
        {"m_nocdiv",
         {{"m.l4mainclk", 0},
          {"m.l4mpclk", 8},
          {"m.l4spclk", 16},
          {"m.csatclk", 24},
          {"m.cstraceclk", 26},
          {"m.cspdbgclk", 28}},
         0},
        {"m_pllglob", {{"m.vco1.denom", 8}, {"m.vco0.psrc", 16}}, 0x10000000},
        {"m_fdbck", {{"m.vco1.numer", 24}}, 0},
        {"m_pllc0", {{"mpuclk.maincnt", 0}}, 0x08000000},
        {"m_pllc1", {{"nocclk.maincnt", 0}}, 0x01000000},
        {"p_cntr2", {{"p.c2clk.cnt", 0}, {"clk2.src", 16}}, 0},
        {"p_cntr3", {{"p.c3clk.cnt", 0}, {"clk3.src", 16}}, 0},
        {"p_cntr4", {{"p.c4clk.cnt", 0}, {"clk4.src", 16}}, 0},
        {"p_cntr5", {{"p.c5clk.cnt", 0}, {"clk5.src", 16}}, 0},
        {"p_cntr6", {{"p.c6clk.cnt", 0}, {"clk6.src", 16}}, 0},
        {"p_cntr7", {{"p.c7clk.cnt", 0}}, 0},
        {"p_cntr8", {{"p.c8clk.cnt", 0}, {"clk8.src", 16}}, 0},
        {"p_cntr9", {{"p.c9clk.cnt", 0}, {"clk9.src", 16}}, 0},
        {"p_emacctl", {{"emac0sel", 26}, {"emac1sel", 27}, {"emac2sel", 28}}, 0},
        {"p_gpiodiv", {{"p.gpiodbclk", 0}}, 0},
        {"p_pllglob", {{"p.vco1.denom", 8}, {"p.vco0.psrc", 16}}, 0x10000000},
        {"p_fdbck", {{"p.vco1.numer", 24}}, 0},
        {"p_pllc0", {{"mpuclk.pericnt", 0}}, 0x08000000},
        {"p_pllc1", {{"nocclk.pericnt", 0}}, 0x01000000},
        {"hps_osc_hz", {{"hps_osc_hz", 0}}, 0},
        {"fpga_clk_hz", {{"fpga_clk_hz", 0}}, 0},
    };
    write_register_rows(rows, pll);
}
