// Bit settings of the assignments file: forced, read and compared
// configuration bits, the option register and the JTAG user code, applied to
// the bit field of a programming file, and the debug texts that list them.
#include <algorithm>
#include <cstdio>
#include <filesystem>

#include <xercesc/dom/DOM.hpp>

#include "asm_msg.h"
#include "asm_options.h"
#include "asm_options_internal.h"
#include "chipstate/chipstate.h"
#include "instancetree/instancetree.h"
#include "pathkit/pathkit.h"
#include "runtimeinfo/runtimeinfo.h"

using asm_options_detail::fail;

namespace
{

// OVERRIDE elements add to the run's forced bits, which are handed on at the end. READ and COMPARE
// elements change nothing in the device image; their results go only to debug files.
enum class MODE
{
    OVERRIDE,
    READ,
    COMPARE,
};


std::string word_text(uint32_t word)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", word);
    return text;
}

// The areas of the bit field, with their sizes: the file decides the address
// words, so every bit is checked against its area before it is touched.
struct AREAS
{
    // A missing area gets a size of 0, and its size is not asked for. For CRAM this alone makes
    // locate refuse every position, while the tagged areas are also tested for a null base to give
    // a clearer message.
    explicit AREAS(const ASM_BITFIELD &bitfield)
    {
        base[PGMIO_BITFIELD::CRAM] = bitfield.get_base_address();
        base[PGMIO_BITFIELD::CFF] = bitfield.get_cff_base_address();
        base[PGMIO_BITFIELD::UNVM] = bitfield.get_unvm_base_address();
        base[PGMIO_BITFIELD::OPTION_BITS] = bitfield.get_option_reg_base_address();
        for (int area = 0; area < PGMIO_BITFIELD::AREA_COUNT; ++area)
            bytes[area] = base[area] == nullptr ? 0 : bitfield.get_area_bytes(static_cast<PGMIO_BITFIELD::AREA>(area));
    }

    // The byte of the bit a word names, and the bit in it; null for a word
    // that names no bit. Internal errors for a missing area, a bit beyond its
    // area and a word of no area.
    const uint8_t *locate(uint32_t word, int &bit) const
    {
        // A word with the top bit clear is a CRAM bit number as it stands. For example, word 13 is
        // bit 5 of byte 1.
        PGMIO_BITFIELD::AREA area = PGMIO_BITFIELD::CRAM;
        uint32_t position = word;
        if ((word & 0x80000000u) != 0)
        {
            // Both top bits set mark a word that names no bit. This must be tested before the
            // table, whose rows look at the top bit and one other and would otherwise match some
            // of these words.
            if ((word & 0xC0000000u) == 0xC0000000u)
                return nullptr;
            struct TAGGED
            {
                uint32_t tag;
                uint32_t keep;
                PGMIO_BITFIELD::AREA area;
                const char *missing;
            };
            // The keep mask is the complement of the tag, so what remains is the bit number inside
            // the area. For example, 0x90000014 leaves 0x14, or 20, which is bit 4 of byte 2 in
            // the UNVM area.
            static const TAGGED k_tagged[] = {
                {0xA0000000u, 0x5FFFFFFFu, PGMIO_BITFIELD::CFF, "CFF bits don't exist for this device family"},
                {0x90000000u, 0x6FFFFFFFu, PGMIO_BITFIELD::UNVM, "UNVM bits don't exist for this device family"},
                {0x88000000u, 0x77FFFFFFu, PGMIO_BITFIELD::OPTION_BITS,
                 "Option Reg bits don't exist for this device family"},
            };
            const TAGGED *found = nullptr;
            for (const TAGGED &row : k_tagged)
            {
                // All tag bits must be present, not just some, because every row shares the top
                // bit. The first matching row wins, so the table's order decides for a word that
                // carries several tags.
                if ((word & row.tag) == row.tag)
                {
                    found = &row;
                    break;
                }
            }
            if (found == nullptr)
                fail("Unrecognized address", __LINE__);
            if (base[found->area] == nullptr)
                fail(found->missing, __LINE__);
            area = found->area;
            position = word & found->keep;
        }
        // The position counts bits and the size counts bytes. An area of 4 bytes takes positions 0
        // to 31; position 32 gives byte 4 and is refused.
        if (position / 8 >= bytes[area])
            fail("Bit settings address word " + word_text(word) + " lies outside its area of the bit field",
                 __LINE__);
        bit = static_cast<int>(position % 8);
        return base[area] + position / 8;
    }

    // Gives 0 for a word that names no bit. read_bit_settings also calls it without using the
    // result, just for the range check that locate makes.
    uint8_t current_bit(uint32_t word) const
    {
        int bit = 0;
        const uint8_t *byte = locate(word, bit);
        return byte == nullptr ? 0 : static_cast<uint8_t>((*byte >> bit) & 1u);
    }

    const uint8_t *base[PGMIO_BITFIELD::AREA_COUNT] = {};
    size_t bytes[PGMIO_BITFIELD::AREA_COUNT] = {};
};

// What one read_bit_settings call carries from element to element.
struct RUN
{
    // Copies the JTAG user code and the option register once, at the start of the run. The engine
    // is held by reference and must outlive this object.
    explicit RUN(const ASM_BIT_SETTINGS_ENGINE &e)
        : engine(e), areas(*e.m_bitfield), device_jtag_user_code(e.m_bitfield->get_jtag_user_code()),
          device_option_reg(e.m_bitfield->get_option_reg())
    {
    }

    const ASM_BIT_SETTINGS_ENGINE &engine;
    const AREAS areas;
    // Never replaced by compared values: later elements and the final write
    // see the device's own.
    const uint32_t device_jtag_user_code;
    const uint32_t device_option_reg;
    // The override elements' option-register bits: the image and the mask.
    uint32_t forced_option_image = 0;
    // A set bit marks an option-register bit that an override element has forced. The mask serves
    // to detect repeats, to list the forced bits in debug files and to decide whether the register
    // is written at all.
    uint32_t forced_option_mask = 0;
    uint32_t forced_jtag_user_code = 0;
    bool forced_jtag = false;
    // Collects the bits of all override elements in the order they are read, so the debug file of
    // a later override element also lists the bits of earlier ones.
    ASM_BIT_SETTING_LIST forced;
    ASM_TOKEN_MAP tokens;
    ASM_TOKEN_ARRAY_MAP token_arrays;
    ASM_ADDRESS_PACKAGE_MAP packages;
    ASM_DESCRIPTION_MAP descriptions;
};

// What one bit_settings element has of its own.
struct ELEMENT_STATE
{
    MODE mode = MODE::OVERRIDE;
    // Read and compare elements: their own option-register image, so that
    // their expected bits never reach the register written at the end.
    uint32_t option_image = 0;
    uint32_t read_mask = 0;
    ASM_BIT_SETTING_LIST read_list;
    bool report_jtag = false;
    ASM_TOKEN_MAP tokens;
    ASM_TOKEN_ARRAY_MAP token_arrays;
    ASM_ADDRESS_PACKAGE_MAP packages;
    ASM_DESCRIPTION_MAP descriptions;
};

void read_token_files(const XERCES_CPP_NAMESPACE::DOMElement *parent, ASM_TOKEN_MAP &tokens,
                      ASM_TOKEN_ARRAY_MAP &token_arrays)
{
    for (const auto *token_file : asm_options_detail::children(parent, "token_file"))
        ASM_OPTIONS::read_token_file(FIO_PATH(ASM_OPTIONS::get_attribute("filename", token_file)).fullpath(), tokens,
                                     token_arrays);
}

// The requirement lets only the three known actions through, so the final choice of READ cannot
// hide a misspelt one.
MODE mode_of(const std::string &action)
{
    const bool write_mode = action == "override";
    const bool compare_mode = action == "compare";
    const bool read_mode = action == "read";
    asm_options_detail::require(write_mode || compare_mode || read_mode, "write_mode || compare_mode || read_mode", __LINE__);
    return write_mode ? MODE::OVERRIDE : compare_mode ? MODE::COMPARE : MODE::READ;
}

void read_option_register(RUN &run, ELEMENT_STATE &state, const XERCES_CPP_NAMESPACE::DOMElement *element)
{
    const int index = gen_atoi(ASM_OPTIONS::get_attribute("index", element));
    const int temp = gen_atoi(ASM_OPTIONS::get_attribute("value", element));
    asm_options_detail::require((temp == 0) || (temp == 1), "(temp == 0) || (temp == 1)", __LINE__);
    // The index wraps at 32, so 5 and 37 both mean bit 5, and forcing both counts as a repeat.
    const uint32_t bit = 1u << (static_cast<uint32_t>(index) % 32);
    // Read and compare elements work on their own image and mask. Repeating an index is allowed
    // here, and the last value wins.
    if (state.mode != MODE::OVERRIDE)
    {
        state.option_image = temp != 0 ? (state.option_image | bit) : (state.option_image & ~bit);
        state.read_mask |= bit;
        return;
    }
    run.forced_option_image = temp != 0 ? (run.forced_option_image | bit) : (run.forced_option_image & ~bit);
    // The mask belongs to the run, so a repeat is caught across elements as well as within one,
    // even when both entries give the same value.
    if ((run.forced_option_mask & bit) != 0)
        fail("Found repeated forced bit settings for option register index " + gen_itoa(index) + asm_options_detail::k_in_file,
             __LINE__);
    run.forced_option_mask |= bit;
}

void read_jtag_user_code(RUN &run, ELEMENT_STATE &state, const XERCES_CPP_NAMESPACE::DOMElement *element)
{
    // Outside override mode the element only asks for the code to be reported; its value attribute
    // is not read.
    if (state.mode != MODE::OVERRIDE)
    {
        state.report_jtag = true;
        return;
    }
    if (run.forced_jtag)
        fail("Found repeated JTAG user code settings", __LINE__);
    run.forced_jtag = true;
    run.forced_jtag_user_code = ASM_OPTIONS::parse_hex_value(ASM_OPTIONS::get_attribute("value", element));
}

// Whether a debug file name from the assignments file stays below the
// current (project) folder: relative, and not climbing out with "..", taken
// as the system takes it (a ".." after a link climbs from where it leads).
bool stays_below_the_folder(const std::string &filename)
{
    const std::filesystem::path path(filename);
    // has_root_path also catches a name with a drive but no directory on Windows, which
    // is_absolute would let pass.
    if (filename.empty() || path.has_root_path())
        return false;
    // The test runs on the simplified path, where a climb that remains shows as a ".." component.
    // "." is refused too, as it names the folder itself and not a file in it.
    const std::filesystem::path normal = fio_simplified_path(path);
    return !normal.empty() && normal != "." &&
           std::find(normal.begin(), normal.end(), std::filesystem::path("..")) == normal.end();
}

// "[project]" at the start of a debug file name stands for the chip's name.
// The name comes from the assignments file: it may name a file below the
// project folder, nothing outside it.
std::string debug_file_name(const RUN &run, const std::string &filename)
{
    static const std::string k_project = "[project]";
    std::string name = filename;
    // Only a leading "[project]" is replaced. For a chip named "top", "[project]_bits.txt" becomes
    // "top_bits.txt". The chip entry is needed only in this case, so other names work without one.
    if (filename.compare(0, k_project.size(), k_project) == 0)
    {
        const HDB_CHIP *hdb_chip =
            run.engine.m_chip_db_entry == nullptr ? nullptr : run.engine.m_chip_db_entry->get_chip();
        asm_options_detail::require(hdb_chip != nullptr, "hdb_chip != NULL", __LINE__);
        const std::string &chip = hdb_chip->get_name();
        // The name comes from the project: it must stay a file name in the folder.
        if (!fio_is_plain_file_name(chip))
            fail("Chip name \"" + chip + "\" cannot name a bit settings debug file", __LINE__);
        name = chip + filename.substr(k_project.size());
    }
    // Tested after the replacement, so that the name checked is the one that will be opened.
    if (!stays_below_the_folder(name))
        fail("Bit settings debug file name \"" + name + "\" names a file outside the project folder", __LINE__);
    return name;
}

void write_debug_files(const RUN &run, const ELEMENT_STATE &state, const XERCES_CPP_NAMESPACE::DOMElement *element)
{
    uint32_t compared_option_reg = 0;
    uint32_t compared_jtag_user_code = 0;
    if (state.mode == MODE::COMPARE)
    {
        // The exclusive or leaves a 1 where the device differs from the expected image. With
        // device 0110 and expected 0100 the result is 0010. Bits that the element did not list are
        // kept out by the read mask when the text is written.
        compared_option_reg = run.device_option_reg ^ state.option_image;
        compared_jtag_user_code = run.device_jtag_user_code ^ run.forced_jtag_user_code;
    }
    for (const auto *debug_mode : asm_options_detail::children(element, "debug_mode"))
    {
        const std::string value = ASM_OPTIONS::get_attribute("value", debug_mode);
        // A debug_mode element with any other value writes no file, although it still satisfies
        // the check in read_element that one is present.
        if (value != "true" && value != "1")
            continue;
        const FIO_PATH path(debug_file_name(run, ASM_OPTIONS::get_attribute("filename", debug_mode)));
        const bool cram_2d = ASM_OPTIONS::get_attribute("cram_style", debug_mode) == "2-d";
        switch (state.mode)
        {
        case MODE::OVERRIDE:
            ASM_OPTIONS::write_debug_output(run.engine, run.forced, state.descriptions, path, cram_2d,
                                            run.forced_option_image, run.forced_option_mask,
                                            run.forced_jtag_user_code, run.forced_jtag);
            break;
        case MODE::READ:
            ASM_OPTIONS::write_debug_output(run.engine, state.read_list, state.descriptions, path, cram_2d,
                                            run.device_option_reg, state.read_mask, run.device_jtag_user_code,
                                            state.report_jtag);
            break;
        case MODE::COMPARE:
            ASM_OPTIONS::write_debug_output(run.engine, state.read_list, state.descriptions, path, cram_2d,
                                            compared_option_reg, state.read_mask, compared_jtag_user_code,
                                            state.report_jtag);
            break;
        }
    }
}

// Reads one bit_settings element in a fixed order: tokens, address packages that use them, the bit
// sections, then the debug files. Override results go into the run, the others stay in the local
// state.
void read_element(RUN &run, const XERCES_CPP_NAMESPACE::DOMElement *element)
{
    ELEMENT_STATE state;
    state.mode = mode_of(ASM_OPTIONS::get_attribute("action", element));
    const ASM_OPTIONS::DOMElementList debug_modes = asm_options_detail::children(element, "debug_mode");
    if (state.mode != MODE::OVERRIDE && debug_modes.empty())
        fail("Assembler \"bit_settings\" action modes \"read\" or \"compare\" require that a \"debug_mode\" element "
             "is specified",
             __LINE__);
    // The element works on its own copies of the run's tables, so the tokens and packages it adds
    // are visible to its own sections but not to later elements.
    ASM_OPTIONS::clone_token_tables(state.tokens, run.tokens, state.token_arrays, run.token_arrays);
    read_token_files(element, state.tokens, state.token_arrays);
    ASM_OPTIONS::copy_address_packages(state.packages, run.packages, state.descriptions, run.descriptions);
    ASM_OPTIONS::read_address_packages(run.engine, state.descriptions, asm_options_detail::children(element, "address_package"),
                                       state.tokens, state.token_arrays, state.packages);

    // This reference is what separates the modes for the sections below: the same reading code
    // fills either the run's forced list or the element's private one.
    ASM_BIT_SETTING_LIST &target = state.mode == MODE::OVERRIDE ? run.forced : state.read_list;
    struct SECTION
    {
        const char *tag;
        uint32_t type_tag;
    };
    const auto read_sections = [&](const SECTION &section) {
        for (const auto *child : asm_options_detail::children(element, section.tag))
            ASM_OPTIONS::read_section(run.engine, target, state.descriptions, child, section.type_tag, state.tokens,
                                      state.token_arrays, state.packages);
    };
    // Children are taken by kind, not in document order, so the target list holds cram entries
    // first, then cff, expanded option register and archgroup entries.
    read_sections({"cram", ASM_TAG_CRAM});
    read_sections({"cff", ASM_TAG_CFF});
    for (const auto *child : asm_options_detail::children(element, "option_register"))
        read_option_register(run, state, child);
    read_sections({"expanded_option_register", ASM_TAG_OPTION_BITS});
    for (const auto *child : asm_options_detail::children(element, "jtag_user_code"))
        read_jtag_user_code(run, state, child);
    for (const auto *child : asm_options_detail::children(element, "archgroups"))
        ASM_OPTIONS::read_archgroups(run.engine, child, target, state.descriptions);

    // Until here the list holds the values given in the file. Reading replaces them with the
    // device's bits; comparing turns them into a difference, so expected 1 against a device 0
    // gives 1 and equal bits give 0.
    if (state.mode != MODE::OVERRIDE)
    {
        for (ASM_BIT_SETTING_ENTRY &entry : state.read_list)
        {
            const uint8_t bit = run.areas.current_bit(static_cast<uint32_t>(entry.setting.address));
            entry.setting.value = state.mode == MODE::READ ? bit : static_cast<uint8_t>(bit ^ entry.setting.value);
        }
    }
    // Has to follow the loop above, because the files list the values it stores. Forced bits have
    // not been handed on yet, so read and compare elements do not see those of earlier override
    // elements.
    write_debug_files(run, state, element);
}
} // namespace

// The engine is made on the first call and kept. While it exists, later calls use the pointers it
// was built with and not their own arguments, so those objects must stay alive. Before
// initialization the call leaves the settings untouched.
void ASM_OPTIONS::apply_bit_settings(std::vector<DB_BIT_SETTING> &settings, ASM_BITFIELD *bitfield, DEV_DEVICE *device,
                                     ASMDB_DIE *die, ASMDB_DIRT *dirt, CDB_CHIP_DB_ENTRY *chip)
{
    if (!m_initialized)
        return;
    if (!m_bit_setting_engine)
        m_bit_setting_engine = std::make_unique<ASM_BIT_SETTINGS_ENGINE>(bitfield, device, die, dirt, chip);
    read_bit_settings(*m_bit_setting_engine, settings, m_dom_element);
}

// Runs all elements first and passes their combined result on at the end. A failure in any element
// or in the range check therefore leaves the settings list, option register and user code
// unchanged, though debug files of earlier elements may already be written.
void ASM_OPTIONS::read_bit_settings(const ASM_BIT_SETTINGS_ENGINE &engine, std::vector<DB_BIT_SETTING> &settings,
                                    const DOMElement *main_element)
{
    asm_options_detail::require(main_element != nullptr, "main_element != NULL", __LINE__);
    RUN run(engine);
    read_token_files(main_element, run.tokens, run.token_arrays);
    read_address_packages(engine, run.descriptions, asm_options_detail::children(main_element, "address_package"), run.tokens,
                          run.token_arrays, run.packages);
    for (const DOMElement *element : asm_options_detail::children(main_element, "bit_settings"))
        read_element(run, element);

    // Every forced bit must lie inside its area before any is handed on.
    for (const ASM_BIT_SETTING_ENTRY &entry : run.forced)
        run.areas.current_bit(static_cast<uint32_t>(entry.setting.address));
    // A separate loop from the check above, so that one bad address keeps the whole list from
    // being appended rather than only the entries after it.
    for (const ASM_BIT_SETTING_ENTRY &entry : run.forced)
        settings.push_back(entry.setting);
    // Forced bits replace the device's own and the rest stay. With device 0xF0, mask 0x11 and
    // image 0x01 the result is 0xE1. The image never has a bit outside the mask, so a plain OR is
    // enough.
    if (run.forced_option_mask != 0)
        engine.m_bitfield->set_option_reg((~run.forced_option_mask & run.device_option_reg) | run.forced_option_image);
    // The flag decides, not the value, so a user code of 0 can be forced as well.
    if (run.forced_jtag)
        engine.m_bitfield->set_jtag_user_code(run.forced_jtag_user_code);
}

// Builds the whole text in memory, section by section, and only then opens the file. The caller
// decides what the values mean: forced bits, device bits or differences.
void ASM_OPTIONS::write_debug_output(const ASM_BIT_SETTINGS_ENGINE &engine, const ASM_BIT_SETTING_LIST &entries,
                                     const ASM_DESCRIPTION_MAP &descriptions, const FIO_PATH &path, bool cram_2d,
                                     uint32_t option_reg_value, uint32_t option_reg_mask, uint32_t jtag_user_code,
                                     bool jtag_present)
{
    FIO_PATH full = path;
    if (!full.has_directory())
        full.directory(FIO_FILE_SYSTEM::get_current_directory().fullpath());
    const std::string name = full.fullpath();

    struct SECTION
    {
        const char *header;
        // Tag bits the word must carry (0: a CRAM word) and the offset mask.
        uint32_t tag;
        uint32_t keep;
    };
    static const SECTION k_sections[] = {
        {"$CRAM", 0, 0xFFFFFFFFu},
        {"$CFF", 0xA0000000u, 0x5FFFFFFFu},
        {"$UNVM", 0x90000000u, 0x6FFFFFFFu},
        {"$OPTION_REG", 0x88000000u, 0x77FFFFFFu},
    };
    const int64_t columns = engine.m_num_cram_columns;
    std::string text;
    for (const SECTION &section : k_sections)
    {
        std::string lines;
        for (const ASM_BIT_SETTING_ENTRY &entry : entries)
        {
            const uint32_t word = static_cast<uint32_t>(entry.setting.address);
            // CRAM words are known by their clear top bit, since their tag of 0 would match
            // anything. Words with both top bits set name no bit and appear in no section.
            const bool listed = section.tag == 0 ? (word & 0x80000000u) == 0
                                                 : (word & section.tag) == section.tag &&
                                                       (word & 0xC0000000u) != 0xC0000000u;
            if (!listed)
                continue;
            const uint32_t offset = word & section.keep;
            // The two-dimensional style splits the bit number by the column count, which must not
            // be zero here. With 1000 columns, offset 2500 is written as "2 500", the quotient
            // first.
            if (section.tag == 0 && cram_2d)
                lines += gen_itoa(offset / columns) + " " + gen_itoa(offset % columns);
            else
                lines += gen_itoa(offset);
            lines += entry.setting.value != 0 ? " : 1" : " : 0";
            // An entry without a description is still listed, just without the third field.
            const auto desc = descriptions.find(entry.serial_id);
            if (desc != descriptions.end())
                lines += " : " + desc->second;
            lines += '\n';
        }
        // The header is added only once the section has lines, so empty sections leave no trace in
        // the file.
        if (!lines.empty())
            text += std::string(section.header) + "\n" + lines + "\n";
    }
    if (option_reg_mask != 0)
    {
        text += "\n$OPTION_REGISTER\n";
        for (int bit = 0; bit < 32; ++bit)
        {
            if (((option_reg_mask >> bit) & 1u) != 0)
                text += gen_itoa(bit) + (((option_reg_value >> bit) & 1u) != 0 ? " : 1\n" : " : 0\n");
        }
    }
    // Widening to long long first keeps a code with its top bit set from turning negative.
    if (jtag_present)
        text += "\n$JTAG_USER_CODE : " + gen_itoa(static_cast<long long>(jtag_user_code), 2) + "\n";

    // The text replaces the file in one step: one that did not reach the
    // disk whole leaves the old file as it was.
    FIO_REPLACING_FILE out;
    if (!out.open(name))
        fail("Cannot open file " + name + " for bit settings debug output", __LINE__);
    // The commit is tried only after a complete write, and the success message below is reached
    // only when both have worked.
    if (!out.write(text) || !out.commit())
        fail("Cannot write file " + name + " for bit settings debug output", __LINE__);
    asm_debug_print(2, "Successfully generated debug output file %s", name.c_str());
}
