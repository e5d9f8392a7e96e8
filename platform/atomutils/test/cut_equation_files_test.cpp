/*
 * Checks where cut_write_equation_files puts its file, what it writes and what is left after a
 * failure, using real files in temporary folders. The writer goes from the facade to its section,
 * from there to the chip entry and on to the netlist, whose atoms become one line each. The final
 * argument picks the .fit.eqn or the .map.eqn ending. The output folder is a global setting, so it
 * is set back to empty when a test is done with it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <fstream>
#include <sstream>

#include "atomutils/atomutils.h"
#include "atomutils/atomutils_report.h"
#include "atomutils/cut_equation_files.h"
#include "chipstate/chipstate.h"
#include "instancetree/instancetree.h"
#include "kvfacade.h"
#include "kvtest.h"
#include "netlistcore/netlistcore_location.h"
#include "pathkit/pathkit.h"
#include "runtimeinfo/runtimeinfo.h"

namespace
{
// Lets a test change the revision name on a facade that is already set up.
class REV_FACADE : public TEST_CMP_FACADE_BASE
{
public:
    void set_revision(const std::string &rev) { m_revision = rev; }
};

// The path answered by a write that went well.
std::string written(CMP_FACADE *facade, bool final)
{
    FIO_WRITE_FAILURE failure;
    const std::string path = cut_write_equation_files(facade, final, failure);
    EXPECT_EQ(failure.error, 0) << failure.reason;
    return path;
}

TEST(CutEquationFiles, EachAtomWithItsLocation)
{
    const kvtest::TEMP_DIR base;
    const auto dir = base.path() / "out";
    std::filesystem::create_directories(dir);
    gen_set_project_output_directory(dir.string());

    REV_FACADE facade;
    EXPECT_EQ(written(&facade, true), "") << "no design";

    auto section = HDB_NAMESPACE::create("top", "");
    CDB_ATOM_NETLIST netlist;
    netlist.add_node("pad_a", CDB_ATOM_TYPE_DSP);
    // Only this atom gets a location; pad_a is left without one and must be written as unplaced.
    // The lines follow the order in which the atoms were added.
    cdb_set_atom_location(netlist.add_node("lut_b", CDB_ATOM_TYPE_DSP), 42);
    CDB_CHIP_DB_ENTRY chip;
    chip.set_atom_netlist(&netlist);
    CDB_CMP_ENTRY::attach_db_entries(section.get())->set_chip_db_entry(&chip);
    facade.set_action_pt_instance(section.get());

    const std::string path = written(&facade, true);
    EXPECT_EQ(path, (dir / "top.fit.eqn").string());
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "pad_a @ unplaced\nlut_b @ 42\n");

    // This name would lead out of the output folder. The answer is an empty path with no error,
    // and nothing appears in the parent folder.
    facade.set_revision("../top");
    EXPECT_EQ(written(&facade, false), "");
    EXPECT_FALSE(std::filesystem::exists(dir.parent_path() / "top.map.eqn"));

    // chip and netlist are declared after section and are destroyed before it, so the entry
    // pointing at them is detached first.
    CDB_CMP_ENTRY::detach_db_entries(section.get());
    gen_set_project_output_directory("");
}
// A facade whose design has two atoms, its output folder a fresh one.
struct EQN_FIXTURE
{
    EQN_FIXTURE()
    {
        gen_set_project_output_directory(dir.str());
        netlist.add_node("pad_a", CDB_ATOM_TYPE_DSP);
        chip.set_atom_netlist(&netlist);
        CDB_CMP_ENTRY::attach_db_entries(section.get())->set_chip_db_entry(&chip);
        facade.set_action_pt_instance(section.get());
    }
    // The body runs while the members are still alive, so the section is detached before chip
    // goes, and the global folder is cleared before dir is destroyed.
    ~EQN_FIXTURE()
    {
        CDB_CMP_ENTRY::detach_db_entries(section.get());
        gen_set_project_output_directory("");
    }
    kvtest::TEMP_DIR dir;
    std::unique_ptr<HDB_NAMESPACE> section = HDB_NAMESPACE::create("top", "");
    CDB_ATOM_NETLIST netlist;
    CDB_CHIP_DB_ENTRY chip;
    REV_FACADE facade;
};

TEST(CutEquationFiles, EachRevisionKeepsItsOwnFiles)
{
    EQN_FIXTURE f;
    std::vector<std::string> expected;
    // Dots and spaces must survive: if .v2 were taken for an extension and replaced, rev.v2 would
    // overwrite the files of rev. The name ..x starts with dots but has no separator, so it is
    // accepted.
    for (const std::string rev : {"rev", "rev.v2", "..x", "a b"})
    {
        f.facade.set_revision(rev);
        EXPECT_EQ(written(&f.facade, true), (f.dir.path() / (rev + ".fit.eqn")).string());
        EXPECT_EQ(written(&f.facade, false), (f.dir.path() / (rev + ".map.eqn")).string());
        expected.push_back(rev + ".fit.eqn");
        expected.push_back(rev + ".map.eqn");
    }
    std::sort(expected.begin(), expected.end());
    // Comparing the whole folder also shows that no other file was left behind.
    EXPECT_EQ(kvtest::folder_entries(f.dir.path()), expected);
}

TEST(CutEquationFiles, AnOutputFolderNotYetMadeIsMade)
{
    EQN_FIXTURE f;
    f.facade.set_revision("top");
    // The second folder lacks its parent too, so each missing level has to be made.
    for (const char *folder : {"out", "out2/eqn"})
    {
        SCOPED_TRACE(folder);
        const std::filesystem::path out = f.dir.path() / folder;
        gen_set_project_output_directory(out.string());
        EXPECT_EQ(written(&f.facade, true), (out / "top.fit.eqn").string());
        EXPECT_EQ(kvtest::folder_entries(out), std::vector<std::string>{"top.fit.eqn"});
    }
}

TEST(CutEquationFiles, AFailedWriteSaysWhyAndKeepsTheOldOne)
{
    EQN_FIXTURE f;
    f.facade.set_revision("top");
    const std::filesystem::path old_file = f.dir.path() / "top.fit.eqn";
    kvtest::write_file(old_file, "old\n");
    FIO_WRITE_FAILURE failure;
    {
        // The disk fills up.
        kvtest::SCOPED_FILE_SIZE_LIMIT limit(4);
        // The path is returned even though the write failed, so success has to be read from
        // failure and not from the path.
        EXPECT_EQ(cut_write_equation_files(&f.facade, true, failure), old_file.string());
    }
    EXPECT_EQ(failure.error, EFBIG);
    EXPECT_EQ(failure.reason, "File too large");
    EXPECT_EQ(kvtest::read_file(old_file), "old\n");
    // The old file must be the only entry, so a half-written one may not stay beside it.
    EXPECT_EQ(kvtest::folder_entries(f.dir.path()), std::vector<std::string>{"top.fit.eqn"});
    // A file stands where the output folder should be.
    gen_set_project_output_directory(old_file.string());
    // The same failure object is used again, and its reason has to be replaced by the new one.
    EXPECT_EQ(cut_write_equation_files(&f.facade, true, failure), (old_file / "top.fit.eqn").string());
    EXPECT_EQ(failure.reason, "Not a directory");
    EXPECT_EQ(kvtest::read_file(old_file), "old\n");
    EXPECT_EQ(kvtest::folder_entries(f.dir.path()), std::vector<std::string>{"top.fit.eqn"});
}
} // namespace
