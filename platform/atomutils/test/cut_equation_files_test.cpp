#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "atomutils/atomutils.h"
#include "atomutils/atomutils_report.h"
#include "atomutils/cut_equation_files.h"
#include "chipstate/chipstate.h"
#include "instancetree/instancetree.h"
#include "kvfacade.h"
#include "netlistcore/netlistcore_location.h"
#include "runtimeinfo/runtimeinfo.h"

namespace
{
class REV_FACADE : public TEST_CMP_FACADE_BASE
{
public:
    void set_revision(const std::string &rev) { m_revision = rev; }
};

TEST(CutEquationFiles, EachAtomWithItsLocation)
{
    const auto dir = std::filesystem::temp_directory_path() / "cut_equation_files_test";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    gen_set_project_output_directory(dir.string());

    REV_FACADE facade;
    EXPECT_EQ(cut_write_equation_files(&facade, true), "") << "no design";

    auto section = HDB_NAMESPACE::create("top", "");
    CDB_ATOM_NETLIST netlist;
    netlist.add_node("pad_a", CDB_ATOM_TYPE_DSP);
    cdb_set_atom_location(netlist.add_node("lut_b", CDB_ATOM_TYPE_DSP), 42);
    CDB_CHIP_DB_ENTRY chip;
    chip.set_atom_netlist(&netlist);
    CDB_CMP_ENTRY::attach_db_entries(section.get())->set_chip_db_entry(&chip);
    facade.set_action_pt_instance(section.get());

    const std::string path = cut_write_equation_files(&facade, true);
    EXPECT_EQ(path, (dir / "top.fit.eqn").string());
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "pad_a @ unplaced\nlut_b @ 42\n");

    facade.set_revision("../top");
    EXPECT_EQ(cut_write_equation_files(&facade, false), "");
    EXPECT_FALSE(std::filesystem::exists(dir.parent_path() / "top.map.eqn"));

    CDB_CMP_ENTRY::detach_db_entries(section.get());
    gen_set_project_output_directory("");
    std::filesystem::remove_all(dir);
}
} // namespace
