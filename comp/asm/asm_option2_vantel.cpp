// HSSI tiles of the option record: which tile type each of the six tile
// positions holds, whether the design uses it, and whether the design is
// ready for configuration via protocol (CvP).
#include <cctype>
#include <climits>
#include <string>
#include <vector>

#include "asm_msg.h"
#include "asm_option2.h"
#include "bitsettings/bitsettings.pb.h"
#include "blocksettings/blocksettings.h"
#include "chipstate/chipstate.h"
#include "interner/interner.h"
#include "noticeboard/noticeboard.h"
#include "partcatalog/partcatalog.h"
#include "partcatalog/partcatalog_vantel.h"
#include "partloader/partloader.h"
#include "runtimeinfo/runtimeinfo.h"
#include "switchreader/switchreader.h"

namespace
{
constexpr const char *k_module = "ASM";
// Settings ids.
constexpr int k_cvp_mode = 724;
constexpr int k_configuration_scheme = 725;
// Values.
constexpr int k_cvp_mode_default = 3;
// Any other value of the mode, the default 3 included, means that the settings do not ask for CvP.
constexpr int k_cvp_mode_enabled = 169;
// Fallback for the scheme setting. It is one of the three values (174, 175 and 178) under which
// decide_cvp lets the INI variable enable_design_cvp turn CvP on.
constexpr int k_scheme_default = 174;
constexpr int k_sector_type_hssi = 1;
constexpr const char *k_more_than_one_cvp = "There are more than one CVP enabled tiles.";

// The line comes from the caller, since __LINE__ in here would name this function. The message is
// built before the condition is tested, even when the check passes, so it must not use a pointer
// that the same call tests for null.
void require(bool condition, const std::string &expression, int line)
{
    if (!condition)
        MSG_INTERNAL_ERROR::report(expression.c_str(), k_module, __FILE__, line);
}

KSYM bcm(const char *name)
{
    return KSYM::use(name);
}

// Builds the key of m_hssi_option_data: tile_key(2, 1) gives "hssi_2_1". The amend step also looks
// for this text inside the instance names, so the form of the key is part of how the two maps are
// matched.
std::string tile_key(int x0, int x1)
{
    return "hssi_" + std::to_string(x0) + "_" + std::to_string(x1);
}

// A reader of "%s" and "%d" fields as the C scanner reads them: white space
// before each field is skipped; a number is an optional sign and decimal
// digits. A number beyond int is not read (the scanner's result would be
// undefined there).
class FIELD_SCANNER
{
public:
    // Keeps a reference and not a copy, so the text must outlive the scanner; the callers hold it
    // in a named local for that reason. Each successful read moves m_at on, so the fields come out
    // from left to right.
    explicit FIELD_SCANNER(const std::string &text) : m_text(text) {}
    // The word ends at the next white space or at the end of the text. When nothing but blanks is
    // left, the result is false and out keeps its value.
    bool word(std::string &out)
    {
        skip_blanks();
        const size_t start = m_at;
        while (m_at < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[m_at])) == 0)
            ++m_at;
        if (m_at == start)
            return false;
        out = m_text.substr(start, m_at - start);
        return true;
    }
    // Works on a local position and commits it to m_at at the end, so a failed read consumes no
    // more than the leading blanks and leaves out untouched. Reading stops at the first character
    // that is not a digit: "12x" gives 12 and leaves "x" for the next field.
    bool number(int &out)
    {
        skip_blanks();
        size_t at = m_at;
        bool negative = false;
        if (at < m_text.size() && (m_text[at] == '+' || m_text[at] == '-'))
            negative = m_text[at++] == '-';
        const size_t digits = at;
        long long value = 0;
        while (at < m_text.size() && std::isdigit(static_cast<unsigned char>(m_text[at])) != 0)
        {
            value = value * 10 + (m_text[at++] - '0');
            // One more than INT_MAX has to pass here, because the sign is applied later:
            // "-2147483648" gathers 2147483648 and becomes INT_MIN. Stopping at this point also
            // keeps value from overflowing on a long run of digits.
            if (value > static_cast<long long>(INT_MAX) + 1)
                return false;
        }
        if (at == digits)
            return false;
        value = negative ? -value : value;
        // Turns away the positive 2147483648, which the check in the loop lets through for the
        // sake of INT_MIN.
        if (value > INT_MAX || value < INT_MIN)
            return false;
        out = static_cast<int>(value);
        m_at = at;
        return true;
    }

private:
    void skip_blanks()
    {
        while (m_at < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[m_at])) != 0)
            ++m_at;
    }
    const std::string &m_text;
    size_t m_at = 0;
};

std::string underscores_to_blanks(std::string text)
{
    for (char &c : text)
    {
        if (c == '_')
            c = ' ';
    }
    return text;
}

void post(MSG_POST *message)
{
    asm_post_message(message, false);
}
} // namespace

// Returns how many fields were read, from 0 to 3, as a scan for a word and two numbers would.
// "HSSI_2_1" becomes "HSSI 2 1" and gives 3 with x0=2 and x1=1, "HSSI_2" gives 2 and an empty name
// gives 0. Text after the third field is ignored, so a suffix does no harm. Outputs whose field
// was not read keep the caller's values.
int asm_scan_sector_name(const std::string &name, std::string &word, int &x0, int &x1)
{
    const std::string spaced = underscores_to_blanks(name);
    FIELD_SCANNER scanner(spaced);
    if (!scanner.word(word))
        return 0;
    if (!scanner.number(x0))
        return 1;
    return scanner.number(x1) ? 3 : 2;
}

// Splits the list at blanks, commas and double quotes and reads each piece as x0_x1. The text
// "2_1,3_0" gives the tile (2,1); 3_0 is out of range and is dropped from the result, yet it still
// shows up in pieces, which the caller can log. Duplicates are kept, and pieces may be null.
std::vector<std::pair<int, int>> asm_unpowered_hssi_tiles(const std::string &list, std::vector<std::string> *pieces)
{
    std::vector<std::pair<int, int>> tiles;
    std::string piece;
    auto take = [&]() {
        // Separators in a row, or a quote at the start of the list, leave nothing gathered and
        // must not produce a piece.
        if (piece.empty())
            return;
        if (pieces != nullptr)
            pieces->push_back(piece);
        const std::string spaced = underscores_to_blanks(piece);
        FIELD_SCANNER scanner(spaced);
        int x0 = -1;
        int x1 = -1;
        // The bounds are those of the loops in populate_hssi_option_data, x0 from 0 to 2 and x1
        // from 0 to 1, so that a tile returned here has an entry in the option map.
        if (scanner.number(x0) && scanner.number(x1) && x0 >= 0 && x0 <= 2 && x1 >= 0 && x1 <= 1)
            tiles.emplace_back(x0, x1);
        piece.clear();
    };
    for (const char c : list)
    {
        if (c == ' ' || c == ',' || c == '"')
            take();
        else
            piece += c;
    }
    // The last piece has no separator after it, so it has to be taken here.
    take();
    return tiles;
}

// Both populate steps run this first, because they go on to use the part number and the DBCM
// device without testing them again.
void ASM_OPTION2::check_hssi_preconditions() const
{
    const DEV_PART_ENUM part = m_chip->get_part_enum();
    require(part != DEV_PART_INVALID && part != DEV_PART_GENERIC,
            "(dev_part_enum != DEV_PART_INVALID) && (dev_part_enum != DEV_PART_GENERIC)", __LINE__);
    const DEV_DEVICE *device = DMGR_UTILITY::get_current_device();
    require(device != nullptr, "device != NULL", __LINE__);
    require(device->get_basic_info() != nullptr, "basic_info != NULL", __LINE__);
    require(m_dbcm_chip->get_device() != nullptr, "dbcm_device != NULL", __LINE__);
}

// The order matters: the first step gathers what the design instantiates, the second makes a blank
// entry for each of the six positions, and the third carries the design's flags over to those
// entries. The CvP decision and the sector entries then read the merged map.
void ASM_OPTION2::build_hssi_tiles()
{
    populate_hssi_bcm_data();
    populate_hssi_option_data();
    amend_hssi_option_data();
    PB::OPTIONS_DEVICE *device = m_options->mutable_device();
    require(device != nullptr, "DBCM options: device is null", __LINE__);
    require(device->mutable_sdm() != nullptr, "DBCM options: sdm is null", __LINE__);
    bool ready = decide_cvp();
    // The override changes just the flag written to the record. Messages that decide_cvp has
    // posted and errors it has counted stay as they are.
    if (!ready && cfg_is_on("force_cvp_on", false))
    {
        asm_debug_print(2, "SDM_OPTION: Warning - cvp is forced on by INI variable force_cvp_on");
        ready = true;
    }
    device->set_cvp_capable(ready);
    // A record loaded from an earlier build holds its tile entries: this
    // build's replace them instead of clashing with them.
    auto *sectors = m_options->mutable_sectors();
    // Runs from the back so that deleting an entry does not shift the ones still to be visited.
    for (int i = sectors->size() - 1; i >= 0; --i)
    {
        if (sectors->Get(i).type() == k_sector_type_hssi)
            sectors->DeleteSubrange(i, 1);
    }
    for (const auto &[key, tile] : m_hssi_option_data)
        add_hssi_sector(tile.m_vantel_type, tile.m_is_active, tile.m_x0, tile.m_x1, tile.m_hip_enabled);
}

// Walks the sectors of the DBCM device and keeps one record per usable HSSI tile in
// m_hssi_bcm_data, keyed by the name of the sector's first instance. Sectors of another kind, with
// an unexpected type, without an instance or not matching the part are skipped, the last three
// with a debug line.
void ASM_OPTION2::populate_hssi_bcm_data()
{
    asm_debug_print(2, "SDM_OPTION: populate_hssi_bcm_data starts");
    check_hssi_preconditions();
    const KSYM_MODIFY_NAMESPACE_SCOPE scope(1u);
    const DBCM_DEVICE &dbcm_device = *m_dbcm_chip->get_device();
    const DEV_PART_ENUM part = m_chip->get_part_enum();
    // Shared by the two ways of finding CvP below, the attributes and the legacy core instance, so
    // that one tile of each kind also counts as more than one.
    int cvp_count = 0;
    for (size_t index = 0; index < dbcm_device.get_sector_count(); ++index)
    {
        const DBCM_SECTOR &sector = *dbcm_device.get_sector(index);
        const std::string name = sector.name.name();
        const std::string type = sector.type.name();
        if (m_dump_option_data)
            asm_debug_print(2, "SDM_OPTION: Sector_id=%d has type = %s and name = %s", static_cast<int>(index),
                            type.c_str(), name.c_str());
        std::string word;
        int x0 = -1;
        int x1 = -1;
        // Comes before the test for the word HSSI, so a sector of another kind must have a name
        // with a word and two numbers as well.
        require(asm_scan_sector_name(name, word, x0, x1) == 3,
                "Error: SDM_OPTION: incorrect format or data for sector:" + name +
                    ".  expect HSSI_n_n or HSSI_n_n_znnnnx.",
                __LINE__);
        if (word != "HSSI")
            continue;
        asm_debug_print(2, "SDM_OPTION:   got HSSI sector: name = %s with type = %s", name.c_str(), type.c_str());
        if (type.empty() || type[0] != 'z')
        {
            asm_debug_print(2, "Error: SDM_OPTION: HSSI sector:%s has incorrect type %s", name.c_str(), type.c_str());
            continue;
        }
        if (sector.instances.empty())
        {
            asm_debug_print(2, "Error: SDM_OPTION: HSSI sector:%s has no instance", name.c_str());
            continue;
        }
        // Rebuilt from the two numbers, which drops a suffix: a name of the form HSSI_0_1_znnnnx
        // is looked up as HSSI_0_1.
        const std::string uid = "HSSI_" + std::to_string(x0) + "_" + std::to_string(x1);
        if (m_part_manager->get_vantel_type(part, uid) != type)
        {
            asm_debug_print(2, "SDM_OPTION:     HSSI sector: %s is not available in this device", name.c_str());
            continue;
        }
        const std::string instance_name = sector.instances.front().name();
        ASM_HSSI_OPTION_DATA record;
        record.m_x0 = x0;
        record.m_x1 = x1;
        record.m_vantel_type = type;
        const DBCM_INSTANCE *instance = m_dbcm_chip->get_instance(sector.instances.front());
        // Without this attribute the tile's power state cannot be told, so its absence is an
        // internal error and not a reason to skip the sector.
        require(instance != nullptr && instance->get_intent()->is_valid_attribute(bcm("is_active")),
                "Error: SDM_OPTION: HSSI BCM INSTANCE " + instance_name + " does not have is_active attribute.",
                __LINE__);
        record.m_is_active = instance->get_symbol(bcm("is_active")) == bcm("TRUE");

        // CvP is looked for on tiles with x1 equal to 0. A tile with x1 equal to 1 keeps the value
        // that m_hip_enabled had when the record was made.
        if (x1 == 0 && instance->get_intent()->is_valid_attribute(bcm("is_cvp_capable")))
        {
            const bool capable = instance->get_symbol(bcm("is_cvp_capable")) == bcm("TRUE");
            require(instance->get_intent()->is_valid_attribute(bcm("is_cvp_enable")),
                    "hssi_inst.get_intent()->is_valid_attribute(BCM_SYMBOL(\"is_cvp_enable\"))", __LINE__);
            const bool enable = instance->get_symbol(bcm("is_cvp_enable")) == bcm("TRUE");
            if (enable)
            {
                // Acts as a flag in this branch: the first enabled tile sets it to 1, and each
                // later one posts the error and leaves it there. Three enabled tiles thus give two
                // messages.
                if (cvp_count == 0)
                {
                    cvp_count = 1;
                }
                else
                {
                    asm_debug_print(2, "SDM_OPTION: Illegal error: More than one CVP enabled tiles.");
                    post(asm_msg_EASM_ASM_CVP_INVALID_ERROR(k_more_than_one_cvp));
                }
                // A tile that enables CvP without being capable of it is counted as an option
                // error, but the loop goes on and the tile is still recorded as enabled.
                if (!capable)
                {
                    ++sdm_option_error_count();
                    asm_debug_print(2, "SDM_OPTION: Illegal error: Illegal combination of cvp attributes");
                    post(asm_msg_EASM_ASM_OPTION2_INVALID_CVP_ATTRIBUTES_COMBINATION_VALUE());
                }
            }
            record.m_hip_enabled = enable;
        }
        else if (x1 == 0)
        {
            // Legacy tiles: the hard IP's core instance decides.
            const DBCM_INSTANCE *core = nullptr;
            // Two instance layouts are known. Under xhip_block_1 the core has one of two names,
            // tried in turn; otherwise it is u_core16 under u_wrpcie_top. If neither is found,
            // core stays null and the tile is not marked as enabled.
            if (instance->has_child_instance(bcm("xhip_block_1")))
            {
                const DBCM_INSTANCE *block = instance->get_child_instance(bcm("xhip_block_1"));
                core = block->get_child_instance(bcm("hdpe16_hip_core_inst"));
                if (core == nullptr)
                    core = block->get_child_instance(bcm("phip2_core_inst"));
            }
            else if (const DBCM_INSTANCE *top = instance->get_child_instance(bcm("u_wrpcie_top")))
            {
                core = top->get_child_instance(bcm("u_core16"));
            }
            if (core != nullptr)
            {
                require(core->get_intent()->is_valid_attribute(bcm("func_mode")),
                        "Error: SDM_OPTION: HIP CORE BCM INSTANCE: " + std::string(core->get_name().cname()) +
                            " does not have func_mode attribute.",
                        __LINE__);
                if (core->get_symbol(bcm("func_mode")) == bcm("ENABLE"))
                {
                    // Among legacy tiles just the one at x0 = 0 may carry CvP. An enabled core
                    // elsewhere leaves a debug line and neither counts nor sets the flag.
                    if (x0 != 0)
                    {
                        asm_debug_print(2, "SDM_OPTION:             Legacy tiles: Cvp_enable will be set to false");
                    }
                    else
                    {
                        if (cvp_count > 0)
                            post(asm_msg_EASM_ASM_CVP_INVALID_ERROR(k_more_than_one_cvp));
                        ++cvp_count;
                        record.m_hip_enabled = true;
                    }
                }
            }
        }

        // The PHY of an x16-only tile must run as x16 when CvP is on.
        const DBCM_INSTANCE *wrphy = instance->get_child_instance(bcm("u_wrphy_top"));
        const DBCM_INSTANCE *phy = wrphy != nullptr ? wrphy->get_child_instance(bcm("pma_top_3")) : nullptr;
        // All three conditions are needed: the PHY instance exists, this tile has its hard IP
        // enabled for CvP, and the settings ask for CvP. The INI variable enable_design_cvp plays
        // no part here.
        if (phy != nullptr && record.m_hip_enabled && get_enum_option(k_cvp_mode, k_cvp_mode_default) == k_cvp_mode_enabled)
        {
            const std::vector<std::string> x16_only =
                dev_get_x16_only_vantel_types(m_part_manager->get_base_device_of(part));
            bool is_x16_only = false;
            for (const std::string &x16 : x16_only)
                is_x16_only = is_x16_only || x16 == type;
            // Posts the error and carries on, so the tile is still stored below.
            if (phy->get_symbol(bcm("topology")) != bcm("PCIE_X16") && is_x16_only)
                post(asm_msg_EASM_ASM_E_UNSUPPORTED_PCIE());
        }

        // The instance name is the key. A second sector with the same first instance would be
        // dropped silently by emplace, so it is reported first.
        require(m_hssi_bcm_data.count(instance_name) == 0,
                "Error: SDM_OPTION: duplicate hssi_bcm_instance: " + instance_name, __LINE__);
        m_hssi_bcm_data.emplace(instance_name, record);
    }
    asm_debug_print(2, "SDM_OPTION: number of cvp_enabled tiles=%d", cvp_count);
    asm_debug_print(2, "SDM_OPTION: populate_hssi_bcm_data ends");
}

// Makes the six entries, hssi_0_0 to hssi_2_1, from the part alone, whether or not the design uses
// the tile. Plain assignment replaces an entry that is already there, which gives the amend step
// fresh flags to start from.
void ASM_OPTION2::populate_hssi_option_data()
{
    check_hssi_preconditions();
    const DEV_PART_ENUM part = m_chip->get_part_enum();
    for (int x1 = 0; x1 <= 1; ++x1)
    {
        for (int x0 = 0; x0 <= 2; ++x0)
        {
            const std::string key = tile_key(x0, x1);
            const std::string type = m_part_manager->get_vantel_type(part, key);
            asm_debug_print(2, "SDM_OPTION:   part_manager returned for UID %s with vantel_type:%s", key.c_str(),
                            type.c_str());
            ASM_HSSI_OPTION_DATA record;
            record.m_x0 = x0;
            record.m_x1 = x1;
            // An empty type is stored like any other and later makes add_hssi_sector write the
            // tile as not present.
            record.m_vantel_type = type;
            m_hssi_option_data[key] = record;
        }
    }
}

// Merges the design's records into the six positions and then applies the INI list of tiles to
// unpower. The list comes last so that it overrides what the design says.
void ASM_OPTION2::amend_hssi_option_data()
{
    asm_debug_print(2, "SDM_OPTION: amend_hssi_option_data starts");
    for (auto &[key, tile] : m_hssi_option_data)
    {
        require(!tile.m_is_active, "SDM_OPTION: option_data.m_is_active should not have been set", __LINE__);
        require(!tile.m_hip_enabled, "SDM_OPTION: option_data.m_hip_enabled should not have been set", __LINE__);
        for (const auto &[name, bcm_tile] : m_hssi_bcm_data)
        {
            // A record belongs to this position if its instance name contains the key anywhere, so
            // several instances may match one tile.
            if (name.find(key) == std::string::npos)
                continue;
            // Same type and a matching name, but other coordinates: the name and the sector
            // disagree about where the tile is.
            if (gen_stricmp(bcm_tile.m_vantel_type, tile.m_vantel_type) == 0 &&
                (bcm_tile.m_x0 != tile.m_x0 || bcm_tile.m_x1 != tile.m_x1))
                require(false, "SDM_OPTION: corrupt DBCM database on HSSI", __LINE__);
            if (bcm_tile.m_is_active)
            {
                // Several instances may match a tile, but no more than one of them may be active.
                // The same rule holds for hip_enabled below.
                require(!tile.m_is_active,
                        "Error: SDM_OPTION: duplicate set is_active true on: " + key + " with second bcm_instance: " + name,
                        __LINE__);
                tile.m_is_active = true;
                asm_debug_print(2, "SDM_OPTION:   set is_active true on %s with BCM instance %s", key.c_str(),
                                name.c_str());
            }
            if (bcm_tile.m_hip_enabled)
            {
                require(!tile.m_hip_enabled,
                        "Error: SDM_OPTION: duplicate set hip_enabled true on: " + key +
                            " with second bcm_instance: " + name,
                        __LINE__);
                tile.m_hip_enabled = true;
                asm_debug_print(2, "SDM_OPTION:   set hip_enabled true on %s with BCM instance %s", key.c_str(),
                                name.c_str());
            }
        }
    }
    const std::string list = cfg_get_value("unpowered_hssi_list");
    if (!list.empty())
    {
        asm_debug_print(2, "SDM_OPTION:   INI file unpowered_hssi_list:%s", list.c_str());
        std::vector<std::string> pieces;
        const std::vector<std::pair<int, int>> tiles = asm_unpowered_hssi_tiles(list, &pieces);
        for (const std::string &token : pieces)
            asm_debug_print(2, "SDM_OPTION:     INI token:%s", token.c_str());
        for (const auto &[x0, x1] : tiles)
        {
            asm_debug_print(2, "SDM_OPTION:     INI wants to unpower HSSI %d,%d", x0, x1);
            const std::string key = tile_key(x0, x1);
            auto it = m_hssi_option_data.find(key);
            require(it != m_hssi_option_data.end(),
                    "SDM_OPTION: Error: HSSI option data map corrupt - missing entry for " + key, __LINE__);
            // The list clears the active flag and leaves m_hip_enabled alone, so unpowering a tile
            // does not change the CvP decision.
            if (it->second.m_is_active)
            {
                it->second.m_is_active = false;
                asm_debug_print(2, "SDM_OPTION:        warning - INI unpowered an active %s", key.c_str());
            }
        }
    }
    asm_debug_print(2, "SDM_OPTION: amend_hssi_option_data ends");
}

// Weighs what the design can do (some tile has m_hip_enabled) against what is asked for (the
// setting or the INI variable). The result is true when both hold. Asked for but not possible is a
// counted error, possible but not asked for is a warning, and neither is silent.
bool ASM_OPTION2::decide_cvp()
{
    int enabled_tiles = 0;
    for (const auto &[key, tile] : m_hssi_option_data)
        enabled_tiles += tile.m_hip_enabled ? 1 : 0;
    const bool capable = enabled_tiles > 0;
    if (enabled_tiles > 1)
        asm_debug_print(2, "SDM_OPTION: Illegal error: There are more than 1 tile with cvp_enable attribute");
    asm_debug_print(2, capable ? "SDM_OPTION: design is cvp capable" : "SDM_OPTION: design is not cvp capable");
    bool requested = get_enum_option(k_cvp_mode, k_cvp_mode_default) == k_cvp_mode_enabled;
    const int scheme = get_enum_option(k_configuration_scheme, k_scheme_default);
    const bool ini = cfg_is_on("enable_design_cvp", false);
    if (ini)
    {
        // With one of these schemes the INI variable switches the request on whatever the setting
        // says. With another scheme an error is posted and the request stays as the setting left
        // it.
        if (scheme == 174 || scheme == 175 || scheme == 178)
        {
            post(asm_msg_WASM_ASM_OPTION2_DESIGN_CVP_ENABLE());
            requested = true;
        }
        else
        {
            post(asm_msg_EASM_ASM_OPTION2_DESIGN_CVP_ENABLE_UNSUPPORTED_SCHEME());
        }
    }
    else if (scheme == 178 && requested)
    {
        // Reached when the request comes from the setting alone. It posts the error and does not
        // withdraw the request, so the tests below still decide the result.
        post(asm_msg_EASM_ASM_OPTION2_DESIGN_CVP_ENABLE_AS_ONLY());
    }
    if (requested && capable)
    {
        asm_debug_print(2, "SDM_OPOTION: design is CVP capable and has CVP enabled in the KSF");
        post(asm_msg_IASM_ASM_OPTION2_DESIGN_IS_CVP_READY());
        return true;
    }
    if (requested)
    {
        ++sdm_option_error_count();
        asm_debug_print(2, "SDM_OPOTION: design has enabled CVP in KSF but it is not CVP capable");
        post(asm_msg_EASM_ASM_OPTION2_DESIGN_NOT_CVP_CAPABLE());
        return false;
    }
    if (capable)
    {
        asm_debug_print(2, "SDM_OPOTION: design is CVP capable but it is not CVP enabled");
        post(asm_msg_WASM_ASM_OPTION2_CVP_ENABLE());
    }
    return false;
}

// Appends one HSSI entry to the option record. Type, x0 and x1 together must be unique among the
// HSSI entries, which is why build_hssi_tiles removes those of a loaded record before it calls
// this.
void ASM_OPTION2::add_hssi_sector(const std::string &type, bool is_active, int x0, int x1, bool cvp)
{
    for (const PB::OPTIONS_SECTOR &sector : m_options->sectors())
    {
        // Both sides are compared as signed 64-bit values, so a large unsigned coordinate in a
        // loaded record cannot equal a negative int through conversion.
        if (sector.type() == k_sector_type_hssi && sector.vantel_type() == type &&
            static_cast<int64_t>(sector.x0()) == x0 && static_cast<int64_t>(sector.x1()) == x1)
        {
            asm_debug_print(2, "Error: SDM_OPTION: Duplicate vantel instance with same type=%s and x0=%d and x1=%d",
                            type.c_str(), x0, x1);
            require(false, "Duplicate vantel instance with same type and x0 and x1", __LINE__);
        }
    }
    PB::OPTIONS_SECTOR *sector = m_options->add_sectors();
    sector->set_x0(static_cast<uint32_t>(x0));
    sector->set_x1(static_cast<uint32_t>(x1));
    sector->set_type(k_sector_type_hssi);
    sector->set_vantel_type(type);
    sector->set_vantel_presence(!type.empty());
    // The state is inverted: 0 stands for an active tile and 1 for an unpowered one, as the debug
    // line below prints it.
    sector->set_vantel_state(is_active ? 0 : 1);
    sector->set_vantel_compatibility(m_force_all_vantel_na ? 1 : 0);
    asm_debug_print(2, "SDM_OPTION:   set HSSI x0=, x1 =%d,%d with unpower:%d, vantel_type:%s", x0, x1,
                    is_active ? 0 : 1, type.c_str());
    sector->set_cvp_enable(cvp);
}
