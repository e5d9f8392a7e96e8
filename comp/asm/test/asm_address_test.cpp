// Address notations of the bit settings: each case is a small assignments
// file (and tokens file) whose sections become bit-setting entries, or the
// exact refusal.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "asm_options.h"
#include "asm_options_fixture.h"
#include "bitgroups/bitgroups.h"
#include "kvtest.h"
#include "partcatalog/dev_device.h"

namespace
{
// A device of 100 CRAM columns with its die and an empty bit field.
struct ENGINE_FIXTURE
{
    // The engine takes the addresses of bitfield and die and the raw device pointer, so it is
    // declared last: the three objects it refers to are built before it and destroyed after it.
    ENGINE_FIXTURE()
        : device(DEV_DEVICE::create(DEV_PART_SRN110F1517C2)), die(DEV_PART_SRN110F1517C2),
          bitfield(std::make_unique<PGMIO_BITFIELD>(64, 8, 8, 8)),
          engine(&bitfield, device.get(), &die, die.get_dirt(), nullptr)
    {
    }
    std::unique_ptr<DEV_DEVICE> device;
    ASMDB_DIE die;
    ASM_BITFIELD bitfield;
    ASM_BIT_SETTINGS_ENGINE engine;
};

// An address outside the CRAM carries its space in the top bits, which makes the int32_t negative;
// such a word prints as eight hexadecimal digits and a CRAM word as decimal. Address 112 in cff
// thus prints 0xA0000070, while CRAM word 305 prints 305. The cast gives both formats the unsigned
// value they need, and the longest text has ten characters, so it fits the buffer.
std::string word_text(int32_t word)
{
    char text[16];
    std::snprintf(text, sizeof text, word < 0 ? "0x%08X" : "%u", static_cast<uint32_t>(word));
    return text;
}

struct SECTION_TAG
{
    // Element name looked for below a bit_settings element.
    const char *name;
    // Address space passed to read_section for sections of this name.
    uint32_t tag;
};
// The order here fixes the order of the entries: run reads the cram sections of a bit_settings
// element first, then its cff ones, then the option register's, wherever they stand in the
// document.
constexpr SECTION_TAG k_sections[] = {
    {"cram", ASM_TAG_CRAM}, {"cff", ASM_TAG_CFF}, {"expanded_option_register", ASM_TAG_OPTION_BITS}};

// Reads the body of an asm_assignments element as the bit settings do:
// top-level tokens and packages, then per bit_settings element its copies,
// its own packages and its sections. Answers "word=value ..." or the
// internal error's text.
std::string run(const std::string &body, const std::string &tokens_text, ASM_DESCRIPTION_MAP *descriptions_out = nullptr)
{
    asm_test::ASSIGNMENTS_DIR dir;
    dir.write("t.tok", tokens_text);
    // The body lands directly below asm_assignments, so a case can put address packages beside its
    // bit_settings elements (shared by them) as well as inside one.
    dir.write("t.asm", "<assembler_assignments><asm_assignments><token_file filename='t.tok'/>" + body +
                           "</asm_assignments></assembler_assignments>");
    ENGINE_FIXTURE f;
    ASM_OPTIONS options;
    options.load("t.asm", "", "", "");
    // The load comes before the try block, so its failure has its own answer. No case expects this
    // text, so a broken document cannot pass for an expected refusal.
    if (!options.is_initialized())
        return "not loaded";
    // Has to be in place before the reading starts: a refusal then reaches the catch below as an
    // exception, and its text can be compared.
    MSG_INTERNAL_ERROR_TRAP trap;
    try
    {
        ASM_TOKEN_MAP tokens;
        ASM_TOKEN_ARRAY_MAP arrays;
        // Tokens and arrays are read once and then used by the top-level packages, the packages of
        // each bit_settings element and the sections alike.
        ASM_OPTIONS::read_token_file(dir.file("t.tok"), tokens, arrays);
        ASM_OPTIONS::DOMElementList top_packages;
        ASM_OPTIONS::get_child_elements(top_packages, options.get_dom_element(), "address_package");
        ASM_ADDRESS_PACKAGE_MAP global_packages;
        ASM_DESCRIPTION_MAP global_descriptions;
        // Read before any bit_settings element, since each of them starts from a copy of these
        // packages and of their descriptions.
        ASM_OPTIONS::read_address_packages(f.engine, global_descriptions, top_packages, tokens, arrays,
                                           global_packages);
        ASM_BIT_SETTING_LIST entries;
        ASM_DESCRIPTION_MAP descriptions;
        ASM_OPTIONS::DOMElementList bit_settings;
        ASM_OPTIONS::get_child_elements(bit_settings, options.get_dom_element(), "bit_settings");
        for (const auto *element : bit_settings)
        {
            // A new map per bit_settings element, so two elements may each define a package "P"
            // and resolve their references to their own one.
            ASM_ADDRESS_PACKAGE_MAP packages;
            // The copy comes before the element's own packages are read. A name already used at
            // the top is then in the map, and defining it again is refused as not unique.
            ASM_OPTIONS::copy_address_packages(packages, global_packages, descriptions, global_descriptions);
            ASM_OPTIONS::DOMElementList own;
            ASM_OPTIONS::get_child_elements(own, element, "address_package");
            ASM_OPTIONS::read_address_packages(f.engine, descriptions, own, tokens, arrays, packages);
            // Sections come last because their address references are looked up in the packages
            // gathered above.
            for (const SECTION_TAG &kind : k_sections)
            {
                ASM_OPTIONS::DOMElementList sections;
                ASM_OPTIONS::get_child_elements(sections, element, kind.name);
                for (const auto *section : sections)
                    ASM_OPTIONS::read_section(f.engine, entries, descriptions, section, kind.tag, tokens, arrays,
                                              packages);
            }
        }
        // Reached only when nothing was refused; after a refusal the caller's map keeps its old
        // content.
        if (descriptions_out)
            *descriptions_out = descriptions;
        std::string out;
        // One blank between pairs and none in front, in the order in which the entries were added.
        // No entries give an empty string, which is what a case with an empty expected text
        // checks.
        for (const ASM_BIT_SETTING_ENTRY &e : entries)
            out += (out.empty() ? "" : " ") + word_text(e.setting.address) + "=" + std::to_string(e.setting.value);
        return out;
    }
    catch (const MSG_INTERNAL_ERROR_EXCEPTION &e)
    {
        // The refusal's own text is the answer, so a case compares the complete message and not
        // just that something failed.
        return e.expression;
    }
}

// Wraps the addresses in the smallest element run reads; cff below does the same for the other
// space, so both kinds of section can be tested with the same inner text.
std::string cram(const std::string &inner) { return "<bit_settings action='override'><cram>" + inner + "</cram></bit_settings>"; }
std::string cff(const std::string &inner) { return "<bit_settings action='override'><cff>" + inner + "</cff></bit_settings>"; }
const std::string k_in_file = " in the Assembler assignments file";
} // namespace

// Flat CRAM addresses are row * 100 + column on this 100-column device, and columns run fastest:
// rows 1:2, columns 0:1 with value 9 (binary 1001) give 100=1 101=0 200=0 201=1. A 2-d base is
// added first, so base (3,5) with rows 0:1 gives 305 and 405. Row 21474837 would be word
// 2147483700, above the largest int32_t 2147483647, and is refused.
TEST(AsmAddresses, NotationsBecomeEntriesOrExactRefusals)
{
    // A 1-d base is added to the address before the space is applied: base 100 and address 12 make
    // 112, or 0x70, so cff gives 0xA0000070 and a unvm package 0x90000070. A package brings its
    // own space with it, which is why a cff package on a 2-d base in a cram section still gives
    // 0xA0000001.
    struct CASE
    {
        const char *label;
        // Content of the asm_assignments element, either sections alone or packages and sections
        // together.
        std::string body;
        // Text of the token file; empty for cases that use no token.
        std::string tokens;
        // Holds either the entries or the refusal's text. The two are compared in the same way, so
        // a case that should be refused fails when it yields entries.
        std::string expected;
    };
    // The first member of an array takes bit 0: value 1 for ARR gives 10=1 11=0 12=0. One
    // hexadecimal digit covers four members, so it is enough for the three of ARR but not for the
    // five of FIVE, which is refused.
    const std::string array_tokens = "A0 10\nA1 11\nA2 12\n$ARR A0 A1 A2\n";
    // The first digit of nine is bit 32: the last address of 0:32.
    std::string nine_digit;
    // Value 100000000 has nine digits, or 36 bits, and only bit 32 set, so the 33 addresses of W
    // read 0 up to 31 and then 32=1. A token value may have up to 16 digits (64 bits), while a
    // plain address value stops at eight.
    for (int a = 0; a <= 32; ++a)
        nine_digit += (a ? " " : "") + std::to_string(a) + (a == 32 ? "=1" : "=0");
    // Bit 0 goes to the lowest address whichever way the range is written: 5:2 and 2:5 with value
    // 5 (binary 0101) both give 2=1 3=0 4=1 5=0. The number of digits decides whether a value is
    // wide enough, leading zeros included: 00F brings 12 bits for the ten addresses 0:9, while FF
    // brings 8 for the nine addresses 0:8 and is refused.
    const CASE cases[] = {
        {"range either way", cram("<address_1d addr='5:2' value='5'/><address_1d addr='2:5' value='5'/>"), "",
         "2=1 3=0 4=1 5=0 2=1 3=0 4=1 5=0"},
        {"one address", cram("<address_1d addr='7' value='1'/>"), "", "7=1"},
        {"value A", cram("<address_1d addr='0:3' value='A'/>"), "", "0=0 1=1 2=0 3=1"},
        {"leading zeros count", cram("<address_1d addr='0:9' value='00F'/>"), "",
         "0=1 1=1 2=1 3=1 4=0 5=0 6=0 7=0 8=0 9=0"},
        {"lower-case digits", cram("<address_1d addr='0:3' value='c'/>"), "", "0=0 1=0 2=1 3=1"},
        {"too few digits", cram("<address_1d addr='0:8' value='FF'/>"), "",
         "Missing bit settings \"FF\" for address range 0:8" + k_in_file},
        {"negative address names no bit", cram("<address_1d addr='-1' value='1'/>"), "", ""},
        {"not hexadecimal", cram("<address_1d addr='0' value='g1'/>"), "",
         "Address value \"g1\" is not a valid HEXADECIMAL number" + k_in_file},
        {"nine digits", cram("<address_1d addr='0' value='123456789'/>"), "",
         "Address value \"123456789\" is not a valid HEXADECIMAL number (size limited to 32 bits)" + k_in_file},
        {"cff address", cff("<address_1d addr='12' value='1'/>"), "", "0xA000000C=1"},
        {"cff base address", cff("<base_address_1d addr='100'><address_1d addr='12' value='1'/></base_address_1d>"),
         "", "0xA0000070=1"},
        {"2-d rows and columns", cram("<address_2d row='1:2' column='0:1' value='9'/>"), "",
         "100=1 101=0 200=0 201=1"},
        {"2-d has no effect in cff", cff("<address_2d row='1' column='0' value='1'/>"
                                         "<base_address_2d row='1' column='0'><address_2d row='0' column='0' value='1'/></base_address_2d>"),
         "", ""},
        {"2-d base", cram("<base_address_2d row='3' column='5'><address_2d row='0:1' column='0' value='2'/></base_address_2d>"),
         "", "305=0 405=1"},
        {"1-d token", cram("<token_1d name='T' value='6'/>"), "T 20:22\n", "20=0 21=1 22=1"},
        {"1-d token on a base", cff("<base_address_1d addr='100'><token_1d name='T' value='1'/></base_address_1d>"),
         "T 2\n", "0xA0000066=1"},
        {"nine-digit token value", cram("<token_1d name='W' value='100000000'/>"), "W 0:32\n", nine_digit},
        {"17 digits", cram("<token_1d name='W' value='10000000000000000'/>"), "W 1\n",
         "Token value is too large.  Token values may not exceed 64 bits."},
        {"array token", cram("<token_1d name='ARR' value='5'/>"), array_tokens, "10=1 11=0 12=1"},
        {"array wider than its value", cram("<token_1d name='ARR' value='1'/>"),
         array_tokens + "A3 13\nA4 14\n$FIVE A0 A1 A2 A3 A4\n" , "10=1 11=0 12=0"},
        {"array more members than bits", cram("<token_1d name='FIVE' value='1'/>"),
         array_tokens + "A3 13\nA4 14\n$FIVE A0 A1 A2 A3 A4\n",
         "Missing bit settings \"1\" for array token \"FIVE\"" + k_in_file},
        {"unknown token", cram("<token_1d name='NONE' value='1'/>"), "", "Token \"NONE\" was not found in the token file(s)"},
        {"2-d token as 1-d", cram("<token_1d name='B' value='1'/>"), "B 1 2\n", "Token \"B\" is not a 1-d address"},
        {"1-d token as 2-d", cram("<token_2d name='T' value='1'/>"), "T 1\n", "Token \"T\" is not a 2-d address"},
        {"2-d token", cram("<token_2d name='B' value='7'/>"), "B 2 3:4\n", "203=1 204=1"},
        {"2-d token range check", cram("<token_2d name='B' value='1'/>"), "B 2:3 3:5\n",
         "Missing bit settings \"1\" for address range R2:3 C3:5" + k_in_file},
        {"2-d array", cram("<token_2d name='P' value='2'/>"), "X 1 1\nY 1 2\n$P X Y\n", "101=0 102=1"},
        {"package reference", cram("<address_package name='P' bit_type='cram'><address_1d addr='1:2' value='3'/></address_package>"
                                   "<base_address_1d addr='10'><address_reference name='P'/></base_address_1d>"),
         "", "11=1 12=1"},
        {"unknown package", cram("<base_address_1d addr='10'><address_reference name='Q'/></base_address_1d>"), "",
         "Address package name \"Q\" was not found" + k_in_file},
        {"cram package in a cff section",
         "<address_package name='P' bit_type='cram'><address_1d addr='1' value='1'/></address_package>" +
             cff("<base_address_1d addr='0'><address_reference name='P'/></base_address_1d>"),
         "", "Address reference name \"P\" refers to illegal address space in CFF bit settings section" + k_in_file},
        {"unvm package in a cff section",
         "<address_package name='P' bit_type='unvm'><address_1d addr='12' value='1'/></address_package>" +
             cff("<base_address_1d addr='100'><address_reference name='P'/></base_address_1d>"),
         "", "0x90000070=1"},
        {"any package on a 2-d base",
         "<address_package name='P' bit_type='cff'><address_1d addr='1' value='1'/></address_package>" +
             cram("<base_address_2d row='0' column='0'><address_reference name='P'/></base_address_2d>"),
         "", "0xA0000001=1"},
        {"unvm package with 2-d addresses",
         "<address_package name='P' bit_type='unvm'><address_2d row='1' column='1' value='1'/></address_package>", "",
         "Address package name \"P\" contains \"cff\" attribute but also contains 2-d style addresses" + k_in_file},
        {"unsupported bit type", "<address_package name='P' bit_type='CRAM'/>", "",
         "Address package name \"P\" contains unsupported bit_type \"CRAM\"."},
        {"name reused below the top",
         "<address_package name='P' bit_type='cram'/><bit_settings action='override'>"
         "<address_package name='P' bit_type='cram'/></bit_settings>",
         "", "Address package name \"P\" is not unique" + k_in_file},
        {"same name in two bit_settings",
         "<bit_settings action='override'><address_package name='P' bit_type='cram'><address_1d addr='1' value='1'/>"
         "</address_package><cram><base_address_1d addr='0'><address_reference name='P'/></base_address_1d></cram>"
         "</bit_settings><bit_settings action='override'><address_package name='P' bit_type='cram'>"
         "<address_1d addr='2' value='1'/></address_package><cram><base_address_1d addr='0'>"
         "<address_reference name='P'/></base_address_1d></cram></bit_settings>",
         "", "1=1 2=1"},
        {"section package", cram("<address_package name='S' bit_type='cram'><address_1d addr='3' value='1'/></address_package>"
                                 "<base_address_1d addr='1'><address_reference name='S'/></base_address_1d>"),
         "", "4=1"},
        // Ranges that do not fit 32 bits are refused, never wrapped.
        {"huge 1-d range", cram("<address_1d addr='0:2147483647' value='1'/>"), "",
         "Missing bit settings \"1\" for address range 0:2147483647" + k_in_file},
        {"huge base", cram("<base_address_1d addr='2147483647'><address_1d addr='0:2147483647' value='F'/></base_address_1d>"),
         "", "Missing bit settings \"F\" for address range 2147483647:4294967294" + k_in_file},
        {"negative row", cram("<address_2d row='-1:0' column='0' value='F'/>"), "",
         "Missing bit settings \"F\" for address range R-1:0 C0:0" + k_in_file},
        {"negative column", cram("<address_2d row='0' column='-5' value='1'/>"), "",
         "Missing bit settings \"1\" for address range R0:0 C-5:-5" + k_in_file},
        {"huge 2-d range", cram("<address_2d row='0:65536' column='0:65536' value='FFFFFFFF'/>"), "",
         "Missing bit settings \"FFFFFFFF\" for address range R0:65536 C0:65536" + k_in_file},
        {"2-d word beyond the CRAM", cram("<address_2d row='21474837' column='0' value='1'/>"), "",
         "Address of row 21474837 column 0 lies outside the CRAM" + k_in_file},
        {"huge token range", cram("<token_1d name='BIG' value='F'/>"), "BIG 0:100\n",
         "Missing bit settings \"F\" for address range 0:100" + k_in_file},
    };
    for (const CASE &c : cases)
    {
        // Many cases share one form of message, so the label is what tells a failure's case.
        SCOPED_TRACE(c.label);
        // Each call builds its own device, options and maps, so no package or token of one case is
        // visible to the next.
        EXPECT_EQ(run(c.body, c.tokens), c.expected);
    }
}

// Serial ids come from a counter that runs on across tests, so the expected ids are counted from
// its value before the run. The package's entry takes first, addresses 4 and 5 take first + 1 and
// first + 2, and address 6 takes first + 3. The reference on base 10 yields address 11 with the
// package entry's id, so it uses up no new one.
TEST(AsmAddresses, DescriptionsFollowTheirEntriesAndReferencesKeepIds)
{
    ASM_DESCRIPTION_MAP descriptions;
    // Has to be read before run, which draws the ids.
    const uint32_t first = ASM_BIT_SETTING_ENTRY::peek_next_serial_id();
    EXPECT_EQ(run(cram("<address_package name='P' bit_type='cram'><address_1d addr='1' value='1' desc='pkg'/></address_package>"
                       "<address_1d addr='4:5' value='0' desc='pair'/><address_1d addr='6' value='1'/>"
                       "<base_address_1d addr='10'><address_reference name='P'/></base_address_1d>"),
                  "", &descriptions),
              "4=0 5=0 6=1 11=1");
    // The package's entry took the first id; the reference copies it.
    EXPECT_EQ(descriptions, (ASM_DESCRIPTION_MAP{{first, "pkg"}, {first + 1, "pair"}, {first + 2, "pair"}}));
    // Four ids for four entries on the list plus one inside the package: this holds only because
    // the referenced entry keeps its id. Address 6 took an id too, although it has no description
    // and so is missing from the map.
    EXPECT_EQ(ASM_BIT_SETTING_ENTRY::peek_next_serial_id(), first + 4);
}

// In each of the first three refusals one of the three required pointers is null and the other two
// are valid, so the message shows which check fired.
TEST(AsmAddresses, EngineNeedsADeviceWithCramColumns)
{
    ENGINE_FIXTURE f;
    // The factor of the flat addresses in the 2-d cases above; another count would change their
    // expected words.
    EXPECT_EQ(f.engine.m_num_cram_columns, 100);
    EXPECT_INTERNAL_ERROR(ASM_BIT_SETTINGS_ENGINE(&f.bitfield, nullptr, &f.die, nullptr, nullptr), "device != NULL");
    EXPECT_INTERNAL_ERROR(ASM_BIT_SETTINGS_ENGINE(&f.bitfield, f.device.get(), nullptr, nullptr, nullptr),
                          "asmdb_die != NULL");
    EXPECT_INTERNAL_ERROR(ASM_BIT_SETTINGS_ENGINE(nullptr, f.device.get(), &f.die, nullptr, nullptr),
                          "bitfield != NULL");
    // A device whose data give no column count.
    std::unique_ptr<DEV_DEVICE> other = DEV_DEVICE::create(DEV_PART_SRN270F1932E2);
    // With a null device the call below would be refused for the missing device, before the column
    // count came into it.
    ASSERT_NE(other, nullptr);
    EXPECT_INTERNAL_ERROR(ASM_BIT_SETTINGS_ENGINE(&f.bitfield, other.get(), &f.die, nullptr, nullptr),
                          "basic_info->is_valid_int_enum(DEV_BASIC_INFO_INT_CRAM_COLS)");
}
