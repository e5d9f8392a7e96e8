// Sector options of the option record: core sectors in fully blacklisted
// clock regions, and SEU priority for the sectors inside the placement
// regions of partitions that ask for it.
#include <cctype>
#include <string>
#include <vector>

#include "asm_msg.h"
#include "asm_option2.h"
#include "bitsettings/bitsettings.pb.h"
#include "blocksettings/blocksettings.h"
#include "graphexclusions/graphexclusions.h"
#include "instancetree/instancetree.h"
#include "khd_design_sys.h"
#include "khd_partition_sys.h"
#include "khd_root_sys.h"
#include "noticeboard/noticeboard.h"
#include "partcatalog/dev_device.h"
#include "partloader/partloader.h"
#include "routinggraph/dygr_clock_sector_exclusions.h"
#include "routinggraph/routinggraph.h"
#include "runtimeinfo/runtimeinfo.h"
#include "siliconutils/cut_dev_dygr_dbcm_util.h"

namespace
{
// Fills the sector entries of the option record from two sides. build_blacklisted_sectors marks
// the core sector behind each fully blacklisted clock region, and build_sector_seu gives SEU
// priority to core sectors inside the placement regions of partitions. Both reach their entry
// through get_or_add_sector, so one sector keeps one entry that carries both flags. The blacklist
// pass has to run first: the SEU pass skips sectors already marked as blacklisted, while the
// blacklist pass does not look at SEU priority.
constexpr const char *k_module = "ASM";
// Settings of a partition's root instance.
constexpr int k_sector_seu_priority = 1403;
// Read only together with the priority setting; a region without a priority setting has no effect
// here.
constexpr int k_place_region = 1632;

// Callers use the tested value right after the call, so each check has to stay ahead of the first
// dereference. The line is passed in because __LINE__ written here would name this helper and not
// the failed check.
void require(bool condition, const char *expression, int line)
{
    if (!condition)
        MSG_INTERNAL_ERROR::report(expression, k_module, __FILE__, line);
}

bool is_decimal(const std::string &text)
{
    // The rules of std::stoi: leading blanks, an optional sign, then digits.
    size_t i = 0;
    // The cast matters: isspace and isdigit are undefined for a negative char, which a non-ASCII
    // byte can be.
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])) != 0)
        ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    // Only the first digit is tested, so "+7" and " 12" pass while "", "-" and "x1" fail.
    return i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) != 0;
}

// "TYPE_X_Y": exactly three parts, the last two decimal numbers.
bool parse_sector_name(const std::string &name, std::string &type, int &x, int &y)
{
    // Splits at each underscore and keeps empty parts. "CORE_3_4" gives CORE, 3 and 4; "CORE_3"
    // gives two parts and "CORE_3_4_5" four, and both are refused.
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t at = name.find('_'); at != std::string::npos; at = name.find('_', start))
    {
        parts.push_back(name.substr(start, at - start));
        start = at + 1;
    }
    // The text after the last underscore has no separator behind it, so the loop leaves it to this
    // line.
    parts.push_back(name.substr(start));
    if (parts.size() != 3 || !is_decimal(parts[1]) || !is_decimal(parts[2]))
        return false;
    const long px = std::strtol(parts[1].c_str(), nullptr, 10);
    const long py = std::strtol(parts[2].c_str(), nullptr, 10);
    // Where long is wider than int, a large number would change its value in the casts below, so
    // it is refused instead.
    if (px > INT32_MAX || px < INT32_MIN || py > INT32_MAX || py < INT32_MIN)
        return false;
    // The outputs are written only after every test has passed; on false the caller's variables
    // keep their values.
    type = parts[0];
    x = static_cast<int>(px);
    y = static_cast<int>(py);
    return true;
}
} // namespace

// An entry is identified by type, x0 and x1 together, and a linear search keeps that triple
// unique. The returned pointer belongs to m_options and must not be deleted. A new entry carries
// neither flag, so has_blacklisted and has_seu_priority are false until a caller sets them.
PB::OPTIONS_SECTOR *ASM_OPTION2::get_or_add_sector(int type, uint32_t x0, uint32_t x1)
{
    for (PB::OPTIONS_SECTOR &sector : *m_options->mutable_sectors())
    {
        if (sector.type() == type && sector.x0() == x0 && sector.x1() == x1)
            return &sector;
    }
    PB::OPTIONS_SECTOR *sector = m_options->add_sectors();
    sector->set_type(type);
    sector->set_x0(x0);
    sector->set_x1(x1);
    return sector;
}

// Goes from clock region to global id, to intent instance, to sector name, and parses the two
// numbers out of that name. One element stands for its whole region, so a region marks at most one
// sector. Types other than CORE are dropped without a message.
void ASM_OPTION2::build_blacklisted_sectors()
{
    DEV_DEVICE *device = DMGR_UTILITY::get_current_device();
    // Without a device there is no die to ask, so the record stays as it is and this is not
    // counted as an error.
    if (device == nullptr)
    {
        asm_debug_print(2, "SDM_OPTION: no current device; no sector is blacklisted");
        return;
    }
    DYGR_DIE_INFO *die = device->get_die_info()->get_dygr_die_info();
    DYGR_BLACKLISTING_LOADER::setup_blacklisting(die);
    const DBCM_DEVICE *dbcm_device = m_dbcm_chip->get_device();
    const CUT_DEV_DYGR_DBCM_UTIL util(dbcm_device, die);
    for (const DYGR_CLOCK_REGION &region : dygr_get_fully_blacklisted_clock_sectors(die))
    {
        const KTL::POINT &lower_left = region.get_lower_left_corner();
        const KTL::POINT &upper_right = region.get_upper_right_corner();
        uint32_t gid = DEV_ILLEGAL_GLOBAL_ID;
        // Both loops also test gid, so the search ends at the first location that has an id. The
        // upper right corner is exclusive: corners (0,0) and (2,2) visit x and y values 0 and 1.
        for (int x = lower_left.x; x < upper_right.x && gid == DEV_ILLEGAL_GLOBAL_ID; ++x)
        {
            for (int y = lower_left.y; y < upper_right.y && gid == DEV_ILLEGAL_GLOBAL_ID; ++y)
            {
                const std::vector<uint32_t> ids = dygr_get_global_ids_at(*die->get_place_info(), x, y);
                if (!ids.empty())
                    gid = ids.front();
            }
        }
        // A region in which no location has an id cannot be mapped to a sector, which is treated
        // as an internal error and not as an empty region.
        require(gid != DEV_ILLEGAL_GLOBAL_ID, "gid != DEV_ILLEGAL_GLOBAL_ID", __LINE__);
        const DBCM_INTENT_INSTANCE *instance =
            dbcm_device->get_intent_instance(util.get_top_level_dbcm_instance_id(gid));
        require(instance != nullptr, "instance != NULL", __LINE__);
        const std::string *sector_name = dbcm_device->get_sector_of(*instance);
        require(sector_name != nullptr, "sector != NULL", __LINE__);
        std::string type;
        int x = 0;
        int y = 0;
        if (!parse_sector_name(*sector_name, type, x, y))
            MSG_INTERNAL_ERROR::report_varg(k_module, __FILE__, __LINE__, "Invalid sector name %s", sector_name->c_str());
        // x0 and x1 hold the two numbers of the name and are not a range: CORE_3_4 is stored as x0
        // = 3, x1 = 4. Type 0 must match the one used for SEU priority, or the two passes would
        // create separate entries.
        if (type == "CORE")
            get_or_add_sector(0, static_cast<uint32_t>(x), static_cast<uint32_t>(y))->set_blacklisted(true);
    }
}

void ASM_OPTION2::build_sector_seu()
{
    for (KHD_PARTITION &partition : KHD_ROOT::get().get_design(std::string()).get_partitions())
    {
        const HDB_INSTANCE_NAME *root = partition.get_instance_name();
        if (root == nullptr)
            continue;
        // A partition without the priority setting is left out entirely, even if it has a
        // placement region.
        const HDB_OPTION *priority = HDB_DERIVED_OPTION<1, 0>::get_single_option(*root, k_sector_seu_priority, true);
        if (priority == nullptr)
            continue;
        const bool on = priority->get_bool_value();
        // Looked up before the value of the priority is tested, so that the trace reports a
        // missing region for OFF as well as ON.
        const HDB_OPTION *region = HDB_DERIVED_OPTION<2, 0>::get_single_option(*root, k_place_region, true);
        const std::string hname = root->get_short_hpath();
        const std::string pname = partition.get_partition_name();
        if (region == nullptr)
        {
            asm_debug_print(2, "SECTOR_SEU: Partion hname=%s, pname=%s, acf_value=%s without region asgn",
                            hname.c_str(), pname.c_str(), on ? "ON" : "OFF");
            continue;
        }
        // OFF only means that nothing is set; it does not clear a priority that an overlapping
        // region of another partition has given.
        if (!on)
            continue;
        const std::string text = region->get_string_value();
        asm_debug_print(2, "SECTOR_SEU: Partion hname=%s, pname=%s, acf_value=%s with region asgn=%s",
                        hname.c_str(), pname.c_str(), "ON", text.c_str());
        set_sector_seu_priority_by_region(text);
    }
}

// Finds the letter at or after start, reads the text up to the next blank, and returns the
// position of that blank as the start of the next search. A missing letter returns -1 and leaves
// value alone. The letter is case sensitive.
int ASM_OPTION2::parse_region_coordinate(const std::string &text, char letter, int start, int &value)
{
    // The added blank ends the last coordinate, which otherwise would have none behind it.
    const std::string padded = text + " ";
    if (start < 0 || static_cast<size_t>(start) > padded.size())
        return -1;
    const size_t at = padded.find(letter, static_cast<size_t>(start));
    if (at == std::string::npos)
        return -1;
    const size_t blank = padded.find(' ', at);
    if (blank == std::string::npos)
        return -1;
    value = gen_atoi(padded.substr(at + 1, blank - at - 1));
    return static_cast<int>(blank);
}

// Expects text such as "X10 Y20 X30 Y40". The four calls return 3, 7, 11 and 15 and give X1 = 10,
// Y1 = 20, X2 = 30, Y2 = 40. Coordinates must be parted by blanks, because each search resumes at
// the blank after the previous number.
void ASM_OPTION2::set_sector_seu_priority_by_region(const std::string &region)
{
    asm_debug_print(2, "SECTOR_SEU: region=%s", region.c_str());
    int coordinates[4] = {0, 0, 0, 0};
    const char letters[4] = {'X', 'Y', 'X', 'Y'};
    int position = 0;
    // A failed coordinate makes position negative, which stops the loop and rejects the whole
    // region, including the parts already read.
    for (int i = 0; i < 4 && position >= 0; ++i)
        position = parse_region_coordinate(region, letters[i], position, coordinates[i]);
    if (position < 0)
    {
        asm_debug_print(2, "  Error: SECTOR_SEU: invalid placement region for priority seu - assigment ignored");
        return;
    }
    const int x1 = coordinates[0], y1 = coordinates[1], x2 = coordinates[2], y2 = coordinates[3];
    asm_debug_print(2, "  SECTOR_SEU: region decoded: X1=%d Y1=%d X2=%d Y2=%d", x1, y1, x2, y2);
    const DBCM_DEVICE *device = m_dbcm_chip->get_device();
    // Both corners are included, unlike the clock regions above. The limit of 4096 bounds the work
    // for a huge second corner, and a second corner below the first visits nothing.
    for (int x = x1; x <= x2 && x < 4096; ++x)
    {
        for (int y = y1; y <= y2 && y < 4096; ++y)
        {
            // Locations without an instance are normal inside a region and are passed over without
            // a message.
            if (!device->instance_exists(x, y, 0))
                continue;
            const DBCM_INTENT_INSTANCE *instance = device->get_intent_instance(x, y, 0, -1);
            const std::string *name = instance != nullptr ? device->get_sector_of(*instance) : nullptr;
            if (name == nullptr)
                continue;
            const size_t first = name->find('_');
            const size_t second = first == std::string::npos ? std::string::npos : name->find('_', first + 1);
            // For "core_3_4" first is 4 and second is 6. The last condition refuses a name that
            // ends at its second underscore, where no second number follows.
            if (first == std::string::npos || second == std::string::npos || first > 99 || second > 99 ||
                second + 1 >= name->size())
            {
                asm_debug_print(2, "  Error: SECTOR_SEU: incorrect format or data for sector instance:%s. expect "
                                   "core_n_n",
                                name->c_str());
                continue;
            }
            // Looser than the blacklist pass: case is ignored and only the first four letters
            // count, so "core" and "Core" both match.
            std::string type = name->substr(0, first).substr(0, 4);
            for (char &c : type)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            if (type != "CORE")
                continue;
            const int x0 = gen_atoi(name->substr(first + 1, second - first - 1));
            const int x1_of_sector = gen_atoi(name->substr(second + 1));
            PB::OPTIONS_SECTOR *sector =
                get_or_add_sector(0, static_cast<uint32_t>(x0), static_cast<uint32_t>(x1_of_sector));
            // Blacklisting wins over priority.
            if (sector->has_blacklisted() && sector->blacklisted())
            {
                asm_debug_print(2, "  SECTOR_SEU: Sector %s is blacklisted, SEU priority will not be set",
                                name->c_str());
            }
            else if (!sector->has_seu_priority())
            {
                // Many locations lie in the same sector; the test for an existing value makes the
                // first one set and trace it and the rest pass silently.
                sector->set_seu_priority(true);
                asm_debug_print(2, "  SECTOR_SEU: sector: %s is set with SEU priority by region (x%d, y%d)",
                                name->c_str(), x, y);
            }
        }
    }
}
