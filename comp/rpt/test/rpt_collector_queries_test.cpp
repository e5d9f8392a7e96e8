/*
 * Checks whether a pad is reported as driving a global input, how a pin's I/O standard is read,
 * and what the messages panel of a stage holds. The global tests wire small netlists from a
 * fixture and ask again after changing a connection or a flag. The panel tests run one collector
 * over many folder names and revisions and compare the title and file names it derives.
 */
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "atomutils/atomutils_report.h"
#include "cellaccess/cellaccess.h"
#include "kvfacade_settable.h"
#include "kvtest.h"
#include "partnames/partnames_io.h"
#include "rpt_collector.h"

namespace
{
// A pad whose output goes through an optional chain to a global input.
struct GLOBAL_FIXTURE
{
    // Pad and register start unconnected, so each test adds the path it needs. The flag on the
    // input is what makes it a global load.
    GLOBAL_FIXTURE()
    {
        pad = netlist.add_node("pad", CDB_ATOM_TYPE_IO_PAD);
        pad_out = pad->add_oterm();
        reg = netlist.add_node("reg", CDB_ATOM_TYPE_REGISTER);
        clock_in = reg->add_iterm(5);
        clock_in->set_global(true);
    }
    // Makes a LUT with one input and one output, so wires can be chained through their first valid
    // terminals. The second bit decides whether the search passes through: a chain without it
    // answers no.
    CDB_ATOM_NODE *wire(const std::string &name, bool router_created)
    {
        CDB_ATOM_NODE *lut = netlist.add_node(name, CDB_ATOM_TYPE_LUT);
        lut->add_iterm();
        lut->add_oterm();
        lut->set_bit(CDB_ATOM_BIT_WIRE_LUT);
        lut->set_bit(CUT_ATOM_BIT_ROUTER_CREATED_WIRE, router_created);
        return lut;
    }
    std::string answer() const { return rpt_atom_drives_global_text(nullptr, pad); }

    CDB_ATOM_NETLIST netlist;
    CDB_ATOM_NODE *pad;
    CDB_ATOM_OTERM *pad_out;
    CDB_ATOM_NODE *reg;
    CDB_ATOM_ITERM *clock_in;
};
} // namespace

TEST(RptGlobalQueries, PadReachesGlobalDirectlyThroughClockBufferOrRouterWires)
{
    {
        GLOBAL_FIXTURE f;
        EXPECT_EQ(f.answer(), RDB_NO);
        f.netlist.connect(f.pad_out, f.clock_in);
        EXPECT_EQ(f.answer(), RDB_YES);
        // The connection stays in place, so the answer turning to no comes from the flag alone.
        f.clock_in->set_global(false);
        EXPECT_EQ(f.answer(), RDB_NO);
    }
    for (bool clock_select : {false, true})
    {
        GLOBAL_FIXTURE f;
        CDB_ATOM_NODE *buffer = f.netlist.add_node("clkbuf", CDB_ATOM_TYPE_GLOBAL_BUFFER);
        CDB_ATOM_ITERM *buffer_in = buffer->add_iterm(RPT_CLKBUF_INPUT_PORT_TYPE);
        CDB_ATOM_OTERM *buffer_out = buffer->add_oterm(RPT_CLKBUF_OUTPUT_PORT_TYPE);
        // With this bit set the buffer ends the path, although both its ports are still connected.
        buffer->set_bit(CUT_ATOM_BIT_CLKBUF_USES_CLKSELECT, clock_select);
        f.netlist.connect(f.pad_out, buffer_in);
        f.netlist.connect(buffer_out, f.clock_in);
        EXPECT_EQ(f.answer(), clock_select ? RDB_NO : RDB_YES) << clock_select;
    }
    for (bool router_created : {true, false})
    {
        GLOBAL_FIXTURE f;
        // Two wires in a row show that the search repeats its step: pad, w1, w2, then the global
        // input.
        CDB_ATOM_NODE *w1 = f.wire("w1", router_created);
        CDB_ATOM_NODE *w2 = f.wire("w2", router_created);
        f.netlist.connect(f.pad_out, w1->get_first_valid_iterm());
        f.netlist.connect(w1->get_first_valid_oterm(), w2->get_first_valid_iterm());
        f.netlist.connect(w2->get_first_valid_oterm(), f.clock_in);
        EXPECT_EQ(f.answer(), router_created ? RDB_YES : RDB_NO) << router_created;
    }
}

TEST(RptGlobalQueries, LoopOfRouterWiresAnswersNo)
{
    GLOBAL_FIXTURE f;
    CDB_ATOM_NODE *w1 = f.wire("w1", true);
    CDB_ATOM_NODE *w2 = f.wire("w2", true);
    // Each wire drives the other, so a search that did not keep track of where it had been would
    // never return.
    f.netlist.connect(w1->get_first_valid_oterm(), w2->get_first_valid_iterm());
    f.netlist.connect(w2->get_first_valid_oterm(), w1->get_first_valid_iterm());
    EXPECT_FALSE(rpt_oterm_reaches_global(nullptr, w1->get_first_valid_oterm()));
    // A global load hanging off the loop is still found.
    CDB_ATOM_NODE *w3 = f.wire("w3", true);
    // The output of w2 now drives both w1 and w3. Coming back to w1 may end that branch but not
    // the whole search, which must still go on through w3 to the global input.
    f.netlist.connect(w2->get_first_valid_oterm(), w3->get_first_valid_iterm());
    f.netlist.connect(w3->get_first_valid_oterm(), f.clock_in);
    EXPECT_TRUE(rpt_oterm_reaches_global(nullptr, w1->get_first_valid_oterm()));
}

TEST(RptPinQueries, IoStandardOfPins)
{
    CDB_ATOM_NETLIST netlist;
    CDB_ATOM_NODE *pad = netlist.add_node("pad", CDB_ATOM_TYPE_IO_PAD);
    CDB_ATOM_NODE *lut = netlist.add_node("lut", CDB_ATOM_TYPE_LUT);
    // The standard is stored through the current cell access interface and not in the netlist, so
    // it is dropped at the end of the test, before the pad goes away with its netlist.
    cga_current_interface()->set_enum_data(pad, CGA_ENUM_DATUM_IO_STANDARD, DEV_IO_STANDARD_LVDS);
    EXPECT_EQ(rpt_get_pin_io_standard(pad), DEV_IO_STANDARD_LVDS);
    EXPECT_EQ(rpt_get_pin_io_standard_name(pad), "LVDS");
    // Null is refused before the pin check. The expected texts are the failed conditions
    // themselves, so rewording a condition in the query means changing it here too.
    EXPECT_INTERNAL_ERROR(rpt_get_pin_io_standard(nullptr), "atom != NULL");
    EXPECT_INTERNAL_ERROR(rpt_get_pin_io_standard(lut), "atom->is_pin()");
    cga_current_interface()->forget(pad);
}

TEST(RptMessagesPanel, TitleAndMessageFilesFromTheStageFolder)
{
    TEST_CMP_FACADE_SETTABLE facade;
    facade.set_revision("chip");
    RPT_DEVICE_INFO info;
    RPT_COLLECTOR collector(&facade, &info, CUT_RPT_REPORT_MODE::DEFAULT);
    struct CASE
    {
        const char *folder; // null: no folder
        const char *title;
        const char *info;
        const char *message_file;
    };
    // A trailing "Stage" is dropped and the rest is used twice: "Fitter Route Stage" gives the
    // title "Fitter Route Messages" and the file part "fitter_route", in lower case with an
    // underscore for the blank. "Assembler" has nothing to drop, and "Stage" alone is kept because
    // nothing would be left of it. Without a folder the stage part is missing from the file names.
    const CASE cases[] = {
        {"Fitter Route Stage", "Fitter Route Messages", "chip.fit.fitter_route.header.summary",
         "chip.fit.fitter_route.summary"},
        {"Fitter Place Stage", "Fitter Place Messages", "chip.fit.fitter_place.header.summary",
         "chip.fit.fitter_place.summary"},
        {"Plan Stage", "Plan Messages", "chip.fit.plan.header.summary", "chip.fit.plan.summary"},
        {"Assembler", "Assembler Messages", "chip.fit.assembler.header.summary", "chip.fit.assembler.summary"},
        {"Stage", "Stage Messages", "chip.fit.stage.header.summary", "chip.fit.stage.summary"},
        {nullptr, "Messages", "chip.fit.header.summary", "chip.fit.summary"},
    };
    for (const CASE &c : cases)
    {
        std::unique_ptr<RDB_FOLDER_OBJECT> folder(c.folder ? new RDB_FOLDER_OBJECT(c.folder) : nullptr);
        // The caller owns the returned object, so it is held in a unique_ptr.
        std::unique_ptr<RDB_EMBEDDED_OBJECT> object(collector.collect_messages(folder.get()));
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->get_name(), c.title);
        EXPECT_EQ(object->get_type(), 5);
        EXPECT_EQ(object->get_embedded_type(), 5);
        // A null folder name must not be streamed as a C string, so it is replaced with an empty
        // one.
        EXPECT_EQ(object->get_info_str(), c.info) << (c.folder ? c.folder : "");
        EXPECT_EQ(object->get_message_files(), std::vector<std::string>{c.message_file});
    }
    // The slash may stand in a title but not in a file name, so the panel is still made, with its
    // info string and file list empty.
    RDB_FOLDER_OBJECT unsafe("I/O Stage");
    std::unique_ptr<RDB_EMBEDDED_OBJECT> object(collector.collect_messages(&unsafe));
    EXPECT_EQ(object->get_name(), "I/O Messages");
    EXPECT_EQ(object->get_info_str(), "");
    EXPECT_TRUE(object->get_message_files().empty());

    // The files keep the whole revision name, dots and blanks too; a name
    // that names no file in the folder links none.
    RDB_FOLDER_OBJECT plan("Plan Stage");
    // Dots alone do not rule a name out: "..x" and "rev.v2" are linked, while ".." itself and a
    // name with a slash are not.
    for (const std::string revision : {"rev", "rev.v2", "..x", "a b", "..", "a/b"})
    {
        SCOPED_TRACE(revision);
        // The collector was built while the revision was still "chip", so these results show that
        // it reads the revision at each call.
        facade.set_revision(revision);
        const bool linked = revision != ".." && revision != "a/b";
        std::unique_ptr<RDB_EMBEDDED_OBJECT> messages(collector.collect_messages(&plan));
        EXPECT_EQ(messages->get_info_str(), linked ? revision + ".fit.plan.header.summary" : std::string());
        EXPECT_EQ(messages->get_message_files(),
                  linked ? std::vector<std::string>{revision + ".fit.plan.summary"} : std::vector<std::string>());
    }
}
