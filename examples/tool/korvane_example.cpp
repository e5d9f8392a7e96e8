// A small command-line tool on the tool frame: it opens the project and its
// revision, applies the command line's assignments and the settings they
// imply, runs one stage with its progress and releases the databases. The
// frame's driver parses the options and calls the steps in the order of a
// run; a Tcl option (-t or --tcl_eval) runs in their place around the
// project.
#include <list>
#include <memory>
#include <string>

#include "cmp_facade.h"
#include "instancetree/instancetree.h"
#include "kcu_framework.h"
#include "kcu_implied_settings_sys.h"
#include "kcu_msg.h"
#include "kcu_reporting_sys.h"
#include "kcu_utility_internal.h"
#include "kcu_utility_sys.h"
#include "partnames/partnames.h"
#include "settingsbook/settingsbook.h"
#include "workspacectl/workspacectl.h"

namespace
{
const char *const STAGE = "Example";
constexpr int SYNTHESIS_SECTION_TYPE = 12;

class EXAMPLE_FRAME final : public KCU_FRAMEWORK
{
public:
    EXAMPLE_FRAME() : KCU_FRAMEWORK(FSTR_EXECUTABLE_EXAMPLE, false)
    {
        add_option_table(kcu_get_common_options());
        add_option_table(kcu_get_ksf_options());
        add_option_table(kcu_get_multithread_options());
        set_parallel_publicly_supported(true);
    }

    bool check_arguments() override { return true; }
    bool create_facade() override { return KCU_FRAMEWORK::create_facade(); }
    bool run_tcl_option(const char *option, std::list<std::string> *arguments, bool flag) override
    {
        return kcu_run_tcl_option(this, option, arguments, flag);
    }

    bool open_project() override
    {
        // The workspace opens the project (creating it when missing); the
        // design root follows the open.
        const FIO_PATH project = kcu_get_project_path(*this);
        if (!kcu_open_project_and_revision(m_close_after, *this, project, get_project(), get_cap()))
            return false;
        // The revision's section carries the revision's global assignments
        // and the project's family; the command line's assignments are made
        // on top of them, and then the settings they all imply.
        m_section = HDB_NAMESPACE::create(get_cap(), get_cap());
        m_section->get_or_create_section(SYNTHESIS_SECTION_TYPE, "");
        ACF_MANAGER *acf = ACF_MANAGER::get_acf_manager();
        {
            ACF_SCOPED_READ_LOCK lock(acf);
            // The revision's one chip: the settings report shows its device.
            m_section->create_chip(acf->get_global_value(ACF_VARIABLE_TYPE_DEVICE));
            for (const ACF_ASSIGNMENT *a : acf->get_assignment_coll())
            {
                int section_type = 0;
                hdb_set_assignment(*m_section, a->get_type(), a->get_value(), "", &section_type);
            }
        }
        const DEV_FAMILY_ENUM family = acf->get_project_family_enum();
        if (family != DEV_FAMILY_INVALID)
            m_section->set_string_option(ACF_VARIABLE_TYPE_FAMILY, dstr_get_user_string(family));
        get_facade()->open_revision_section(m_section.get(), 0);
        if (!set_assignments())
            return false;
        // Show on stderr what the implied settings change and which developer
        // switches they set.
        msg_set_debug_level("KCU", 2);
        kcu_process_implied_assignments(get_facade(), false);
        msg_set_debug_level("KCU", 0);
        return true;
    }

    bool execute() override
    {
        CMP_FACADE *facade = get_facade();
        facade->start_stage(STAGE);
        for (int percent : {25, 50, 75})
            facade->set_progress(percent);
        facade->end_stage(STAGE, true);
        return true;
    }

    // The tool's folder in the revision report, the common panels and the
    // report files: "<rev>.exm.rpt", "<rev>.flow.rpt", "<rev>.exm.summary".
    bool write_reports() override
    {
        static const uint8_t categories[] = {0, 3, 5, 2, 1, 13, 15, 24};
        static const int report_types[] = {0, 3};
        kcu_prep_report_folder(this);
        kcu_add_common_summary(this, true, nullptr);
        // A parallel elapsed-time file that could not be merged fails the
        // step as a report file that could not be written does.
        const bool panels = kcu_add_common_panels(this, categories, report_types, false);
        return kcu_output_report_to_file(this, nullptr, true, false) && panels;
    }

    bool close_project() override
    {
        if (m_close_after)
        {
            if (auto project = PJC_PROJECT::get_current_project())
                project->close();
        }
        return true;
    }

    bool release_databases() override
    {
        const bool released = KCU_FRAMEWORK::release_databases();
        m_section.reset();
        return released;
    }

private:
    bool m_close_after = false;
    std::unique_ptr<HDB_NAMESPACE> m_section;
};
} // namespace

int main(int argc, char **argv)
{
    EXAMPLE_FRAME frame;
    return frame.run(argc, argv);
}
