/*
 * Lets tests run fitter commands as Tcl scripts while a substitute database expert answers them.
 * SetUp installs a factory for that expert and points a global at the test's own record; the
 * expert writes its calls there, takes its answers from there and hands out the facade held there.
 * A test sets the answers, evaluates scripts, then reads the record and the facade's events and
 * faults. The record must be installed before a command reaches the expert and must stay until the
 * environment is destroyed.
 */
#pragma once
// A fitter run in a real interpreter without the design database: an open
// project, a database expert that records its calls over a small netlist
// (two pins, a LUT and a register) on a facade that tracks its compile
// stages, the periphery placer's package and the default flow's check
// procedures.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <tcl.h>

#include "chipstate/chipstate.h"
#include "fastrerun/fastrerun_args.h"
#include "fit2_database_expert.h"
#include "fit2_env.h"
#include "fit2_expert_factory.h"
#include "fit2_reports.h"
#include "reportstore/rdb_report_kinds.h"
#include "fit2_tcl.h"
#include "ioplanner/ioplanner.h"
#include "kvfacade.h"
#include "kvfixtures.h"
#include "kvnetlist.h"
#include "kvproject.h"
#include "noticeboard/noticeboard.h"
#include "placeroute/fdrgn_engine.h"
#include "scriptbind/scriptbind.h"
#include "stagehooks/stagehooks.h"
#include "stagereports/stagereports.h"
#include "stagereports/stagereports_split.h"
#include "trialharness/trialharness.h"
#include "workspacectl/workspacectl.h"

namespace fit2test
{
// Compile stages as the tool framework's facade keeps them; a start while a
// stage is open or an end of another stage is recorded as a fault.
class STAGE_FACADE : public TEST_CMP_FACADE_BASE
{
public:
    // Builds from the bottom up: the netlist needs the tree's top namespace, and the chip entry
    // needs the netlist. The top namespace is then given a pointer to m_chip, a member of this
    // object.
    STAGE_FACADE() : m_tree(kvfixtures::build_instance_tree("top\n"))
    {
        m_netlist = kvfixtures::make_partition_netlist(m_tree.top_ns());
        m_chip.set_atom_netlist(m_netlist.get());
        CDB_CMP_ENTRY::attach_db_entries(&m_tree.top_ns())->set_chip_db_entry(&m_chip);
        open_revision_section(&m_tree.top_ns(), 0);
    }
    // Runs before the members are destroyed, so the tree lets go of the chip entry while that
    // entry still exists.
    ~STAGE_FACADE() override { CDB_CMP_ENTRY::detach_db_entries(&m_tree.top_ns()); }

    // A fault does not stop the change: starting "place" while "plan" is open records "start place
    // while plan", and "place" becomes the current stage. The event is recorded either way.
    void start_stage(const std::string &stage) override
    {
        if (!m_current.empty())
            faults.push_back("start " + stage + " while " + m_current);
        m_current = stage;
        events.push_back("start " + stage);
    }
    // Closes whatever is open, even on a mismatch. Ending "plan" with nothing open records "end
    // plan while " with an empty tail. A successful end adds "end plan 1" to the events, a failed
    // one "end plan 0".
    void end_stage(const std::string &stage, bool success) override
    {
        if (stage != m_current)
            faults.push_back("end " + stage + " while " + m_current);
        m_current.clear();
        events.push_back("end " + stage + (success ? " 1" : " 0"));
    }
    std::string get_current_stage() const override { return m_current; }
    DEV_FAMILY_ENUM get_base_family_enum() const override { return family; }

    CDB_ATOM_NETLIST &netlist() { return *m_netlist; }
    HDB_NAMESPACE &top() { return m_tree.top_ns(); }

    // Starts and ends in call order, faulty ones included, so a test can compare the whole
    // sequence.
    std::vector<std::string> events;
    std::vector<std::string> faults;
    // Public so that a test can choose the family that get_base_family_enum answers.
    DEV_FAMILY_ENUM family = DEV_FAMILY_GENERIC;

private:
    // Declared before the netlist and the chip entry, which are built on it, and so destroyed
    // after them.
    kvfixtures::INSTANCE_TREE m_tree;
    std::unique_ptr<CDB_ATOM_NETLIST> m_netlist;
    CDB_CHIP_DB_ENTRY m_chip;
    // Empty while no stage is open.
    std::string m_current;
};

// The arguments of one load. seed is 0 when none was passed, so has_seed is needed to tell a null
// pointer from a seed of 0.
struct LOAD_CALL
{
    FIT2_ENV::STAGE stage;
    std::string part;
    bool has_seed;
    unsigned seed;
    bool read_settings_files;
    bool incremental;
    bool pdp_mode;
};
struct COMMIT_CALL
{
    bool ok;
    bool final_commit;
    bool write_settings_files;
};

// What the recording expert answers and what it was asked; one per test.
struct EXPERT_RECORD
{
    // The answers start as true so that steps succeed; a test sets one to false to make that step
    // fail. report_result serves both the final and the per-stage report.
    bool load_result = true;
    bool commit_result = true;
    bool report_result = true;
    std::vector<LOAD_CALL> loads;
    std::vector<COMMIT_CALL> commits;
    std::vector<FIT2_ENV::STAGE> stage_reports;
    int final_reports = 0;
    int unloads = 0;
    // Null until SetUp points it at the fixture's facade; the expert returns it whether or not a
    // load took place.
    STAGE_FACADE *facade = nullptr;
};
// The factory function takes no arguments, so the record reaches the expert through this global.
// It returns a reference to the pointer, which lets the fixture assign it, and being inline it is
// one variable for all sources that include the header.
inline EXPERT_RECORD *&current_record()
{
    static EXPERT_RECORD *s_record = nullptr;
    return s_record;
}

// Its recording methods use the current record without a null check, so an expert may be called
// only between SetUp and the reset in TearDown.
class RECORDING_EXPERT final : public FIT2_DATABASE_EXPERT
{
public:
    bool load(FIT2_ENV::STAGE stage, std::string part, unsigned *seed, bool read_settings_files, bool incremental_op,
              bool pdp_mode) override
    {
        EXPERT_RECORD &r = *current_record();
        // Recorded before answering, so a refused load is counted too. The values must follow the
        // member order of LOAD_CALL. The seed is read only when the pointer is set, and is never
        // written back.
        r.loads.push_back({stage, part, seed != nullptr, seed != nullptr ? *seed : 0u, read_settings_files,
                           incremental_op, pdp_mode});
        return r.load_result;
    }
    bool commit(bool ok, bool final_commit, bool write_settings_files) override
    {
        EXPERT_RECORD &r = *current_record();
        r.commits.push_back({ok, final_commit, write_settings_files});
        return r.commit_result;
    }
    bool write_fitter_report() override
    {
        ++current_record()->final_reports;
        return current_record()->report_result;
    }
    bool write_per_stage_report(FIT2_ENV::STAGE stage) override
    {
        current_record()->stage_reports.push_back(stage);
        return current_record()->report_result;
    }
    void unload() override { ++current_record()->unloads; }
    CMP_FACADE *get_facade() override { return current_record()->facade; }
    bool query_flag() override { return false; }
};

// Each call allocates a new expert and keeps no pointer to it here; state that must outlast it
// belongs in the record.
inline FIT2_DATABASE_EXPERT *make_recording_expert()
{
    return new RECORDING_EXPERT;
}

class Fit2Flow : public ::testing::Test
{
protected:
    // Lets a derived fixture open the project with its own assignments, while the default keeps
    // the plain fixture constructible without arguments.
    explicit Fit2Flow(const std::vector<kvtest::KSF_ASSIGNMENT> &ksf = {}) : m_project("top", ksf) {}

    void SetUp() override
    {
        // The state reset from here on is global to the process, so leftovers of an earlier test
        // would show up in this one. A failed assert below skips the test body but not TearDown.
        FIT2_ENV::destroy();
        msg_set_echo(false);
        msg_clear_recorded();
        fdrgn_reset_for_test();
        PCC_PERIPH_FLOW::reset_for_test();
        rrc_reset();
        FITTER::FFV::reset_stage_objects_for_test();
        frpt_clear_reload_requests();
        frpt_clear_splits();
        tst_clear_values();
        tst_set_regtest_mode(false);
        ASSERT_EQ(PJC_PROJECT::open((m_project.path() / "top").string()), PJC_OK);
        // The reports' locks lie in the database's folder: the project's.
        gen_set_db_dir_full_name(m_project.str());
        // The record and the factory are in place before the commands are registered, so no
        // command can run without them.
        m_record.facade = &m_facade;
        current_record() = &m_record;
        fit2_set_database_expert_factory(&make_recording_expert);
        m_interp = stcl_create_interpreter();
        ASSERT_EQ(Fitter_Init(m_interp), TCL_OK);
        ASSERT_EQ(pcc_provide_tcl_package(m_interp), 0);
        // Replaces the flow's checks: each run_drc appends its stage to ::drc_stages and returns
        // ::drc_result. A test fails the checks with "set ::drc_result 0". ::drc_stages does not
        // exist until the first run_drc.
        ASSERT_EQ(eval("proc ::initialize_drc {} { return 1 }\n"
                       "set ::drc_result 1\n"
                       "namespace eval ::kfit2_default_fitter_flow { proc run_drc {stage} {"
                       " lappend ::drc_stages $stage; return $::drc_result } }"),
                  TCL_OK);
        build_netlist();
        // The reports a load prepares.
        RDB_REPORT::free_all_reports();
        // The recording expert's load creates no reports, so they are set up here, after the old
        // ones are freed.
        initialize_rdb(&m_facade, KHD_SNAPSHOT(KHD_SNAPSHOT::SYNTHESIZED), KHD_SNAPSHOT(KHD_SNAPSHOT::PLANNED),
                       false);
    }
    void TearDown() override
    {
        // Comes first, while the record is still installed, because the expert's methods write to
        // it.
        FIT2_ENV::destroy();
        fdrgn_reset_for_test();
        fit2_set_database_expert_factory(nullptr);
        // The record is a member of the fixture, so the global pointer would dangle once the test
        // object is gone.
        current_record() = nullptr;
        stcl_delete_interpreter();
        RDB_REPORT::free_all_reports();
        // There is no project when SetUp stopped before or at opening it.
        if (auto project = PJC_PROJECT::get_current_project())
            project->close();
        tst_clear_values();
        tst_set_regtest_mode(false);
        msg_clear_recorded();
        msg_set_echo(true);
    }

    // pin_in -> lut -> reg -> pin_out
    void build_netlist()
    {
        CDB_ATOM_NETLIST &nl = m_facade.netlist();
        pin_in = kvfixtures::add_atom(nl, "pin_in", CDB_ATOM_TYPE_IO_PAD, 0, 1);
        lut = kvfixtures::add_lut(nl, "lut");
        reg = kvfixtures::add_atom(nl, "reg", CDB_ATOM_TYPE_REGISTER);
        pin_out = kvfixtures::add_atom(nl, "pin_out", CDB_ATOM_TYPE_IO_PAD, 1, 0);
        kvfixtures::wire(pin_in, lut);
        kvfixtures::wire(lut, reg);
        kvfixtures::wire(reg, pin_out);
    }

    // Runs the script at global level, whatever the depth of the caller, and copies the result
    // before a later command can replace it. On an error m_result holds the error text.
    int eval(const std::string &script)
    {
        const int code = Tcl_EvalEx(m_interp, script.c_str(), -1, TCL_EVAL_GLOBAL);
        m_result = Tcl_GetStringResult(m_interp);
        return code;
    }
    // Evaluates and expects TCL_OK.
    std::string ok(const std::string &script)
    {
        // Records a failure without ending the test, so the result returned after a failed script
        // is its error text.
        EXPECT_EQ(eval(script), TCL_OK) << script << ": " << m_result;
        return m_result;
    }
    bool posted(uint32_t id) const { return msg_was_posted(id); }
    // Looks for a line whose whole text is equal, on any channel and at any level; a part of a
    // line does not match.
    bool debug_line(const std::string &text) const
    {
        for (const MSG_DEBUG_RECORD &r : msg_recorded_debug())
        {
            if (r.text == text)
                return true;
        }
        return false;
    }

    kvtest::PROJECT_DIR m_project;
    STAGE_FACADE m_facade;
    EXPERT_RECORD m_record;
    Tcl_Interp *m_interp = nullptr;
    std::string m_result;
    // The atoms are made in the facade's netlist by build_netlist; these are plain pointers that
    // the fixture does not delete.
    CDB_ATOM_NODE *pin_in = nullptr;
    CDB_ATOM_NODE *lut = nullptr;
    CDB_ATOM_NODE *reg = nullptr;
    CDB_ATOM_NODE *pin_out = nullptr;
};
} // namespace fit2test
