// The device loader reads a part's device file: blocks, BLC ports, typed
// edges, pads, traits and the configuration model; malformed files are
// refused with a reason and leave no device.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "blocksettings/blocksettings.h"
#include "entries/fuzz_device_file.h"
#include "entries/fuzz_replay.h"
#include "kvdevice_file.h"
#include "kvtest.h"
#include "partloader/dmgr_device_file.h"
#include "partcatalog/partcatalog_die_types.h"
#include "partcatalog/partcatalog_sdm_traits.h"
#include "partloader/partloader.h"

namespace
{
// Traits, die types and the configuration model are kept per part or per device outside the device
// object, so a test that loads this part must clear them before the next one runs.
constexpr DEV_PART_ENUM k_part = DEV_PART_DRV16F672C6;
constexpr int k_lab = DEV_ELEMENT_LAB;
// These element numbers tie a port line to its route elements. In the answers below the input
// element prints as 2001, the wire as 1, the LAB as 12 and the I/O block as 162.
constexpr int k_in = kvfixtures::KV_RE_LAB_IN;
constexpr int k_out = kvfixtures::KV_RE_LAB_OUT;

// A LAB at (2, 3) with one input and one output port element, two wires
// (one in a cycle with the other), an I/O block with a pad, and the
// configuration model of the LAB.
kvfixtures::DEVICE_FILE small_device()
{
    kvfixtures::DEVICE_FILE f;
    // The grid has to come before the first block or route element; the reader refuses a later one
    // with "grid after elements".
    f.grid(8, 6).trait(DEV_DEVICE_TRAIT_PIN_TABLE_OPTIONAL, true);
    // A port line is keyed by element and index, not by gid. The route element k_in with index 0
    // below thus becomes datain[0] of a LAB, while index 1 of the same element has no port.
    f.port_kind(k_in, 0, k_lab, BLC_PORT_TYPE_INPUT, "datain[0]");
    f.port_kind(k_out, 0, k_lab, BLC_PORT_TYPE_OUTPUT, "dataout");
    // Gids come from the order of the block and route element lines alone. The edges, the pad and
    // the expected answers use these numbers, so a line added or moved here shifts them all.
    f.block(k_lab, 2, 3);          // 0
    f.re(k_in, 2, 3, 0, 0);        // 1
    f.re(k_out, 2, 3, 0, 0);       // 2
    f.re(kvfixtures::KV_RE_WIRE, 2, 3); // 3
    f.block(DEV_ELEMENT_IO, 0, 3); // 4
    f.re(kvfixtures::KV_RE_WIRE, 1, 3); // 5
    // Edges are directed, and their order in the file shows: gid 3 gets its edge to 1 first and
    // its edge to 5 last, so its fan-outs read "1 5 ".
    f.edge(3, 1, DYGR_GRAPH_TYPE_BLC);
    f.edge(5, 3, DYGR_GRAPH_TYPE_CRF);
    f.edge(2, 1, DYGR_GRAPH_TYPE_FCD);
    f.edge(3, 5, DYGR_GRAPH_TYPE_NONE); // with 5 -> 3 a cycle
    // The pad sits on the I/O block, gid 4, in bank 2. Later pad lines name it by its count among
    // the pad lines, from 0, and not by its gid.
    const int pad = f.pad(4, 2, "PIN_A");
    f.pad_int(pad, 9, 4);
    // The type has to be declared before its ports, as the reader refuses a port of an unknown
    // block type. The ports are numbered in file order from 0: datain[0] is 0 and dataout is 1.
    f.block_type("la_lab");
    f.ihc_port("la_lab", 1, "datain[0]");
    f.ihc_port("la_lab", 2, "dataout");
    // The instance takes the coordinates of the LAB at gid 0, so the configuration model and the
    // place data describe the same spot.
    f.instance("lab_a", "la_lab", 2, 3, 0);
    return f;
}

// Installs a device file in a temporary folder and makes its device current for the length of a
// scope. The destructor body runs before the members are destroyed, so the folder still exists
// while the device and the registered data are dropped.
struct LOADED
{
    kvtest::TEMP_DIR root;
    DEV_DEVICE *device = nullptr;
    explicit LOADED(const kvfixtures::DEVICE_FILE &f)
    {
        // create_device answers false while another device is current, so one left by an earlier
        // test has to go first.
        DMGR_UTILITY::destroy_device();
        EXPECT_FALSE(f.install(root.str(), k_part).empty());
        EXPECT_TRUE(DMGR_UTILITY::create_device(k_part));
        // The checks above only record a failure and carry on, so this pointer is null when the
        // load failed.
        device = DMGR_UTILITY::get_current_device();
    }
    ~LOADED()
    {
        DMGR_UTILITY::destroy_device();
        // Destroying the device does not undo what create_device registered for the part, so the
        // model and the trait are taken back one by one. Die types are not covered here; a test
        // that sets them clears them itself.
        dbcm_set_config_model(k_part, nullptr);
        dev_set_device_trait(DEV_PART_MANAGER::get().get_base_device_of(k_part), DEV_DEVICE_TRAIT_PIN_TABLE_OPTIONAL, false);
        dev_set_ddb_root("");
    }
};

std::string yes_no(bool b)
{
    return b ? "yes" : "no";
}
} // namespace

// Turns each answer of the loaded device into text, so one table can check the route, place, pad
// and name queries alike. The expected texts follow from the gids and lines of small_device.
TEST(DmgrDeviceFile, LoadedDeviceAnswersEveryQuery)
{
    LOADED loaded(small_device());
    ASSERT_NE(loaded.device, nullptr);
    DEV_DIE_INFO *die = loaded.device->get_die_info();
    DYGR_DIE_INFO *dygr = die->get_dygr_die_info();
    const DYGR_ROUTE_INFO *route = dygr->get_route_info();
    const DYGR_PLACE_INFO *place = dygr->get_place_info();
    // Both loads are asserted, so a failure stops the test here and not in the queries below.
    ASSERT_TRUE(die->load_data(DEV_DIE_INFO_TYPE_PLACE));
    ASSERT_TRUE(die->load_data(DEV_DIE_INFO_TYPE_ROUTE));
    // The outputs start as -1, invalid and empty, so a refused query must read "no -1
    // BLC_PORT_TYPE_INVALID " with the blank before the empty name. For k_in and index 0 the port
    // line gives "yes 12 BLC_PORT_TYPE_INPUT datain[0]".
    auto blc = [&](int element, int index) {
        int block = -1;
        BLC_PORT_TYPE type = BLC_PORT_TYPE_INVALID;
        std::string name;
        const bool ok = route->get_blc_port_info(element, index, block, type, name);
        return yes_no(ok) + " " + std::to_string(block) + " " + BLC_PORT_TYPE_ENUM_TO_STRING[type] + " " + name;
    };
    auto block_x = [&](uint32_t gid) {
        // Route elements share the gid range with blocks but have no place block: gid 4 gives
        // "162@0,3,0", the wire at gid 3 gives null.
        const DYGR_PLACE_BLOCK *b = place->get_place_block(gid);
        return b == nullptr ? std::string("null")
                            : std::to_string(b->get_element_enum()) + "@" + std::to_string(b->get_x()) + "," +
                                  std::to_string(b->get_y()) + "," + std::to_string(b->get_z());
    };
    const DEV_PAD_INFO *pads = loaded.device->get_pad_info();
    auto pad = [&](uint32_t gid) {
        // Pads are found by the gid they sit at, so gid 4 has one and the LAB at gid 0 has none.
        // Item 9 was set to 4 in the file; item 10 was not set and must be reported as not valid.
        const DEV_PAD *p = pads->get_pad_by_global_id(gid);
        return p == nullptr ? std::string("null")
                            : p->get_name() + " bank " + std::to_string(p->get_int_data(DEV_PAD::INT_IO_BANK)) +
                                  " int9 " + yes_no(p->is_valid_int_enum(9)) + "=" + std::to_string(p->get_int_data(9)) +
                                  " int10 " + yes_no(p->is_valid_int_enum(10)) + " bonded " + yes_no(p->get_bool_data(0));
    };
    // The answer is a function, so a query runs only in the loop at the end, where a failure can
    // be reported with the name of its case.
    struct CASE
    {
        const char *what;
        std::function<std::string()> answer;
        const char *expected;
    };
    // A missing edge and an edge of graph 0 both answer 0, so only the fan-out walk proves that 3
    // to 5 exists. Gids are unsigned; the cast to int32_t makes the "no such gid" answer read as
    // -1.
    const std::vector<CASE> cases = {
        {"edge BLC", [&] { return std::to_string(route->get_top_level_graph_from_edge(3, 1)); }, "1"},
        {"edge CRF", [&] { return std::to_string(route->get_top_level_graph_from_edge(5, 3)); }, "2"},
        {"edge FCD", [&] { return std::to_string(route->get_top_level_graph_from_edge(2, 1)); }, "3"},
        {"edge of no graph", [&] { return std::to_string(route->get_top_level_graph_from_edge(3, 5)); }, "0"},
        {"no edge", [&] { return std::to_string(route->get_top_level_graph_from_edge(1, 3)); }, "0"},
        {"edge to an unknown gid", [&] { return std::to_string(route->get_top_level_graph_from_edge(3, 77)); }, "0"},
        {"fan-outs of 3",
         [&] {
             std::string out;
             for (auto it = route->begin_fanout_gids(3); it != route->end_fanout_gids(3); ++it)
                 out += std::to_string(*it) + " ";
             return out;
         },
         "1 5 "},
        {"fan-ins of an unknown gid",
         [&] { return yes_no(route->begin_fanin_gids(DEV_ILLEGAL_GLOBAL_ID) == route->end_fanin_gids(DEV_ILLEGAL_GLOBAL_ID)); },
         "yes"},
        {"BLC port query", [&] { return blc(k_in, 0); }, "yes 12 BLC_PORT_TYPE_INPUT datain[0]"},
        {"BLC port query of a wire", [&] { return blc(kvfixtures::KV_RE_WIRE, 0); }, "no -1 BLC_PORT_TYPE_INVALID "},
        {"BLC port query of another index", [&] { return blc(k_in, 1); }, "no -1 BLC_PORT_TYPE_INVALID "},
        {"top-level BLC port", [&] { return yes_no(route->is_top_level_blc_port(2)); }, "yes"},
        {"wire is no BLC port", [&] { return yes_no(route->is_top_level_blc_port(3)); }, "no"},
        {"block port gid", [&] { return std::to_string(route->get_block_icd_port_gid(0, 1, "datain[0]")); }, "1"},
        {"block port of the wrong type",
         [&] { return std::to_string(static_cast<int32_t>(route->get_block_icd_port_gid(0, 2, "datain[0]"))); }, "-1"},
        {"block port of an unknown block",
         [&] { return std::to_string(static_cast<int32_t>(route->get_block_icd_port_gid(99, 1, "datain[0]"))); }, "-1"},
        {"block gid", [&] { return std::to_string(place->get_block_gid(k_lab, 2, 3, 0)); }, "0"},
        {"no block there", [&] { return std::to_string(static_cast<int32_t>(place->get_block_gid(k_lab, 2, 3, 1))); }, "-1"},
        {"place block of a gid", [&] { return block_x(4); }, "162@0,3,0"},
        {"place block of a wire", [&] { return block_x(3); }, "null"},
        {"place blocks", [&] { return std::to_string(place->get_num_place_blocks()); }, "2"},
        {"a block's location is its gid",
         [&] {
             return std::to_string(place->get_place_block(4)->get_location()) + " at " + std::to_string(place->get_x(4)) +
                    "," + std::to_string(place->get_y(4)) + " element " + std::to_string(place->get_element_type(4));
         },
         "4 at 0,3 element 162"},
        {"a wire's location id is empty", [&] { return std::to_string(place->get_element_type(3)); }, "0"},
        {"router id of a wire", [&] { return yes_no(dygr->is_router_id(5)); }, "yes"},
        {"router id of a block", [&] { return yes_no(dygr->is_router_id(0)); }, "no"},
        {"router id of an unknown gid", [&] { return yes_no(dygr->is_router_id(DEV_ILLEGAL_GLOBAL_ID)); }, "no"},
        {"pad data", [&] { return pad(4); }, "PIN_A bank 2 int9 yes=4 int10 no bonded yes"},
        {"no pad at a block", [&] { return pad(0); }, "null"},
        {"location text of a block", [&] { return die->get_user_location_string(0); }, "LAB_X2_Y3_N0"},
        {"location text of a wire", [&] { return die->get_user_location_string(3); }, "LOCATION_3"},
        {"die name of a block", [&] { return die->get_gid_name(4); }, "IO_X0_Y3_N0"},
        {"die name of a wire", [&] { return die->get_gid_name(5); }, "1:X1Y3I0"},
        {"die name of an unknown gid", [&] { return die->get_gid_name(1000); }, ""},
        {"gid text", [&] { return route->get_gid_text(1); }, "gid 1 2001:X2Y3Z0I0 BLC datain[0]"},
        {"device trait 41",
         [&] {
             // The loader registers traits under the device's enum and not in the device object,
             // so the trait is asked of the part manager with that enum.
             return yes_no(DEV_PART_MANAGER::get().test_device_trait_of(loaded.device->get_basic_info()->get_device_enum(),
                                                                        DEV_DEVICE_TRAIT_PIN_TABLE_OPTIONAL));
         },
         "yes"},
    };
    for (const CASE &c : cases)
        EXPECT_EQ(c.answer(), c.expected) << c.what;
}

// create_device registers the configuration model under the part, and a chip made later for the
// same part has to pick it up. The device is therefore loaded before the manager creates its chip.
TEST(DmgrDeviceFile, ChipsOfThePartTakeTheConfigurationModel)
{
    LOADED loaded(small_device());
    DBCM_DB_MANAGER manager("test");
    DBCM_CHIP *chip = manager.read_or_create_chip(k_part);
    ASSERT_NE(chip, nullptr);
    // A second request for the part must give back the very same chip, not a copy.
    EXPECT_EQ(manager.read_or_create_chip(k_part), chip);
    const DBCM_DEVICE *device = chip->get_device();
    const DBCM_INSTANCE *lab = chip->get_instance("lab_a");
    ASSERT_NE(lab, nullptr);
    EXPECT_EQ(lab->get_type().name(), "la_lab");
    ASSERT_NE(lab->get_ihc_block(), nullptr);
    // The z coordinate counts too: the file puts an instance at 2,3,0 and none at 2,3,1.
    EXPECT_TRUE(device->instance_exists(2, 3, 0));
    EXPECT_FALSE(device->instance_exists(2, 3, 1));
    EXPECT_EQ(chip->get_instance("lab_b"), nullptr);
    int x = 0, y = 0, z = 0;
    EXPECT_TRUE(device->get_instance_coordinate(lab->get_name(), x, y, z));
    EXPECT_EQ(std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(z), "2,3,0");
    // The tree: the instance under the root; its port ids name its ports.
    const std::vector<int> children = device->get_tree()->get_children(0);
    // Asserted, because the lines below index children[0]. Index 0 in the call above is the root.
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(device->get_tree()->get_type(children[0]).name(), "la_lab");
    // A port id joins an instance's tree index with a port number. Number 1 is the second ihcport
    // line of la_lab, which is dataout.
    const int64_t dataout = DBCM_DEVICE::make_port_id(children[0], 1);
    EXPECT_EQ(device->get_port_text(dataout), "dataout");
    EXPECT_EQ(device->get_port_owner_index(dataout), children[0]);
    // The type has ports 0 and 1 only, so number 2 has no owner. The next check does the same for
    // tree index 5, in a tree that holds just the root and one instance.
    EXPECT_EQ(device->get_port_owner_index(DBCM_DEVICE::make_port_id(children[0], 2)), -1);
    EXPECT_EQ(device->get_port_owner_index(DBCM_DEVICE::make_port_id(5, 0)), -1);
    EXPECT_EQ(device->get_tree()->get_path(children[0], false).size(), 1u);
}

// Each text breaks one rule of the format, and the reason must match word for word. Lines count
// from 1 with the kvdevice line included; only the empty text has no line to name.
TEST(DmgrDeviceFile, MalformedFilesAreRefusedWithTheirLine)
{
    struct CASE
    {
        std::string text;
        std::string why;
    };
    // Some cases sit right at a limit. With one route element only gid 0 exists, so "edge 0 1 2"
    // fails on gid 1, while "edge 0 0 4" fails on the graph, which ends at 3. The parent case
    // names gid 0, which is a route element and no block. The NUL is added as a string of length
    // 1, since a plain literal would end there.
    const std::vector<CASE> cases = {
        {"", "not a device file of version 1"},
        {"kvdevice 2\n", "line 1: not a device file of version 1"},
        {"kvdevice 1\nblock 12 1 1\n", "line 2: bad block"},
        {"kvdevice 1\nre 1 0 0 0 0\nedge 0 1 2\n", "line 3: bad edge"},
        {"kvdevice 1\nre 1 0 0 0 0\nedge 0 0 4\n", "line 3: bad edge"},
        {"kvdevice 1\nedge 0 0 1\n", "line 2: bad edge"},
        {"kvdevice 1\nblock 12 1 1 0\nblock 12 1 1 0\n", "line 3: two blocks of one kind at one place"},
        {"kvdevice 1\nre 1 0 0 0 0\nblock 12 1 1 0 0\n", "line 3: bad parent block"},
        {"kvdevice 1\nre 1 0 0 0 0\ngrid 4 4\n", "line 3: grid after elements"},
        {"kvdevice 1\ngrid 0 4\n", "line 2: bad grid"},
        {"kvdevice 1\ngrid 99999999999999999999 4\n", "line 2: bad grid"},
        {"kvdevice 1\nre 1 0 0 0 0\npad 1 0 P\n", "line 3: bad pad"},
        {"kvdevice 1\nre 1 0 0 0 0\npad 0 0 P\npad 0 0 Q\n", "line 4: two pads at one gid"},
        {"kvdevice 1\npadint 0 1 1\n", "line 2: bad pad data"},
        {"kvdevice 1\npinint 0 9 1\n", "line 2: bad pin data"},
        {"kvdevice 1\nre 1 0 0 0 0\npad 0 1 P\npinint 0 9 x\n", "line 4: bad pin data"},
        {"kvdevice 1\nport 1 0 12 4 name\n", "line 2: bad port"},
        {"kvdevice 1\nihcport la_lab 1 d\n", "line 2: block port of an unknown block type"},
        {"kvdevice 1\nblocktype t\nblocktype t\n", "line 3: block type given twice"},
        {"kvdevice 1\nblocktype t\nihcport t 1 d\nihcport t 2 d\n", "line 4: block port given twice or too many"},
        {"kvdevice 1\ninstance a t 1 2\n", "line 2: bad instance"},
        {"kvdevice 1\ndietype 7\n", "line 2: bad dietype"},
        {"kvdevice 1\ndietype 7 -1\n", "line 2: bad dietype"},
        {"kvdevice 1\nfrobnicate\n", "line 2: unknown item 'frobnicate'"},
        {"kvdevice 1\nre 1 0 0 0 0 1 2 3 4\n", "line 2: too many words"},
        {"kvdevice 1\n" + std::string(5000, 'x') + "\n", "line 2: longer than 4096 bytes"},
        {std::string("kvdevice 1\nre 1 0 0 0 0") + std::string(1, '\0') + "\n", "line 2: a NUL byte"},
    };
    for (const CASE &c : cases)
    {
        // Each case gets a fresh device, as a refused text leaves its device half filled. The
        // reader is called directly, so no device becomes current and nothing is registered for
        // the part.
        std::unique_ptr<DEV_DEVICE> device = DEV_DEVICE::create(k_part);
        DMGR_DEVICE_FILE_EXTRAS extras;
        std::string why;
        // The message shows at most 60 characters of the text, which keeps the 5000-byte line out
        // of the log.
        EXPECT_FALSE(dmgr_read_device_file(c.text, *device, extras, &why)) << c.text.substr(0, 60);
        EXPECT_EQ(why, c.why) << c.text.substr(0, 60);
    }
}

// Follows a malformed file through the whole loader: the call fails, one debug line names the path
// and the reason, and no device or model stays behind.
TEST(DmgrDeviceFile, AFileThatCannotBeReadLeavesNoDeviceAndADebugLine)
{
    kvfixtures::DEVICE_FILE f = small_device();
    // The device has gids 0 to 5, so an edge to 999 must be refused. It is the last line, which
    // means everything before it has already been read into the device.
    f.raw("edge 0 999 1");
    // The bad line is the last one, so the number of line ends equals its line number.
    const std::string bad_line = std::to_string(std::count(f.text().begin(), f.text().end(), '\n'));
    msg_clear_recorded();
    {
        kvtest::TEMP_DIR root;
        // A device still current would also make create_device answer false, but before the file
        // is read and without a debug line.
        DMGR_UTILITY::destroy_device();
        const std::string path = f.install(root.str(), k_part);
        ASSERT_FALSE(path.empty());
        EXPECT_FALSE(DMGR_UTILITY::create_device(k_part));
        EXPECT_EQ(DMGR_UTILITY::get_current_device(), nullptr);
        EXPECT_EQ(kvtest::debug_lines("DMGR"),
                  std::vector<std::string>{"Cannot read the device file " + path + ": line " + bad_line + ": bad edge"});
        // Nothing of the refused file stays registered.
        EXPECT_EQ(dbcm_get_config_model(k_part), nullptr);
        dev_set_ddb_root("");
    }
    // Without a file the part's device is the catalogue's, as before.
    EXPECT_TRUE(DMGR_UTILITY::create_device(k_part));
    // The file's device would have 2 place blocks; 0 shows that the refused file left nothing in
    // the new device.
    EXPECT_EQ(DMGR_UTILITY::get_current_device()->get_die_info()->get_dygr_die_info()->get_place_info()->get_num_place_blocks(), 0);
    DMGR_UTILITY::destroy_device();
}

// Puts something other than an acceptable file at the device file's path. The loader must refuse
// it with a reason, and must not hang or fall back to the catalogue's device as it does when
// nothing is there.
TEST(DmgrDeviceFile, OnlyARegularDeviceFileWithinTheBoundIsRead)
{
    const kvfixtures::DEVICE_FILE f = small_device();
    const std::string bound = std::to_string(DMGR_DEVICE_FILE_MAX_BYTES);
    struct CASE
    {
        const char *what;
        // Creates the thing to test at the path, which must be free. It returns nothing, as the
        // assertion used for the FIFO can leave only a function without a result.
        std::function<void(const std::filesystem::path &)> put;
        bool too_large;
    };
    // Opening a FIFO for reading can wait for a writer, and /dev/zero never ends, so both have to
    // be turned away by their kind before a read. The loader's exists check follows the link to
    // /dev/zero.
    const CASE cases[] = {
        {"folder", [](const std::filesystem::path &p) { std::filesystem::create_directories(p); },
         false},
        {"fifo", [](const std::filesystem::path &p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         false},
        {"zero", [](const std::filesystem::path &p) { std::filesystem::create_symlink("/dev/zero", p); },
         false},
        {"large",
         [](const std::filesystem::path &p) {
             kvtest::write_file(p, "kvdevice 1\n");
             // The size becomes 268435457, one byte over the bound of 256 << 20. The stated size
             // alone must cause the refusal, so the content does not matter.
             std::filesystem::resize_file(p, DMGR_DEVICE_FILE_MAX_BYTES + 1);
         },
         true},
    };
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.what);
        kvtest::TEMP_DIR root;
        DMGR_UTILITY::destroy_device();
        const std::string path = f.install(root.str(), k_part);
        ASSERT_FALSE(path.empty());
        // The install is used only to learn the path and set up its folder; the file it wrote must
        // go, since a FIFO or link cannot be created over it.
        std::filesystem::remove(path);
        c.put(path);
        msg_clear_recorded();
        EXPECT_FALSE(DMGR_UTILITY::create_device(k_part));
        EXPECT_EQ(DMGR_UTILITY::get_current_device(), nullptr);
        const std::string why =
            c.too_large ? "the file is larger than " + bound + " bytes" : "\"" + path + "\" is not a regular file";
        EXPECT_EQ(kvtest::debug_lines("DMGR"),
                  std::vector<std::string>{"Cannot read the device file " + path + ": " + why});
        dev_set_ddb_root("");
    }
}

// Loads a generated device through the same path as the small one, so the builder's larger output
// is checked against the reader as well.
TEST(DmgrDeviceFile, GeneratedGridDeviceLoads)
{
    LOADED loaded(kvfixtures::make_grid_device(6, 5));
    ASSERT_NE(loaded.device, nullptr);
    const DYGR_DIE_INFO *dygr = loaded.device->get_die_info()->get_dygr_die_info();
    // 4 by 3 inner points: a DSP column of 3 and 9 LABs; 14 border I/O blocks.
    EXPECT_EQ(dygr->get_place_info()->get_num_place_blocks(), 3 + 9 + 14);
    // Goes from a place to a pad: the I/O block at 0,1,0 gives a gid, and the pad at that gid
    // gives the name.
    EXPECT_EQ(loaded.device->get_pad_info()->get_pad_by_global_id(
                  dygr->get_place_info()->get_block_gid(DEV_ELEMENT_IO, 0, 1, 0))->get_name(),
              "PIN_5");
}

TEST(FuzzReplay, DeviceFile)
{
    // The answer must be above 0, so a replay that answers 0 fails the test and does not pass
    // unnoticed.
    EXPECT_GT(kvfuzz::replay("device_file", kvfuzz_device_file), 0u);
}

// The sample project's device files are the builder's sample devices (its
// base part's and its SoC revision's).
TEST(DmgrDeviceFile, SampleDeviceFilesAreTheBuildersSampleDevices)
{
    // The sample files are found from the source folder, so the test fails at once when the
    // variable is not set.
    const char *source = std::getenv("KORVANE_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const std::pair<const char *, std::string> files[] = {
        {kvfixtures::k_sample_device_file, kvfixtures::make_sample_device().text()},
        {kvfixtures::k_sample_soc_device_file, kvfixtures::make_sample_soc_device().text()},
    };
    for (const auto &[name, built] : files)
    {
        SCOPED_TRACE(name);
        const std::filesystem::path file = std::filesystem::path(source) / "examples" / "sample" / "ddb" / name;
        // Set to any value, even an empty one, the variable rewrites the files before they are
        // compared, so such a run accepts the builder's current output. Without it, a change in
        // the builder fails below until the files are written anew.
        if (std::getenv("KORVANE_UPDATE_GOLDEN"))
        {
            std::filesystem::create_directories(file.parent_path());
            kvtest::write_file(file, built);
        }
        EXPECT_EQ(kvtest::read_file(file), built);
    }
}

// The loader hands die types over per part, so they are asked with the part and a die location,
// not through the device.
TEST(DmgrDeviceFile, DieTypesOfThePart)
{
    kvfixtures::DEVICE_FILE f = small_device();
    // The locations are given out of order, 7 before 3, and each must still answer with its own
    // type.
    f.raw("dietype 7 20");
    f.raw("dietype 3 18");
    {
        LOADED loaded(f);
        ASSERT_NE(loaded.device, nullptr);
        EXPECT_EQ(dev_get_device_die_type_of(k_part, 7), 20);
        EXPECT_EQ(dev_get_device_die_type_of(k_part, 3), 18);
    }
    // The types outlive the device and LOADED does not clear them, so without this call they would
    // still be set for later tests.
    dev_clear_device_die_types();
}
