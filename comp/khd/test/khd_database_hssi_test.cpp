/*
 * Tests how the HSSI dynamic reconfiguration model of a partition is created and then filled from
 * the settings strings on its atoms. The fixture writes a real settings file, names it in the
 * design's settings and gives the partition a fresh netlist, to which the tests add atoms.
 * Creation must come first and leaves an empty model; populating then resolves a string to a file,
 * stores its contents and repoints the atom. Failures are checked by the return value, the posted
 * line, and the state left in the atoms and the model.
 */
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "cellaccess/cellaccess.h"
#include "khd_database_internal.h"
#include "khd_database_periphery_fixture.h"
#include "khd_settings_design_fixture.h"
#include "netlistcore/netlistcore.h"
#include "sourcemodels/sourcemodels.h"
#include "switchreader/switchreader.h"

namespace
{
std::string settings_of(const CDB_ATOM_NODE *atom)
{
    return cga_current_interface()->get_string_data(atom, CGA_STRING_RECONFIG_SETTINGS).value_or("<none>");
}

struct HSSI_DESIGN
{
    HSSI_DESIGN()
        : cfg(write_cfg()),
          f("top|x 1810=x from=ksf\n", {{"FAMILY", "Drovenal", ""}, {"82", cfg.string(), ""}})
    {
        auto netlist = std::make_unique<CDB_ATOM_NETLIST>();
        // Taken before the netlist is moved into the model, since the unique_ptr is null
        // afterwards; the model is the owner from then on.
        nl = netlist.get();
        KHD_PERIPHERY_DESIGN::basic(partition()).put_model(new CDB_ATOM_KDB_MODEL(std::move(netlist)));
        // The switch reading outlives a fixture, so it is reset here and again in the destructor
        // to keep one test's value out of the next.
        KHD_DATABASE_INTERNAL::reset_src_db_model_switch_for_testing();
    }
    ~HSSI_DESIGN() { KHD_DATABASE_INTERNAL::reset_src_db_model_switch_for_testing(); }

    std::filesystem::path write_cfg()
    {
        kvtest::write_file(files.path() / "ip" / "cfg.json", "{\"lanes\": 4}\n");
        return files.path() / "ip" / "cfg.json";
    }
    KHD_PARTITION &partition() { return f.part("top|x"); }
    // With nullopt the string is left unset, which is a different case from setting it to "".
    CDB_ATOM_NODE *atom(const std::string &name, const std::optional<std::string> &settings)
    {
        CDB_ATOM_NODE *a = nl->add_node(name, CDB_ATOM_TYPE_OTHER);
        if (settings)
            cga_current_interface()->set_string_data(a, CGA_STRING_RECONFIG_SETTINGS, *settings);
        return a;
    }
    // Dereferences the lookup at once, so the model must already have been created for the
    // partition.
    KHD_SOURCE_DATABASE_MODEL &model()
    {
        return *partition().get_state(KHD_PARTITION::s_unspecified)->get_model<KHD_SOURCE_DATABASE_MODEL>(
            KHD_SOURCE_DATABASE_MODEL::s_hssi_dynamic_reconfig_model_name);
    }

    // Declaration order matters: cfg is written inside files, and f takes the path from cfg, so
    // each must be initialized after the one it uses.
    kvtest::TEMP_DIR files;
    std::filesystem::path cfg;
    KHD_PERIPHERY_DESIGN f;
    CDB_ATOM_NETLIST *nl = nullptr;
};

const std::string CANNOT_ADD = "Unable to create project database files because the source file \"ip/missing.json\" "
                               "cannot be located.";

TEST(KhdHssiReconfigModel, FilesAreStoredAndAtomsRepointedUntilTheFirstUnresolvableOne)
{
    HSSI_DESIGN h;
    // Three atoms that name no file, by an unset, an empty and a "{}" string, stand before the one
    // that does.
    CDB_ATOM_NODE *plain = h.atom("plain", std::nullopt);
    CDB_ATOM_NODE *empty = h.atom("empty", "");
    CDB_ATOM_NODE *braces = h.atom("braces", "{}");
    CDB_ATOM_NODE *xcvr = h.atom("xcvr", "ip/cfg.json");

    ASSERT_TRUE(h.f.db().create_dynamic_reconfig_model_for_partition(h.partition()));
    EXPECT_TRUE(h.model().get_file_names().empty());
    ASSERT_TRUE(h.f.db().populate_dynamic_reconfig_model_for_partition(h.partition()));
    EXPECT_EQ(settings_of(plain), "<none>");
    EXPECT_EQ(settings_of(empty), "");
    EXPECT_EQ(settings_of(braces), "{}");
    // The atom now holds the name under which the model stores the file, no longer the path
    // "ip/cfg.json".
    EXPECT_EQ(settings_of(xcvr), "cfg.json");
    EXPECT_EQ(h.model().get_file_names(), std::vector<std::string>{"cfg.json"});
    EXPECT_EQ(*h.model().get_file_contents("cfg.json"), "{\"lanes\": 4}\n");
    EXPECT_TRUE(kvtest::posted_lines().empty());
    // Four atoms give a single conversion line, so the three without a file never reach path
    // resolution.
    EXPECT_EQ(KHD_PERIPHERY_DESIGN::debug_lines(),
              (std::vector<std::string>{
                  "Creating a HSSI Dynamic Reconfiguration Source Database for partition \"x\"",
                  "Populating the HSSI Dynamic Reconfiguration Source Database for partition \"x\"",
                  "Resolving reconfiguration settings files of revision \"top\".",
                  "get_resolved_hssi_reconfig_settings_file_path converted ip/cfg.json to " + h.cfg.string(),
                  "Added " + h.cfg.string() + " as cfg.json"}));

    // An unresolvable file stops the walk: the atom after it is untouched.
    CDB_ATOM_NODE *missing = h.atom("missing", "ip/missing.json");
    CDB_ATOM_NODE *after = h.atom("after", "ip/cfg.json");
    msg_clear_recorded();
    EXPECT_FALSE(h.f.db().populate_dynamic_reconfig_model_for_partition(h.partition()));
    EXPECT_EQ(kvtest::posted_lines(), std::vector<std::string>{error_line(19436, CANNOT_ADD)});
    EXPECT_EQ(settings_of(missing), "ip/missing.json");
    EXPECT_EQ(settings_of(after), "ip/cfg.json");
    // The file stored by the first pass stays, and the failed pass adds nothing.
    EXPECT_EQ(h.model().get_file_names(), std::vector<std::string>{"cfg.json"});

    // Under the switch the same finding is a warning and still a failure.
    cfg_set_value("khd_src_db_model_error_to_warning", "on");
    // Earlier passes ran before the value was changed, so their reading has to be dropped for "on"
    // to count.
    KHD_DATABASE_INTERNAL::reset_src_db_model_switch_for_testing();
    msg_clear_recorded();
    EXPECT_FALSE(h.f.db().populate_dynamic_reconfig_model_for_partition(h.partition()));
    EXPECT_EQ(kvtest::posted_lines(), std::vector<std::string>{warning_line(19436, CANNOT_ADD)});
}

// A settings file that resolves but cannot be read (a folder, a FIFO) fails
// its atom, named, and a warning under the switch.
TEST(KhdHssiReconfigModel, AnUnreadableFileFailsItsAtomNamed)
{
    for (const bool as_warning : {false, true})
    {
        for (const char *kind : {"folder", "fifo"})
        {
            SCOPED_TRACE(std::string(kind) + (as_warning ? " under the switch" : ""));
            HSSI_DESIGN h;
            // The settings list names the file; something else lies there.
            const std::filesystem::path &file = h.cfg;
            // The fixture put a regular file here, and neither a folder nor a FIFO can be created
            // while that name is taken.
            std::filesystem::remove(file);
            if (std::string(kind) == "folder")
                std::filesystem::create_directory(file);
            else
                ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
            CDB_ATOM_NODE *atom = h.atom("xcvr", "ip/cfg.json");
            cfg_set_value("khd_src_db_model_error_to_warning", as_warning ? "on" : "off");
            ASSERT_TRUE(h.f.db().create_dynamic_reconfig_model_for_partition(h.partition()));
            msg_clear_recorded();
            EXPECT_FALSE(h.f.db().populate_dynamic_reconfig_model_for_partition(h.partition()));
            // Something does exist at the path, so the lookup succeeds and the read is what fails:
            // 21906 with the full resolved path, where a missing file gives 19436 with the string
            // as the atom holds it.
            const std::string text =
                "The Tavrin Korvane software is unable to read a file: \"" + file.string() + "\" is not a regular file.";
            EXPECT_EQ(kvtest::posted_lines(),
                      std::vector<std::string>{as_warning ? warning_line(21906, text) : error_line(21906, text)});
            EXPECT_EQ(settings_of(atom), "ip/cfg.json");
            EXPECT_TRUE(h.model().get_file_names().empty());
            cfg_clear_value("khd_src_db_model_error_to_warning");
        }
    }
}

TEST(KhdHssiReconfigModel, APreservedNetlistIsAnInternalError)
{
    HSSI_DESIGN h;
    // Created while the netlist is still modifiable, so that the populate call below has a model
    // and is stopped by its own check.
    ASSERT_TRUE(h.f.db().create_dynamic_reconfig_model_for_partition(h.partition()));
    h.nl->set_modifiable(false);
    // The two expected conditions are worded differently, which shows that creating and populating
    // each make the check themselves.
    EXPECT_INTERNAL_ERROR(h.f.db().create_dynamic_reconfig_model_for_partition(h.partition()),
                          "partition.get_netlist().is_modifiable()");
    EXPECT_INTERNAL_ERROR(h.f.db().populate_dynamic_reconfig_model_for_partition(h.partition()),
                          "netlist.is_modifiable()");
}
} // namespace
