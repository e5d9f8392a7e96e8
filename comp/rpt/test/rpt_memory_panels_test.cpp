// The memory panels: the logical memory content model and the memory-content
// panel built from RAM atoms, their slices and their initial contents.
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "atomutils/atomutils_names.h"
#include "cellaccess/cellaccess.h"
#include "fieldstore/fieldstore.h"
#include "fieldstore/idb_instance_data.h"
#include "instancetree/hdb_name_marks.h"
#include "netlistcore/netlistcore_ram.h"
#include "noticeboard/noticeboard.h"
#include "poolalloc/mem_segment.h"
#include "ramestimator/ramestimator.h"
#include "reportstore/rdb_memory.h"
#include "reportstore/rdb_report_gen.h"
#include "routinggraph/dygr_clock_region_rects.h"
#include "rpt_manager.h"
#include "rpt_pin_fixture.h"
#include "siteplaces/siteplaces.h"
#include "switchreader/switchreader.h"

namespace
{
// The value every test expects at logical word a, bit b.
bool pattern(uint32_t a, uint32_t b)
{
    // Address and bit have different factors, so a swapped or shifted read shows up: (0,2) gives 6
    // % 5 = 1, set, while (2,0) gives 14 % 5 = 4, clear. Moving by 8 words also changes cells:
    // address 3 of bit 0 gives 1, set, but address 11 gives 2, clear.
    return (a * 7 + b * 3) % 5 < 2;
}

// One data output of a RAM atom: the logical bit it carries and the logical
// addresses it covers.
struct RAM_OUTPUT
{
    uint32_t bit;
    int32_t first;
    // Inclusive, so an output covers last - first + 1 addresses.
    int32_t last;
};

// A RAM atom of depth words by as many bits as outputs, holding the part of
// the logical RAM the outputs cover; its content is laid out column-major.
struct RAM_ATOM_DESC
{
    std::string name;
    HDB_INSTANCE_NAME *logical = nullptr;
    // Width and depth are those of the whole logical RAM, not of this atom. An atom holding words
    // 8 to 15 of a 16-word RAM still gives 16 here.
    uint32_t logical_width = 0;
    uint32_t logical_depth = 0;
    std::vector<RAM_OUTPUT> outputs;
    // The content tests rely on this default: the same atom in single-port mode gives no memory
    // object.
    CDB_RAM_FLAG_ENUM mode = CDB_RAM_FLAG_INITIALIZED;
};

// Builds RAM atoms whose slices and contents agree with the pattern, then runs the memory-content
// panel over them. The fixture also owns the last report, so the objects a test looks at live no
// longer than the fixture or its next call of contents().
struct MEMORY_FIXTURE : PIN_TABLE_FIXTURE
{
    MEMORY_FIXTURE() : PIN_TABLE_FIXTURE(50, 50)
    {
        // Slice info is kept outside the fixture and reached through static calls, so it is
        // emptied before and after each test; otherwise slices set by one test could still be
        // there for the next.
        CUT_RAM_UTIL::clear_slice_info();
        // Turned on for each fixture. A test that wants the panel off must set the switch after
        // constructing the fixture, or this line overrides it.
        cfg_set_value("enable_display_memory_content_report_for_DVL_PLH", "on");
    }
    ~MEMORY_FIXTURE() { CUT_RAM_UTIL::clear_slice_info(); }

    // Creates a child of the root on each call, so a test that splits one RAM over several atoms
    // calls this once and passes the same pointer to each of them.
    HDB_INSTANCE_NAME *logical(const std::string &name) { return tree.top_ns().get_root()->create_child(name); }

    // Gives the atom one port-A data output per descriptor entry, each with a slice telling which
    // logical bit and addresses it holds, then stores the bits, the port shape and the mode. The
    // atom comes back so that a test can mark it or replace its content.
    CDB_ATOM_NODE *ram(const RAM_ATOM_DESC &desc)
    {
        // The local variable hides the fixture's method of the same name inside its own
        // initialiser, so the call needs this->.
        CDB_ATOM_NODE *atom = this->atom(desc.name, CDB_ATOM_TYPE_RAM);
        const uint32_t width = static_cast<uint32_t>(desc.outputs.size());
        // The depth is taken from the first output alone, so the outputs of one descriptor must
        // cover equally many addresses. With no outputs the range 0..-1 gives a depth of 0 and
        // empty content.
        const int32_t first = desc.outputs.empty() ? 0 : desc.outputs[0].first;
        const int32_t last = desc.outputs.empty() ? -1 : desc.outputs[0].last;
        const uint32_t depth = static_cast<uint32_t>(last - first + 1);
        std::vector<bool> content(static_cast<size_t>(depth) * width);
        for (uint32_t j = 0; j < width; ++j)
        {
            CDB_ATOM_OTERM *oterm = atom->add_oterm(CDB_RAM_PORT_A_DATAOUT);
            CDB_RAM_SLICE_INFO slice("", desc.logical_depth, desc.logical_width);
            // The slice is built with an empty name and tied to the logical RAM by its instance
            // name here, which is where the tests expect the object's name to come from.
            slice.set_logical_name(desc.logical);
            slice.set_bit_number(desc.outputs[j].bit);
            slice.set_address_range(desc.outputs[j].first, desc.outputs[j].last);
            CUT_RAM_UTIL::set_slice_info(oterm, slice);
            // Column j starts at j * depth, while the value comes from the logical address. For an
            // atom over words 8..15, bit 2 of word 9 is j = 2, i = 1, so index 17 holds pattern(9,
            // 2).
            for (uint32_t i = 0; i < depth; ++i)
                content[static_cast<size_t>(j) * depth + i] =
                    pattern(static_cast<uint32_t>(desc.outputs[j].first) + i, desc.outputs[j].bit);
        }
        // The port is shaped in the atom's own addresses, which start at 0 even when the slices
        // start higher: words 8..15 of the logical RAM are 0..7 here. The content below is given
        // the same shape.
        CUT_RAM_UTIL::set_port_shape(atom, CDB_RAM_PORT_A, width, 0, static_cast<int32_t>(depth) - 1);
        CUT_RAM_UTIL::set_content(atom, content,
                                  {CDB_RAM_PORT_A, 0, static_cast<int>(depth) - 1, static_cast<int>(width)});
        CUT_RAM_UTIL::set_ram_mode(atom, CDB_RAM_PORT_A, desc.mode);
        return atom;
    }

    // Panel 54 through the manager into a folder of our own: the memory
    // objects filed, in order.
    std::vector<const RDB_MEMORY_OBJECT *> contents()
    {
        RDB_FOLDER_OBJECT results("Fitter");
        RPT_MANAGER manager(&facade, &results, CUT_RPT_REPORT_MODE::DEFAULT);
        // Replaces the folder of an earlier call, so pointers returned by that call must not be
        // used afterwards. Held as a member because the manager and the results folder end with
        // this method while the returned pointers are still needed.
        report = std::make_unique<RDB_FOLDER_OBJECT>("Report");
        manager.collect_report_panel(RPT_PANEL_MEMORY_CONTENT, true, report.get());
        std::vector<const RDB_MEMORY_OBJECT *> objects;
        for (const RDB_OBJECT *o : report->get_objects())
        {
            // Anything in the folder that is not a memory object fails the test by name but is
            // left out of the list, so callers can go on without null checks.
            const auto *memory = dynamic_cast<const RDB_MEMORY_OBJECT *>(o);
            EXPECT_NE(memory, nullptr) << o->get_name();
            if (memory != nullptr)
                objects.push_back(memory);
        }
        return objects;
    }

    // Owns the folder behind the pointers contents() returns.
    std::unique_ptr<RDB_FOLDER_OBJECT> report;
};

// The cells that differ from the pattern, as "address:bit" texts.
std::vector<std::string> cells_off_pattern(const RDB_MEMORY_OBJECT &memory,
                                           const std::function<bool(uint32_t, uint32_t)> &expected)
{
    // Returning the differing cells instead of a bool lets a failed comparison print which ones
    // are wrong. A grid of no words or no bits also gives an empty list, so the size needs its own
    // check where it matters.
    std::vector<std::string> off;
    for (uint32_t a = 0; a < memory.get_depth(); ++a)
    {
        for (uint32_t b = 0; b < memory.get_width(); ++b)
        {
            // Only a stored one counts as set; any other cell value is treated as clear.
            if ((memory.get_value_at(a, b) == CDB_CAM_DATA_ONE) != expected(a, b))
                off.push_back(std::to_string(a) + ":" + std::to_string(b));
        }
    }
    return off;
}

// Outputs carrying bits [bit0, bit0 + n) over addresses first..last.
std::vector<RAM_OUTPUT> data_outputs(uint32_t bit0, uint32_t n, int32_t first, int32_t last)
{
    // For example data_outputs(2, 2, 0, 15) gives bits 2 and 3, both over the 16 words 0 to 15.
    std::vector<RAM_OUTPUT> v;
    for (uint32_t b = 0; b < n; ++b)
        v.push_back({bit0 + b, first, last});
    return v;
}
} // namespace

// ---- the logical memory content model

TEST(RptLogicalMemory, GridSizesChecksAndNames)
{
    kvfixtures::INSTANCE_TREE tree = kvfixtures::build_instance_tree("");
    HDB_INSTANCE_NAME *name = tree.top_ns().get_root()->create_child("ram");
    RPT_LOGICAL_MEMORY memory(name);
    // Reading or writing before the grid is allocated is an internal error, not a clear cell.
    EXPECT_INTERNAL_ERROR(memory.get_value_at(0, 0), "m_data != 0");
    EXPECT_INTERNAL_ERROR(memory.set_value_at(0, 0, CDB_CAM_DATA_ONE), "m_data != 0");
    // Allocation takes the width first and then the depth, while the cell accessors take the
    // address first and then the bit.
    memory.allocate_memory_content(3, 2);
    EXPECT_EQ(memory.get_width(), 3u);
    EXPECT_EQ(memory.get_depth(), 2u);
    memory.set_value_at(1, 2, CDB_CAM_DATA_ONE);
    // Allocating again at the same size must keep what is stored. Several atoms can fill parts of
    // one logical RAM, so a second one must not wipe the cells of the first.
    memory.allocate_memory_content(3, 2);
    EXPECT_EQ(memory.get_value_at(1, 2), CDB_CAM_DATA_ONE);
    EXPECT_EQ(memory.get_value_at(0, 2), CDB_CAM_DATA_ZERO);
    // A different width or depth for the same RAM is refused, even a smaller one.
    EXPECT_INTERNAL_ERROR(memory.allocate_memory_content(4, 2), "Logical memory map is messed up!");
    EXPECT_INTERNAL_ERROR(memory.allocate_memory_content(3, 1), "Logical memory map is messed up!");
    // Both limits are exclusive: with depth 2 and width 3 the last cell is address 1, bit 2, so
    // address 2 and bit 3 are the first ones refused.
    EXPECT_INTERNAL_ERROR(memory.get_value_at(2, 0), "address < m_depth");
    EXPECT_INTERNAL_ERROR(memory.set_value_at(0, 3, CDB_CAM_DATA_ONE), "bit_number < m_data_width");
    // The address width is stored as given; the model is not asked to derive it from the depth.
    memory.set_address_width(1);
    EXPECT_EQ(memory.get_address_width(), 1u);
    EXPECT_EQ(memory.get_logical_iname(), name);
    EXPECT_EQ(memory.get_logical_name(), name->get_hierarchy_path());

    RPT_LOGICAL_MEMORY empty(name);
    // A depth of 0 still counts as allocated: the read below fails on the address range and not on
    // the missing data.
    empty.allocate_memory_content(4, 0);
    EXPECT_INTERNAL_ERROR(empty.get_value_at(0, 0), "address < m_depth");

    // A memory without an instance name is allowed and gets a fixed text as its name, so callers
    // need not test for null before asking for it.
    RPT_LOGICAL_MEMORY unnamed(nullptr);
    EXPECT_EQ(unnamed.get_logical_iname(), nullptr);
    EXPECT_EQ(unnamed.get_logical_name(), "NO_NAME");
}

// ---- panel 54

TEST(RptMemoryContents, SplitByAddressGivesOneObjectOfTheWholeRam)
{
    MEMORY_FIXTURE f;
    HDB_INSTANCE_NAME *mem = f.logical("mem16x4");
    f.ram({"lo", mem, 4, 16, data_outputs(0, 4, 0, 7)});
    // This atom's own address 0 is logical word 8. If the slice's first address were ignored, its
    // rows would land on words 0..7 and leave the upper half clear.
    f.ram({"hi", mem, 4, 16, data_outputs(0, 4, 8, 15)});
    const auto objects = f.contents();
    ASSERT_EQ(objects.size(), 1u);
    const RDB_MEMORY_OBJECT &m = *objects[0];
    EXPECT_EQ(m.get_name(), mem->get_hierarchy_path());
    EXPECT_EQ(m.get_title(), mem->get_hierarchy_path());
    EXPECT_EQ(m.get_depth(), 16u);
    EXPECT_EQ(m.get_width(), 4u);
    // 16 words need addresses 0 to 15, hence four bits.
    EXPECT_EQ(m.get_address_width(), 4u);
    EXPECT_EQ(m.get_creator_module(), "FIT");
    EXPECT_EQ(m.get_segment(), mem_get_default_segment());
    EXPECT_EQ(cells_off_pattern(m, pattern), std::vector<std::string>{});
}

// Atoms that share the address range but carry different bits must merge into one grid, each
// writing its own columns without touching those of the other atom.
TEST(RptMemoryContents, SplitByBitsEachAtomFillsItsColumns)
{
    {
        // The inner scope ends this fixture before the next one is built, since both clear the
        // same slice info.
        MEMORY_FIXTURE f;
        HDB_INSTANCE_NAME *mem = f.logical("mem");
        f.ram({"b01", mem, 4, 16, data_outputs(0, 2, 0, 15)});
        f.ram({"b23", mem, 4, 16, data_outputs(2, 2, 0, 15)});
        // A second RAM, met later: a second object, in order of first meeting.
        HDB_INSTANCE_NAME *rom = f.logical("rom");
        // ROM mode is reported as well as the initialised mode. The depth of 3 is no power of two,
        // so the address width is rounded up to 2.
        f.ram({"r", rom, 2, 3, data_outputs(0, 2, 0, 2), CDB_RAM_FLAG_ROM});
        const auto objects = f.contents();
        ASSERT_EQ(objects.size(), 2u);
        EXPECT_EQ(cells_off_pattern(*objects[0], pattern), std::vector<std::string>{});
        EXPECT_EQ(objects[1]->get_name(), rom->get_hierarchy_path());
        EXPECT_EQ(objects[1]->get_address_width(), 2u);
        EXPECT_EQ(cells_off_pattern(*objects[1], pattern), std::vector<std::string>{});
    }
    // Only the columns one atom carries: the others stay clear.
    MEMORY_FIXTURE f;
    HDB_INSTANCE_NAME *half = f.logical("half");
    f.ram({"b23", half, 4, 16, data_outputs(2, 2, 0, 15)});
    const auto one = f.contents();
    ASSERT_EQ(one.size(), 1u);
    // Cells of bits 0 and 1 must be clear even where the pattern is set, as at address 0, bit 0. A
    // slice written to column 0 instead of its own bit number would show here.
    EXPECT_EQ(cells_off_pattern(*one[0], [](uint32_t a, uint32_t b) { return b >= 2 && pattern(a, b); }),
              std::vector<std::string>{});
}

// The address width is the number of bits needed for the highest address, but at least 1: depth
// 1024 ends at address 1023 and takes 10 bits, depth 1025 adds address 1024 and takes 11. A single
// word still has width 1.
TEST(RptMemoryContents, AddressWidthsOfLogicalDepths)
{
    const struct
    {
        uint32_t depth;
        uint32_t address_width;
    } cases[] = {{1, 1}, {2, 1}, {3, 2}, {1024, 10}, {1025, 11}};
    for (const auto &c : cases)
    {
        // A new fixture for each depth, so that the RAM of the previous case does not add a second
        // object.
        MEMORY_FIXTURE f;
        f.ram({"r", f.logical("m"), 1, c.depth, data_outputs(0, 1, 0, static_cast<int32_t>(c.depth) - 1)});
        const auto objects = f.contents();
        ASSERT_EQ(objects.size(), 1u) << c.depth;
        EXPECT_EQ(objects[0]->get_address_width(), c.address_width) << c.depth;
        EXPECT_EQ(cells_off_pattern(*objects[0], pattern), std::vector<std::string>{}) << c.depth;
    }
}

// Each case starts from a small RAM and changes one property that keeps it out of the report. The
// expected result is an empty folder, not an empty object or an error.
TEST(RptMemoryContents, RamsThatAreNotReportedGiveNoObject)
{
    const struct
    {
        const char *what;
        // Builds the case inside a fresh fixture. It is a function because the atoms can only be
        // made once that fixture exists.
        std::function<void(MEMORY_FIXTURE &)> build;
    } cases[] = {
        {"uninitialised",
         [](MEMORY_FIXTURE &f) { f.ram({"r", f.logical("m"), 2, 4, data_outputs(0, 2, 0, 3), CDB_RAM_FLAG_SINGLE_PORT}); }},
        {"dummy slice",
         [](MEMORY_FIXTURE &f) { f.ram({"r", f.logical("mFITTER_CREATED_DUMMY_SLICE"), 2, 4, data_outputs(0, 2, 0, 3)}); }},
        {"encrypted file",
         [](MEMORY_FIXTURE &f)
         { hdb_set_from_encrypted_file(f.ram({"r", f.logical("m"), 2, 4, data_outputs(0, 2, 0, 3)})->get_instance_name()); }},
        {"encrypted IP",
         [](MEMORY_FIXTURE &f) {
             // The mark goes on the instance name of the atom, not on that of the logical RAM.
             hdb_set_from_encrypted_lumeta_ip(
                 f.ram({"r", f.logical("m"), 2, 4, data_outputs(0, 2, 0, 3)})->get_instance_name());
         }},
        {"LUTRAM",
         [](MEMORY_FIXTURE &f) { f.ram({"r", f.logical("m"), 2, 4, data_outputs(0, 2, 0, 3)})->set_lutram(true); }},
        {"no content",
         [](MEMORY_FIXTURE &f)
         {
             // Replaces the pattern with no bits at all while the shape still claims 4 words of 2
             // bits, so it is the missing content that leaves the RAM out.
             CUT_RAM_UTIL::set_content(f.ram({"r", f.logical("m"), 2, 4, data_outputs(0, 2, 0, 3)}),
                                       std::vector<bool>(), {CDB_RAM_PORT_A, 0, 3, 2});
         }},
    };
    for (const auto &c : cases)
    {
        MEMORY_FIXTURE f;
        c.build(f);
        // Without this, the debug line recorded by the previous case would satisfy the check
        // below.
        msg_clear_recorded();
        EXPECT_EQ(f.contents().size(), 0u) << c.what;
        EXPECT_TRUE(kvtest::has_debug_line("RPT", "No!! m_memory_list is empty.")) << c.what;
    }
}

// The marker keeps a RAM out when something stands before it in the path, as in the case above,
// where an "m" precedes it. At position 0 the RAM is still reported.
TEST(RptMemoryContents, DummySliceAtTheStartOfThePathCounts)
{
    MEMORY_FIXTURE f;
    HDB_INSTANCE_NAME *mem = f.logical("FITTER_CREATED_DUMMY_SLICE");
    // Guards the premise: if the path gained a prefix, the marker would no longer be at position 0
    // and the test would cover the other case.
    ASSERT_EQ(mem->get_short_hpath().find("FITTER_CREATED_DUMMY_SLICE"), 0u);
    f.ram({"r", mem, 2, 4, data_outputs(0, 2, 0, 3)});
    EXPECT_EQ(f.contents().size(), 1u);
}

// A narrower port-B view: rows of the port-B width, read at the port-A
// stride; positions past the working copy read clear instead of failing.
TEST(RptMemoryContents, PortBViewReadsAtThePortAStrideAndPastTheEndAsClear)
{
    MEMORY_FIXTURE f;
    HDB_INSTANCE_NAME *mem = f.logical("m");
    CDB_ATOM_NODE *atom = f.ram({"r", mem, 2, 4, data_outputs(0, 2, 0, 3)});
    // Port B: 8 words of one bit. Column-major over the 8 bits is the bits
    // in order, and so is the row-major copy.
    std::vector<bool> content(8);
    // Set bits that do not repeat with a stride of 2 or 4, so a read at the wrong stride gives
    // different cells.
    for (size_t k : {0u, 3u, 5u, 6u})
        content[k] = true;
    // Replaces the port-A content that ram() stored. The port-A shape and the slices stay, and
    // these still describe 4 words of 2 bits.
    CUT_RAM_UTIL::set_content(atom, content, {CDB_RAM_PORT_B, 0, 7, 1});
    // The slices: bit 0 reads k = 0, 2, 4, 6 and bit 1 reads k = 1, 3, 5, 7.
    auto objects = f.contents();
    ASSERT_EQ(objects.size(), 1u);
    // The port-A width of 2 is the stride: address 1, bit 1 reads k = 3, which is set, and address
    // 2, bit 0 reads k = 4, which is clear.
    const auto k_of = [](uint32_t a, uint32_t b) { return a * 2 + b; };
    EXPECT_EQ(cells_off_pattern(*objects[0], [&](uint32_t a, uint32_t b)
                                { return bool(content[k_of(a, b)]); }),
              std::vector<std::string>{});

    // Port A now twice as wide as the atom's content allows: the reads of
    // the upper words fall past the copy and read clear.
    CUT_RAM_UTIL::set_port_shape(atom, CDB_RAM_PORT_A, 4, 0, 3);
    // Also replaces the earlier report, so the old pointers are overwritten in the same step.
    objects = f.contents();
    ASSERT_EQ(objects.size(), 1u);
    // With a stride of 4, address 1, bit 1 reads position 5, which is set, while address 2 starts
    // at position 8, just past the 8 bits. The bound is tested first so that the expectation
    // itself does not index past the content.
    EXPECT_EQ(cells_off_pattern(*objects[0], [&](uint32_t a, uint32_t b)
                                { return a * 4 + b < 8 && content[a * 4 + b]; }),
              std::vector<std::string>{});
}

TEST(RptMemoryContents, FiledUnderTheContentFolderOneLinePerWord)
{
    MEMORY_FIXTURE f;
    f.ram({"r", f.logical("m"), 2, 4, data_outputs(0, 2, 0, 3)});
    RDB_FOLDER_OBJECT results("Fitter");
    {
        RPT_MANAGER manager(&f.facade, &results, CUT_RPT_REPORT_MODE::DEFAULT);
        // With no folder given, the panel goes into the results under its section and content
        // folder. The other tests pass their own folder and so skip this path.
        manager.collect_report_panel(RPT_PANEL_MEMORY_CONTENT, true, nullptr);
    }
    const auto *section = dynamic_cast<const RDB_FOLDER_OBJECT *>(results.find_object(RDB_RESOURCE_USAGE_SECTION_NAME));
    ASSERT_NE(section, nullptr);
    const auto *folder = dynamic_cast<const RDB_FOLDER_OBJECT *>(section->find_object(RDB_MEMORY_CONTENT_FOLDER_NAME));
    ASSERT_NE(folder, nullptr);
    ASSERT_EQ(folder->get_objects().size(), 1u);
    // One line per word, the highest bit first.
    RDB_REPORT_GEN gen(folder->get_objects()[0], "t");
    const std::string text = gen.render(false);
    std::string words;
    // Builds "0: 01", "1: 10", "2: 00", "3: 01". Words 0 and 1 differ when their bits are
    // reversed, so the bit order is really tested.
    for (uint32_t a = 0; a < 4; ++a)
        words += std::to_string(a) + ": " + (pattern(a, 1) ? "1" : "0") + (pattern(a, 0) ? "1" : "0") + "\n";
    // The four lines are searched for as one text, so they must follow each other in address order
    // with nothing between them.
    EXPECT_NE(text.find(words), std::string::npos) << text;

}

TEST(RptMemoryContents, SwitchOffFilesNothing)
{
    MEMORY_FIXTURE f;
    // Must follow the fixture, whose constructor turns the switch on. The RAM below is otherwise
    // one that gives an object, so the switch alone explains the empty result.
    cfg_set_value("enable_display_memory_content_report_for_DVL_PLH", "off");
    f.ram({"r", f.logical("m"), 2, 4, data_outputs(0, 2, 0, 3)});
    EXPECT_EQ(f.contents().size(), 0u);
}

// ---- panel 53

namespace
{
struct PHYSICAL_OUTPUT
{
    // The data port decides how the addresses are counted: a later slice on the same port replaces
    // an earlier one, and the two ports are compared, not added.
    int port_type;
    int32_t first;
    int32_t last;
    // An unconnected output is not counted, whatever range its slice covers.
    bool connected = true;
};

// A RAM atom placed at the named block (gid), whose data outputs belong to
// the logical RAM; connected outputs drive a register.
CDB_ATOM_NODE *placed_ram(MEMORY_FIXTURE &f, const std::string &name, int32_t gid, const std::string &block,
                          HDB_INSTANCE_NAME *logical, const std::vector<PHYSICAL_OUTPUT> &outs)
{
    // Atoms given the same gid and block name share one physical block, which is how a test puts
    // two logical RAMs into one row.
    f.device->get_die_info()->set_location(gid, block, static_cast<DEV_ELEMENT_ENUM>(261),
                                           DEV_LOCATION({{DEV_LOCATION_X, gid}, {DEV_LOCATION_Y, 0}}));
    CDB_ATOM_NODE *atom = f.atom(name, CDB_ATOM_TYPE_RAM);
    atom->set_location_index(gid);
    for (const PHYSICAL_OUTPUT &o : outs)
    {
        CDB_ATOM_OTERM *oterm = atom->add_oterm(o.port_type);
        // Depth and width are the same for every output here because the bits come from the
        // address range alone: a slice over 0..20479 counts 20480 bits in spite of the 4096.
        CDB_RAM_SLICE_INFO slice("", 4096, 1);
        slice.set_logical_name(logical);
        slice.set_address_range(o.first, o.last);
        CUT_RAM_UTIL::set_slice_info(oterm, slice);
        // The register's name includes the output's index, so each output of an atom drives a
        // register of its own.
        if (o.connected)
            kvfixtures::wire(oterm, f.atom(name + "_q" + std::to_string(oterm->get_index()), CDB_ATOM_TYPE_REGISTER, 1, 1)
                                        ->get_input_term(0));
    }
    return atom;
}

// Takes ownership of the table and copies its footer and texts out before it is destroyed. Row 0
// of the result is the header.
TABLE_TEXTS physical(MEMORY_FIXTURE &f, std::string *footer = nullptr)
{
    std::unique_ptr<RPT_COLLECTOR> c = f.collector();
    std::unique_ptr<RDB_OBJECT> table(c->collect_physical_memories());
    if (footer != nullptr)
        *footer = table->get_footer();
    return kvtest::table_texts(table.get());
}

const std::vector<std::string> s_physical_header = {"Physical RAM Location", "Physical RAM Usage Bits",
                                                     "Physical RAM Usage Percentage", "Logical RAM Name"};
} // namespace

TEST(RptPhysicalMemories, BitsPerBlockFromTheLastSliceOfEachPort)
{
    MEMORY_FIXTURE f;
    HDB_INSTANCE_NAME *m1 = f.logical("m1");
    HDB_INSTANCE_NAME *m2 = f.logical("m2");
    HDB_INSTANCE_NAME *m3 = f.logical("m3");
    const int A = CDB_RAM_PORT_A_DATAOUT;
    const int B = CDB_RAM_PORT_B_DATAOUT;
    // One block shared by two atoms of two RAMs, 512 + 256 bits; m1 again
    // through a third atom (shown once).
    placed_ram(f, "a1", 100, "R20K_X1_Y1", m1, {{A, 0, 511}});
    // The unconnected port-A output covers 1024 addresses and would win over port B's 256 if it
    // were counted.
    placed_ram(f, "a2", 100, "R20K_X1_Y1", m2, {{B, 0, 255}, {A, 0, 1023, false}});
    placed_ram(f, "a3", 100, "R20K_X1_Y1", m1, {{A, 0, 0}});
    // The last slice of each port counts, the larger port wins: 1024.
    placed_ram(f, "b", 101, "R20K_X2_Y1", m3, {{A, 0, 99}, {A, 0, 1023}, {B, 0, 511}});
    // A full block and a single bit.
    placed_ram(f, "c", 102, "R20K_X3_Y1", m3, {{B, 0, 20479}});
    // Both ends are inclusive, so 7..7 is one bit.
    placed_ram(f, "d", 103, "R20K_X4_Y1", m3, {{A, 7, 7}});
    // Left out: no logical RAM, nothing connected, no address covered, a
    // LUTRAM.
    placed_ram(f, "e", 104, "R20K_X5_Y1", nullptr, {{A, 0, 9}});
    placed_ram(f, "g", 105, "R20K_X6_Y1", m3, {{A, 0, 9, false}});
    // The last address lies just below the first, which makes 5..4 an empty range of 0 bits.
    placed_ram(f, "h", 106, "R20K_X7_Y1", m3, {{A, 5, 4}});
    placed_ram(f, "l", 107, "R20K_X8_Y1", m3, {{A, 0, 9}})->set_lutram(true);
    std::string footer;
    // Rows run from the least to the most used block. X1 adds up its atoms: 512 + 256 + 1 = 769
    // bits, and 769 / 20480 is 3.8 percent. One bit rounds to 0.0 but still has a row.
    EXPECT_EQ(physical(f, &footer), (TABLE_TEXTS{s_physical_header,
                                                 {"R20K_X4_Y1", "1", "0.0", "m3"},
                                                 {"R20K_X1_Y1", "769", "3.8", "m1, m2"},
                                                 {"R20K_X2_Y1", "1024", "5.0", "m3"},
                                                 {"R20K_X3_Y1", "20480", "100.0", "m3"}}));
    EXPECT_EQ(footer, "Note: This table shows up to 500 physical rams that are least utilized. You can change this "
                      "number by setting PHYSICAL_RAM_RPT_MAX_ROW in ksf file.");
}

// The setting limits the rows and appears in the footer. A negative value or none gives the
// default of 500, while 0 is taken literally and leaves only the header.
TEST(RptPhysicalMemories, MaximumRowsFromTheRevisionsSetting)
{
    const struct
    {
        const char *setting;
        size_t rows;
        const char *limit;
    } cases[] = {{"2", 2, "2"}, {"-5", 5, "500"}, {"0", 0, "0"}, {"", 5, "500"}};
    for (const auto &c : cases)
    {
        MEMORY_FIXTURE f;
        // The empty case leaves the option unset rather than storing an empty text.
        if (*c.setting != '\0')
            f.section->set_string_option(1192, c.setting);
        HDB_INSTANCE_NAME *m = f.logical("m");
        // Bits 30, 10, 20, 10, 40 at X1..X5: the two least used are the two
        // of 10 bits, in order of their locations.
        const int32_t bits[] = {30, 10, 20, 10, 40};
        // The ranges start at 0 and end at bits - 1, so the address count equals the bits wanted.
        for (int i = 0; i < 5; ++i)
            placed_ram(f, "r" + std::to_string(i), 200 + i, "R20K_X" + std::to_string(i + 1) + "_Y1", m,
                       {{CDB_RAM_PORT_A_DATAOUT, 0, bits[i] - 1}});
        std::string footer;
        const TABLE_TEXTS rows = physical(f, &footer);
        ASSERT_EQ(rows.size(), c.rows + 1) << c.setting;
        // The order can only be checked when at least two rows are shown. Equal counts are settled
        // by location, so X2 comes before X4, and with a limit of 2 the larger blocks drop out.
        if (c.rows >= 2)
        {
            EXPECT_EQ(rows[1][0], "R20K_X2_Y1") << c.setting;
            EXPECT_EQ(rows[2][0], "R20K_X4_Y1") << c.setting;
        }
        EXPECT_NE(footer.find(std::string("up to ") + c.limit + " physical rams"), std::string::npos) << footer;
    }
}

// ---- panel 52

namespace
{
// A block RAM atom whose port-A data outputs carry bits [bit0, bit0 + n) of
// the logical RAM over first..last, each driving a register; placed at gid
// (an element-261 block) unless gid is negative.
CDB_ATOM_NODE *block_ram(MEMORY_FIXTURE &f, const std::string &name, const std::string &logical, uint32_t width,
                         uint32_t depth, uint32_t bit0, uint32_t n, int32_t first, int32_t last, int32_t gid = -1)
{
    CDB_ATOM_NODE *atom = f.atom(name, CDB_ATOM_TYPE_RAM);
    // Without a gid the atom has no location at all, which the tests use for RAMs that are not
    // placed yet.
    if (gid >= 0)
    {
        f.device->get_die_info()->set_location(gid, "R20K_X" + std::to_string(gid) + "_Y1",
                                               static_cast<DEV_ELEMENT_ENUM>(261),
                                               DEV_LOCATION({{DEV_LOCATION_X, gid}, {DEV_LOCATION_Y, 1}}));
        atom->set_location_index(gid);
        atom->set_location_element(261);
    }
    for (uint32_t b = 0; b < n; ++b)
    {
        CDB_ATOM_OTERM *oterm = atom->add_oterm(CDB_RAM_PORT_A_DATAOUT);
        // The RAM is identified by its name here, so atoms given the same text are joined into one
        // row.
        CDB_RAM_SLICE_INFO slice(logical, depth, width, "init.mif");
        slice.set_bit_number(bit0 + b);
        // All outputs of one atom cover the same addresses and differ only in their bit.
        slice.set_address_range(first, last);
        CUT_RAM_UTIL::set_slice_info(oterm, slice);
        kvfixtures::wire(oterm, f.atom(name + "_q" + std::to_string(b), CDB_ATOM_TYPE_REGISTER, 1, 1)->get_input_term(0));
    }
    CUT_RAM_UTIL::set_port_shape(atom, CDB_RAM_PORT_A, n, 0, last - first);
    CUT_RAM_UTIL::set_ram_mode(atom, CDB_RAM_PORT_A, CDB_RAM_FLAG_SINGLE_PORT);
    return atom;
}

TABLE_TEXTS logical_table(MEMORY_FIXTURE &f, std::string *footer = nullptr)
{
    std::unique_ptr<RPT_COLLECTOR> c = f.collector();
    std::unique_ptr<RDB_OBJECT> table(c->collect_logical_memories());
    // No table becomes an empty result, which differs from a table without RAMs: that one still
    // has its header row.
    if (table == nullptr)
        return {};
    if (footer != nullptr)
        *footer = table->get_footer();
    return kvtest::table_texts(table.get());
}

// Finds a cell by its column title, so the tests do not depend on the column order. Needs at least
// the header row. A missing title gives a marker text, so asking for row 0 tests whether the
// column exists.
std::string column(const TABLE_TEXTS &rows, size_t r, const std::string &title)
{
    const auto it = std::find(rows[0].begin(), rows[0].end(), title);
    if (it == rows[0].end())
        return "<no column>";
    return rows.at(r).at(static_cast<size_t>(it - rows[0].begin()));
}
} // namespace

TEST(RptLogicalMemories, RowsByNameWithJoinedLocationsAndBlockCounts)
{
    MEMORY_FIXTURE f;
    // "b|ram" split over four placed blocks by address; "a|ram" one placed
    // block; netlist order puts "b" first, the table "a" first.
    for (int i = 0; i < 4; ++i)
        block_ram(f, "b" + std::to_string(i), "b|ram", 32, 4096, 0, 2, i * 1024, i * 1024 + 1023, 10 + i);
    block_ram(f, "a", "a|ram", 1, 16, 0, 1, 0, 15, 20);
    std::string footer;
    const TABLE_TEXTS rows = logical_table(f, &footer);
    // One header and two logical RAMs: the four atoms named "b|ram" are joined into one row.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1][0], "a|ram");
    EXPECT_EQ(rows[2][0], "b|ram");
    EXPECT_EQ(column(rows, 2, RDB_TBLE_HDR_LOCATION), "R20K_X10_Y1, R20K_X11_Y1, R20K_X12_Y1, R20K_X13_Y1");
    EXPECT_EQ(column(rows, 2, RDB_TBLE_HDR_PORTA_DEPTH), "4096");
    EXPECT_EQ(column(rows, 2, RDB_TBLE_HDR_PORTA_WIDTH), "32");
    EXPECT_EQ(column(rows, 2, RDB_TBLE_HDR_PORTB_DEPTH), RDB_NONE);
    // The size is that of the logical RAM, 4096 x 32 = 131072, although the atoms carry only two
    // of the 32 bits.
    EXPECT_EQ(column(rows, 2, RDB_TBLE_HDR_SIZE), "131072");
    // The blocks are stacked by address, 4 x 1024 = 4096 words. They all carry bits 0 and 1, so
    // the implemented width below stays 2 and does not become 8.
    EXPECT_EQ(column(rows, 2, RDB_TBLE_HDR_IMPL_PORTA_DEPTH), "4096");
    EXPECT_EQ(column(rows, 2, RDB_TBLE_HDR_IMPL_PORTA_WIDTH), "2");
    // Single port: each port-A output uses its 1024 addresses.
    EXPECT_EQ(column(rows, 2, RDB_TBLE_HDR_IMPLEMENTATION_BITS), "8192");
    EXPECT_EQ(column(rows, 2, RDB_TBLE_HDR_MIF), "None");
    EXPECT_EQ(column(rows, 2, RDB_TBLE_HDR_MODE), RDB_RAM_MODE_SINGLE_PORT);
    EXPECT_EQ(column(rows, 2, RDB_TBLE_HDR_CLOCK_MODE), "No clocks.");
    EXPECT_EQ(footer, "Note: Fitter may spread logical memories into multiple blocks to improve timing. The actual "
                      "required RAM blocks can be found in the Fitter Resource Usage section.");
    // The same table twice.
    EXPECT_EQ(logical_table(f), rows);
}

TEST(RptLogicalMemories, BlockCountsUnplacedRamsFailureReasonsAndTheConversionColumn)
{
    MEMORY_FIXTURE f;
    f.basic().set_element(DEV_ELEMENT_DESC(static_cast<DEV_ELEMENT_ENUM>(261), {{{0, "Block"}}, {}, {}}));
    f.basic().set_element(DEV_ELEMENT_DESC(static_cast<DEV_ELEMENT_ENUM>(259), {{{0, "Other"}}, {}, {}}));
    // The count columns are titled with the element's name and an added "s", so the titles are
    // derived in the same way here.
    const std::string type0 = rpt_get_device_element_name(static_cast<DEV_ELEMENT_ENUM>(261)) + "s";
    const std::string other = rpt_get_device_element_name(static_cast<DEV_ELEMENT_ENUM>(259)) + "s";
    for (int i = 0; i < 4; ++i)
        block_ram(f, "p" + std::to_string(i), "placed", 8, 512, 0, 1, i * 128, i * 128 + 127, 30 + i);
    CDB_ATOM_NODE *u = block_ram(f, "u", "unplaced", 8, 64, 0, 8, 0, 63);
    CDB_ATOM_NODE *w = block_ram(f, "w", "width", 8, 64, 0, 8, 0, 63);
    // The failure reasons are stored per atom in this database, so it must exist before the first
    // of them is set.
    IDB_DATABASE::create_instance();
    // The code 8 is shown as mixed width and 40 as unknown. The placed RAM gets no code, and its
    // row reads "Yes".
    idb_set_int_data(IDB_DATABASE::get_instance(), IDB_FIELD_LUTRAM_CONVERSION_FAILURE_REASON, u->get_instance_name(), 8);
    idb_set_int_data(IDB_DATABASE::get_instance(), IDB_FIELD_LUTRAM_CONVERSION_FAILURE_REASON, w->get_instance_name(), 40);
    TABLE_TEXTS rows = logical_table(f);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(column(rows, 0, RDB_TBLE_HDR_TYPE), "<no column>"); // the device has element 259
    EXPECT_EQ(column(rows, 1, type0), "4");
    EXPECT_EQ(column(rows, 1, other), "0");
    EXPECT_EQ(column(rows, 1, RDB_TBLE_HDR_LUTRAM_CONVERSION_FAILURE_REASON), "Yes");
    // Unplaced on a family the estimator does not work on: one other block.
    EXPECT_EQ(column(rows, 2, type0), "0");
    EXPECT_EQ(column(rows, 2, other), "1");
    EXPECT_EQ(column(rows, 2, RDB_TBLE_HDR_LUTRAM_CONVERSION_FAILURE_REASON), "No - Mixed Width");
    EXPECT_EQ(column(rows, 3, RDB_TBLE_HDR_LUTRAM_CONVERSION_FAILURE_REASON), "No - Unknown");

    // On a family it works on, the estimator's counts.
    RUTIL_RAM_ESTIMATOR::set_works_on_family(static_cast<DEV_FAMILY_ENUM>(50), true);
    rows = logical_table(f);
    EXPECT_EQ(column(rows, 2, other), "0");
    EXPECT_EQ(column(rows, 2, type0), "1");
    RUTIL_RAM_ESTIMATOR::clear_families();

    cfg_set_value("rpt_include_lutram_conversion_failure_reason", "off");
    rows = logical_table(f);
    // Leaving the column out must shorten the header and the rows alike, or the cells would stand
    // under the wrong titles.
    EXPECT_EQ(rows[0].size(), rows[1].size());
    EXPECT_EQ(column(rows, 0, RDB_TBLE_HDR_LUTRAM_CONVERSION_FAILURE_REASON), "<no column>");
    // The codes are cleared while the database still exists; destroying it comes last.
    idb_clear_int_data(IDB_DATABASE::get_instance());
    IDB_DATABASE::destroy_instance();
}

TEST(RptLogicalMemories, NoRamsGiveAHeaderOnlyTableAndNoDeviceNone)
{
    MEMORY_FIXTURE f;
    // The header row alone: a design without RAMs still gets a table.
    EXPECT_EQ(logical_table(f).size(), 1u);
    DMGR_UTILITY::destroy_device();
    // The fixture's pointer would otherwise still refer to the destroyed device.
    f.device = nullptr;
    EXPECT_EQ(logical_table(f).size(), 0u);
}

// ---- panel 52: LUTRAM and HRAM rows

namespace
{
constexpr int LUTRAM_OUT = 3;
// The loop test finds a wire LUT's output again by this type, so wire_lut() must add it with the
// same constant.
constexpr int WIRE_LUT_OUT = 9;
constexpr int REGISTER_OUT = 10;

// The consumers a LUTRAM output may drive: a register that drives a LUT (or
// nothing), and a wire LUT passing the signal on to the next atom.
CDB_ATOM_NODE *reg(MEMORY_FIXTURE &f, const std::string &name, bool used)
{
    CDB_ATOM_NODE *r = f.atom(name, CDB_ATOM_TYPE_REGISTER, 1, 0);
    CDB_ATOM_OTERM *q = r->add_oterm(REGISTER_OUT);
    // Without a use, the register's output has no fan-out, and a LUTRAM output that ends here
    // counts as dangling.
    if (used)
        kvfixtures::wire(q, f.atom(name + "_use", CDB_ATOM_TYPE_LUT, 1, 1)->get_first_valid_iterm());
    return r;
}
CDB_ATOM_NODE *wire_lut(MEMORY_FIXTURE &f, const std::string &name, CDB_ATOM_NODE *to = nullptr)
{
    CDB_ATOM_NODE *w = f.atom(name, CDB_ATOM_TYPE_LUT, 1, 0);
    w->set_bit(CDB_ATOM_BIT_WIRE_LUT);
    CDB_ATOM_OTERM *out = w->add_oterm(WIRE_LUT_OUT);
    // With no target the path ends at this LUT. The tests use that as a dangling end.
    if (to != nullptr)
        kvfixtures::wire(out, to->add_iterm());
    return w;
}
void drive(CDB_ATOM_OTERM *out, CDB_ATOM_NODE *to)
{
    // Each call adds a new input to the consumer, so one atom can be driven from several places,
    // as the wire loop needs.
    kvfixtures::wire(out, to->add_iterm());
}

// A LUTRAM atom carrying bit `bit` of the logical RAM (depth x width) over
// first..last, with the RAM flags given; placed on a logic element (element
// 645) at gid inside the block site `site` when gid is not negative.
struct LUTRAM_DESC
{
    std::string name;
    HDB_INSTANCE_NAME *logical;
    uint32_t depth = 32;
    uint32_t width = 2;
    uint32_t bit = 0;
    int32_t gid = -1;
    // Has an effect only together with a gid. Without it the atom is located but belongs to no
    // block site.
    int site = -1;
    uint32_t flags = 1u << 3; // simple dual port
};

// Describes the RAM through parameters on the atom and not through slice info; the caller adds the
// outputs and their consumers. A test that wants slices, as the HRAM one does, sets them itself.
CDB_ATOM_NODE *lutram(MEMORY_FIXTURE &f, const LUTRAM_DESC &d)
{
    CDB_ATOM_NODE *atom = f.atom(d.name, CDB_ATOM_TYPE_LCELL, 0, 0);
    atom->set_lutram(true);
    atom->set_element_code(648);
    CGA_INTERFACE *cga = cga_current_interface();
    // The logical RAM is stored as the id of its name, so the name must be given, unlike the null
    // one a slice can have.
    cga->set_uint_data(atom, CUT_LUTRAM_PARAM_NAME_ID, hdb_get_iname_id(d.logical));
    cga->set_uint_data(atom, CUT_LUTRAM_PARAM_DEPTH, d.depth);
    cga->set_uint_data(atom, CUT_LUTRAM_PARAM_WIDTH, d.width);
    cga->set_uint_data(atom, CUT_LUTRAM_PARAM_BIT_NUMBER, d.bit);
    cga->set_uint_data(atom, CUT_LUTRAM_PARAM_FIRST_ADDRESS, 0);
    // The atom covers the whole logical depth. The depth must be at least 1, since 0 - 1 would
    // wrap around in unsigned arithmetic.
    cga->set_uint_data(atom, CUT_LUTRAM_PARAM_LAST_ADDRESS, d.depth - 1);
    CGA_FLAG_SET flags;
    flags.words[0] = d.flags;
    cga->set_flag_set_param(atom, CGA_PARAM_LUTRAM_FLAGS, flags);
    if (d.gid >= 0)
    {
        f.device->get_die_info()->set_location(d.gid, "LE_" + std::to_string(d.gid),
                                               static_cast<DEV_ELEMENT_ENUM>(645),
                                               DEV_LOCATION({{DEV_LOCATION_X, d.gid}, {DEV_LOCATION_Y, 2}}));
        atom->set_location_index(d.gid);
        atom->set_location_element(645);
        // Ties the location to its block site. Atoms with the same site count as one LUTRAM in the
        // table, however many locations they use.
        if (d.site >= 0)
            dygr_set_location_group(f.device->get_die_info()->get_dygr_die_info()->get_place_info(), d.gid, 5, d.site);
    }
    return atom;
}

// Compares whole lines, so the atom's name must match exactly and a longer message with the same
// start is not counted.
size_t count_debug_lines(const std::string &text)
{
    const std::vector<std::string> lines = kvtest::debug_lines("RPT");
    return static_cast<size_t>(std::count(lines.begin(), lines.end(), text));
}

// A base family other than 50 makes the LUTRAM atoms give LUTRAM rows instead of HRAM rows.
const int NOT_HRAM_FAMILY = 51;
} // namespace

TEST(RptLogicalMemories, LutramOutputsThatDangleAreLeftOutOnceAndWireLoopsEnd)
{
    MEMORY_FIXTURE f;
    f.set_families(50, NOT_HRAM_FAMILY);
    HDB_INSTANCE_NAME *ram = f.logical("lram");
    HDB_INSTANCE_NAME *loop = f.logical("loop");
    CDB_ATOM_NODE *l1 = lutram(f, {"l1", ram, 32, 2, 1});
    // Output 0: its first fan-out passes a wire LUT to nothing; its second
    // reaches a used register but is never looked at.
    CDB_ATOM_OTERM *dangling = l1->add_oterm(LUTRAM_OUT);
    drive(dangling, wire_lut(f, "w_end"));
    // The order of these two calls matters: only the first fan-out decides, so this used register
    // does not save the output.
    drive(dangling, reg(f, "r_used_late", true));
    // Output 1: through two wire LUTs to a used register.
    drive(l1->add_oterm(LUTRAM_OUT), wire_lut(f, "w1", wire_lut(f, "w2", reg(f, "r_used", true))));
    // A second RAM whose only output feeds a loop of wire LUTs, and a third
    // whose output ends in a register that drives nothing.
    CDB_ATOM_NODE *l2 = lutram(f, {"l2", loop});
    // The first LUT must exist before the second can drive it, so it starts without a target and
    // the loop is closed afterwards. The search for a consumer has to stop on it and report the
    // output as dangling.
    CDB_ATOM_NODE *wa = wire_lut(f, "wa");
    wire_lut(f, "wb", wa);
    drive(wa->get_output_term_by_type(WIRE_LUT_OUT), f.nl->find_atom("wb"));
    drive(l2->add_oterm(LUTRAM_OUT), wa);
    CDB_ATOM_NODE *l3 = lutram(f, {"l3", f.logical("unread")});
    drive(l3->add_oterm(LUTRAM_OUT), reg(f, "r_unused", false));

    msg_clear_recorded();
    const TABLE_TEXTS rows = logical_table(f);
    // The header and "lram" only: RAMs whose sole output dangles get no row.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1][0], ram->get_short_hpath());
    const auto dangling_line = [](const CDB_ATOM_NODE *atom)
    { return "Lutram " + atom->get_instance_name()->get_short_hpath() + " not counted due to dangling output."; };
    // The atom is reported once for its dangling output, and its second output still puts the RAM
    // into the table.
    EXPECT_EQ(count_debug_lines(dangling_line(l1)), 1u);
    EXPECT_EQ(count_debug_lines(dangling_line(l2)), 1u);
    EXPECT_EQ(count_debug_lines(dangling_line(l3)), 1u);
    EXPECT_EQ(column(rows, 1, RDB_TBLE_HDR_TYPE), RDB_RAM_LUTRAM_NAME);
    EXPECT_EQ(column(rows, 1, RDB_TBLE_HDR_MODE), RDB_RAM_MODE_SIMPLE_DUAL_PORT);
    EXPECT_EQ(column(rows, 1, RDB_TBLE_HDR_CLOCK_MODE), RDB_NONE);
    EXPECT_EQ(column(rows, 1, RDB_TBLE_HDR_PORTA_DEPTH), "32");
    EXPECT_EQ(column(rows, 1, RDB_TBLE_HDR_PORTB_WIDTH), "2");
    // The logical size, 32 x 2 = 64. The implemented width below is 1, because the single counted
    // atom carries only bit 1.
    EXPECT_EQ(column(rows, 1, RDB_TBLE_HDR_SIZE), "64");
    EXPECT_EQ(column(rows, 1, RDB_TBLE_HDR_PORTB_IS_REG_INPUT), RDB_YES);
    EXPECT_EQ(column(rows, 1, RDB_TBLE_HDR_PORTB_IS_REG_OUTPUT), RDB_NO);
    EXPECT_EQ(column(rows, 1, RDB_TBLE_HDR_IMPL_PORTA_WIDTH), "1");
    EXPECT_EQ(column(rows, 1, RDB_TBLE_HDR_IMPL_PORTA_DEPTH), "32");
    EXPECT_EQ(column(rows, 1, RDB_TBLE_HDR_LOCATION), RDB_UNASSIGNED);
    EXPECT_EQ(column(rows, 1, RDB_TBLE_HDR_MIF), "None");
}

TEST(RptLogicalMemories, LutramAtomsOfOneBlockGiveOneLutramLocation)
{
    MEMORY_FIXTURE f;
    f.set_families(50, NOT_HRAM_FAMILY);
    f.basic().set_element(DEV_ELEMENT_DESC(static_cast<DEV_ELEMENT_ENUM>(648), {{{0, "LUTRAM"}}, {}, {}}));
    DLOC_TRANSLATOR *translator = dloc_get_translator(f.basic().get_part_enum());
    // The site numbers used for the atoms below are the keys under which these names are found, so
    // both must agree.
    translator->add_name("LAB_X5_Y2", 905);
    translator->add_name("LAB_X6_Y2", 906);
    HDB_INSTANCE_NAME *ram = f.logical("lram");
    // Bits 0 and 1 in one block, bit 2 in another; each output used.
    const struct
    {
        const char *name;
        uint32_t bit;
        int32_t gid;
        int site;
    } atoms[] = {{"b0", 0, 50, 905}, {"b1", 1, 51, 905}, {"b2", 2, 60, 906}};
    for (const auto &a : atoms)
    {
        CDB_ATOM_NODE *atom = lutram(f, {a.name, ram, 16, 3, a.bit, a.gid, a.site});
        drive(atom->add_oterm(LUTRAM_OUT), reg(f, std::string("r_") + a.name, true));
    }
    const std::string lutrams = std::string(RDB_RAM_LUTRAM_NAME) + "s";
    TABLE_TEXTS rows = logical_table(f);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(column(rows, 1, RDB_TBLE_HDR_LOCATION), "LAB_X5_Y2, LAB_X6_Y2");
    // Three atoms but two sites: b0 and b1 share 905, and b2 is alone on 906. The implemented
    // width is still 3, one for each bit.
    EXPECT_EQ(column(rows, 1, lutrams), "2");
    EXPECT_EQ(column(rows, 1, RDB_TBLE_HDR_IMPL_PORTA_WIDTH), "3");
    EXPECT_EQ(column(rows, 1, RDB_TBLE_HDR_IMPL_PORTB_WIDTH), "3");

    // A RAM whose block has no site: a place block of the LUTRAM block
    // types names it by the atom's own location; another type leaves it
    // unassigned.
    DYGR_DIE_INFO *die = f.device->get_die_info()->get_dygr_die_info();
    // The returned index then serves as the atom's gid, so its location and its place block are
    // the same number.
    const uint32_t lab = die->add_place_block(393, 9, 9, 0);
    const uint32_t other = die->add_place_block(7, 9, 9, 0);
    HDB_INSTANCE_NAME *ram2 = f.logical("lram2");
    for (const auto &[name, gid] : {std::pair<const char *, uint32_t>{"c0", lab}, {"c1", other}})
    {
        CDB_ATOM_NODE *atom = lutram(f, {name, ram2, 16, 1, 0, static_cast<int32_t>(gid)});
        drive(atom->add_oterm(LUTRAM_OUT), reg(f, std::string("r_") + name, true));
    }
    rows = logical_table(f);
    ASSERT_EQ(rows.size(), 3u);
    // The first name is the one lutram() gave the location; the second atom's block is of another
    // type and gives the unassigned text within the same cell.
    EXPECT_EQ(column(rows, 2, RDB_TBLE_HDR_LOCATION), std::string("LE_") + std::to_string(lab) + ", " + RDB_UNASSIGNED);

    // No place block at all is our own fault.
    drive(lutram(f, {"c2", ram2, 16, 1, 0, 77})->add_oterm(LUTRAM_OUT), reg(f, "r_c2", true));
    // Location 77 was never added as a place block and has no site, so the collector stops with an
    // internal error instead of printing a location.
    EXPECT_INTERNAL_ERROR(logical_table(f), "place_block != 0");
}

TEST(RptLogicalMemories, HramOutputsCountWhenOneFanoutReachesAConsumer)
{
    MEMORY_FIXTURE f; // base family 50: LUTRAM atoms give HRAM rows
    HDB_INSTANCE_NAME *ram = f.logical("hram");
    // Returns the atom with its output so that each case can attach its own consumers. The slice
    // takes the RAM's path as its name, so the atoms join in one row.
    const auto hram = [&](const std::string &name, uint32_t bit, uint32_t flags, const std::string &mif)
    {
        CDB_ATOM_NODE *atom = lutram(f, {name, ram, 16, 4, bit, -1, -1, flags});
        CDB_ATOM_OTERM *out = atom->add_oterm(CDB_RAM_PORT_B_DATAOUT);
        CDB_RAM_SLICE_INFO slice(ram->get_short_hpath(), 16, 4, mif);
        slice.set_bit_number(bit);
        slice.set_address_range(0, 15);
        CUT_RAM_UTIL::set_slice_info(out, slice);
        return std::make_pair(atom, out);
    };
    // First fan-out dangles, the second reaches a used register: counted,
    // with one debug line.
    auto [h0, out0] = hram("h0", 0, 1u << 3, "UnUsed");
    drive(out0, wire_lut(f, "w_end"));
    // Here every fan-out is tried until one reaches a consumer, unlike the LUTRAM rows, where the
    // first one decides.
    drive(out0, reg(f, "r0", true));
    // Port-B output registered (flag bit 9): counted without the test.
    auto [h1, out1] = hram("h1", 2, (1u << 3) | (1u << 9), "other.mif");
    drive(out1, wire_lut(f, "w_end1"));
    // Every path dangles: not counted.
    auto [h2, out2] = hram("h2", 3, 1u << 3, "");
    drive(out2, reg(f, "r2", false));

    msg_clear_recorded();
    const TABLE_TEXTS rows = logical_table(f);
    ASSERT_EQ(rows.size(), 2u);
    const auto line = [](const CDB_ATOM_NODE *atom)
    { return "HRAM " + atom->get_instance_name()->get_short_hpath() + " oterm not counted due to dangling output."; };
    // The debug line is written for the dangling fan-out even though the output is counted in the
    // end, so the line alone does not mean that the bit is missing.
    EXPECT_EQ(count_debug_lines(line(h0)), 1u);
    EXPECT_EQ(count_debug_lines(line(h1)), 0u);
    EXPECT_EQ(count_debug_lines(line(h2)), 1u);
    // h0 is the first counted atom, and the column follows its file name, not the "other.mif" of
    // h1.
    EXPECT_EQ(column(rows, 1, RDB_TBLE_HDR_MIF), "None"); // "unused" in any case is none
    EXPECT_EQ(column(rows, 1, RDB_TBLE_HDR_PORTA_DEPTH), "16");
    EXPECT_EQ(column(rows, 1, RDB_TBLE_HDR_PORTA_WIDTH), "4");
    EXPECT_EQ(column(rows, 1, RDB_TBLE_HDR_SIZE), "64");
    EXPECT_EQ(column(rows, 1, RDB_TBLE_HDR_IMPL_PORTA_WIDTH), "2"); // bits 0 and 2
    // Two counted bits of 16 addresses each, 2 x 16 = 32; the bit of h2 is left out.
    EXPECT_EQ(column(rows, 1, RDB_TBLE_HDR_IMPLEMENTATION_BITS), "32");
    EXPECT_EQ(column(rows, 1, RDB_TBLE_HDR_CLOCK_MODE), "No clocks.");
    // Port-B registering from the first counted atom's flags.
    EXPECT_EQ(column(rows, 1, RDB_TBLE_HDR_PORTB_IS_REG_OUTPUT), RDB_NO);
}

TEST(RptLogicalMemories, RamOfLutramAndBlockRamAtomsIsMixed)
{
    MEMORY_FIXTURE f;
    f.set_families(50, NOT_HRAM_FAMILY);
    f.basic().set_bool_data(122, true);
    HDB_INSTANCE_NAME *mix = f.logical("mix");
    CDB_ATOM_NODE *l = lutram(f, {"l", mix, 64, 2, 0});
    drive(l->add_oterm(LUTRAM_OUT), reg(f, "r_l", true));
    // Named by the same path the LUTRAM atom refers to by id, so both kinds of atom meet in one
    // row: bit 0 in the LUTRAM and bit 1 in the block.
    block_ram(f, "b", mix->get_short_hpath(), 2, 64, 1, 1, 0, 63);
    block_ram(f, "only", "only_block", 1, 16, 0, 1, 0, 15);
    const TABLE_TEXTS rows = logical_table(f);
    // The header, the mixed RAM and the plain block RAM, which serves as the counter-example for
    // the mode column.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(column(rows, 1, RDB_TBLE_HDR_DCD_MODE), "Mixed");
    EXPECT_EQ(column(rows, 2, RDB_TBLE_HDR_DCD_MODE), "n/a");
}

// The table needs a device; its LUTRAM atoms are then left alone instead of
// asking the missing device for their blocks.
TEST(RptLogicalMemories, LutramAtomsWithoutADeviceGiveNoTable)
{
    // Both base families are run because LUTRAM atoms take a different path in each, and neither
    // may ask for the device.
    for (int base_family : {NOT_HRAM_FAMILY, 50})
    {
        MEMORY_FIXTURE f;
        f.set_families(50, base_family);
        CDB_ATOM_NODE *l = lutram(f, {"l", f.logical("m"), 16, 1, 0, 5});
        drive(l->add_oterm(LUTRAM_OUT), reg(f, "r", true));
        // With both output types connected to used registers, the atom has an output to look at in
        // either family, so the empty result is not due to dangling outputs.
        drive(l->add_oterm(CDB_RAM_PORT_B_DATAOUT), reg(f, "rb", true));
        // Destroyed only after the atom is placed, since lutram() writes its location into the
        // device.
        DMGR_UTILITY::destroy_device();
        f.device = nullptr;
        EXPECT_EQ(logical_table(f).size(), 0u) << base_family;
    }
}
