// Per-stage reports: each stage's panels go into a stage folder of the
// fitter report, the routing results move into the stage that made them, and
// the stage folder is written as a text report of its own.
#include <memory>

#include "cmp_facade.h"
#include "fit2_database_expert_kdb.h"
#include "fit2_env.h"
#include "fit2_msg.h"
#include "fit2_stage_reports.h"
#include "kcu_framework.h"
#include "kcu_reporting_sys.h"
#include "kcu_utility_sys.h"
#include "partcatalog/partcatalog.h"
#include "pathkit/pathkit.h"
#include "placeroute/fdrgn_bbic_report.h"
#include "reportstore/rdb_report_gen.h"
#include "reportstore/rdb_report_kinds.h"
#include "runtimeinfo/runtimeinfo.h"
#include "settingsbook/settingsbook.h"
#include "switchreader/switchreader.h"

namespace
{
using fit2::k_module;
constexpr int k_trait_routing_usage_at_finalize = DEV_FAMILY_TRAIT_ROUTING_USAGE_AT_FINALIZE;

using P = RPT_COLLECTOR_PANEL_ENUM;

const P k_plan_panels[] = {
    RPT_PANEL_DEVICE_OPTIONS, RPT_PANEL_OPERATING_SETTINGS_AND_CONDITIONS, RPT_PANEL_PINOUT_FILE,
    RPT_PANEL_NONSOCKET_PIN_MAPPING, RPT_PANEL_INPUT_PINS, RPT_PANEL_OUTPUT_PINS, RPT_PANEL_BIDIR_PINS,
    RPT_PANEL_IO_BANK_USAGE, RPT_PANEL_ALL_PACKAGE_PINS, RPT_PANEL_MIGRATION_DEVICES, RPT_PANEL_PLL_SUMMARY,
    RPT_PANEL_PLL_USAGE, RPT_PANEL_PLL_AND_COUNTER_SUMMARY, RPT_PANEL_DLL_SUMMARY, RPT_PANEL_DQS_SUMMARY,
    RPT_PANEL_DQ_SUMMARY, RPT_PANEL_LVDS_RECEIVER, RPT_PANEL_DPA_LVDS_RECEIVER, RPT_PANEL_LVDS_TRANSMITTER,
    RPT_PANEL_LVDS_PACKAGE_SKEW_COMPENSATION_RX, RPT_PANEL_LVDS_PACKAGE_SKEW_COMPENSATION_TX,
    RPT_PANEL_CLK_DELAY_CTRL, RPT_PANEL_IO_STANDARDS, RPT_PANEL_TCO_LOAD, RPT_PANEL_IO_ASSIGNMENT_WARNINGS,
    RPT_PANEL_IO_VCC, RPT_PANEL_IO_GND, RPT_PANEL_IO_VCC_GROUP, RPT_PANEL_IO_GND_GROUP,
    RPT_PANEL_DEDICATED_INPUTS_IO, RPT_PANEL_IO_RULES_SUMMARY, RPT_PANEL_IO_RULES, RPT_PANEL_IO_RULES_MATRIX,
    RPT_PANEL_LUMMEMPHY_SUMMARY, RPT_PANEL_DVL_XCB_RX, RPT_PANEL_DVL_XCB_TX, RPT_PANEL_VR3_XCVR,
    RPT_PANEL_DVL_TX_PLL, RPT_PANEL_RECONFIG_SUMMARY, RPT_PANEL_PERIPHERY_TO_CORE_TRANSFER_OPTIMIZATION,
    RPT_PANEL_CONTROL_SIGNALS, RPT_PANEL_GLOBAL_AND_OTHER_FAST_SIGNALS, RPT_PANEL_INT_DSP_REGPACK_SUMMARY,
    RPT_PANEL_INT_DSP_REGPACK_DETAILS, RPT_PANEL_FP_DSP_BLOCK_DETAIL, RPT_PANEL_MESSAGES,
};
static_assert(std::size(k_plan_panels) == 46);

const P k_early_place_panels[] = {
    RPT_PANEL_RESOURCE_USAGE_SUMMARY_LGM_BASED, RPT_PANEL_ENTITY_UTILIZATION_POST_FIT_LGM_BASED,
    RPT_PANEL_REGION_CONSTRAINTS, RPT_PANEL_PLACEBOUND_REGION_SUMMARY_LGM_BASED,
    RPT_PANEL_PARTIAL_RECONFIGURATION_SUMMARY_LGM_BASED, RPT_PANEL_PARTITION_SUMMARY_LGM_BASED,
    RPT_PANEL_GLOBAL_AND_OTHER_FAST_SIGNALS, RPT_PANEL_FITTER_DUPLICATION_SUMMARY,
    RPT_PANEL_NON_GLOBAL_HIGH_FAN_OUT_SIGNALS, RPT_PANEL_LOGICAL_MEMORIES, RPT_PANEL_PHYSICAL_MEMORIES,
    RPT_PANEL_DSP_BLOCK_SUMMARY, RPT_PANEL_DSP_BLOCK_DETAIL, RPT_PANEL_MESSAGES,
};
static_assert(std::size(k_early_place_panels) == 14);

const P k_place_panels[] = {
    RPT_PANEL_RESOURCE_USAGE_SUMMARY_LGM_BASED, RPT_PANEL_ENTITY_UTILIZATION_POST_FIT_LGM_BASED,
    RPT_PANEL_REGION_CONSTRAINTS, RPT_PANEL_PLACEBOUND_REGION_SUMMARY_LGM_BASED,
    RPT_PANEL_PARTIAL_RECONFIGURATION_SUMMARY_LGM_BASED, RPT_PANEL_PARTITION_SUMMARY_LGM_BASED,
    RPT_PANEL_GLOBAL_AND_OTHER_FAST_SIGNALS, RPT_PANEL_FITTER_DUPLICATION_SUMMARY,
    RPT_PANEL_NON_GLOBAL_HIGH_FAN_OUT_SIGNALS, RPT_PANEL_LOGICAL_MEMORIES, RPT_PANEL_PHYSICAL_MEMORIES,
    RPT_PANEL_DSP_BLOCK_SUMMARY, RPT_PANEL_DSP_BLOCK_DETAIL, RPT_PANEL_MESSAGES,
};
static_assert(std::size(k_place_panels) == 14);

const P k_route_panels[] = {RPT_PANEL_PLL_DELAY_CHAIN, RPT_PANEL_DELAY_CHAIN, RPT_PANEL_ROUTING_USAGE_SUMMARY,
                            RPT_PANEL_MESSAGES};

const P k_finalize_panels[] = {RPT_PANEL_POWER_SIMULATION_FILES_READ, RPT_PANEL_HSLP_SUMMARY,
                               RPT_PANEL_PAD_TO_CORE_FANOUT,          RPT_PANEL_MEMORY_CONTENT,
                               RPT_PANEL_SEU_INPUTS,                  RPT_PANEL_SEU_SUMMARY,
                               RPT_PANEL_MESSAGES};

template <size_t N> void collect_all(FIT2_PANEL_SINK &sink, const P (&panels)[N], bool ok, RDB_FOLDER_OBJECT *folder)
{
    for (P panel : panels)
        sink.collect(panel, ok, folder);
}

const char *mode_name(CUT_RPT_REPORT_MODE mode)
{
    return mode == CUT_RPT_REPORT_MODE::BBIC ? "CUT_RPT_REPORT_MODE::BBIC" : "CUT_RPT_REPORT_MODE::DEFAULT";
}

// Block-based when the fitter's design has black-box-incremental partitions.
CUT_RPT_REPORT_MODE design_report_mode()
{
    return fit2_design_has_bbic_partitions() ? CUT_RPT_REPORT_MODE::BBIC : CUT_RPT_REPORT_MODE::DEFAULT;
}

// Takes the object of that name out of the main folder into the stage folder.
void move_into(RDB_FOLDER_OBJECT *main, const char *name, RDB_FOLDER_OBJECT *stage_folder, bool clear_bbic)
{
    RDB_OBJECT *object = main->find_object(name);
    if (object == nullptr)
        return;
    rdb_remove_object_from_list_without_delete(main, object);
    if (clear_bbic && object->get_type() == RDB_OBJECT_TYPE_FOLDER)
        fit2_clear_bbic_unsupported_tables(static_cast<RDB_FOLDER_OBJECT *>(object));
    stage_folder->add_object_to_list(object);
}

RDB_FOLDER_OBJECT *existing_stage_folder(RDB_FOLDER_OBJECT *main, const char *name, const char *missing_line)
{
    RDB_OBJECT *object = main->find_object(name);
    if (object == nullptr)
    {
        fit2_debug_printf(2, "%s", missing_line);
        return nullptr;
    }
    if (object->get_type() != RDB_OBJECT_TYPE_FOLDER)
        MSG_INTERNAL_ERROR::report("existing_stage_folder", k_module, __FILE__, __LINE__);
    return static_cast<RDB_FOLDER_OBJECT *>(object);
}

bool family_routes_at_finalize(CMP_FACADE *facade)
{
    DEV_FAMILY_ENUM family = DEV_FAMILY_INVALID;
    if (ACF_MANAGER *acf = ACF_MANAGER::get_acf_manager())
        family = acf->get_project_family_enum();
    if (family == DEV_FAMILY_INVALID && facade != nullptr)
        family = facade->get_internal_family();
    return DEV_FAMILY_MANAGER::get().test_trait_of(family, k_trait_routing_usage_at_finalize);
}
} // namespace

std::string fit2_stage_display_name(const std::string &stage_name)
{
    std::string display;
    bool upper = true;
    for (char c : stage_name)
    {
        if (c == '_')
        {
            display += ' ';
            upper = true;
            continue;
        }
        display += (upper && c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        upper = false;
    }
    return display;
}

const std::vector<std::string> &fit2_bbic_unsupported_tables()
{
    static const std::vector<std::string> tables = {
        RDB_REC_DELAY_ADDED_FOR_HOLD_TIMING_SUMMARY_TBL, RDB_REC_DELAY_ADDED_FOR_HOLD_TIMING_DETAILS_TBL,
        RDB_GR_CONGESTION_PEAK_WIRE_DETAILS_TABLE_NAME,  RDB_GR_CONGESTION_PEAK_WIRE_SUMMARY_TABLE_NAME,
        RDB_GR_CONGESTION_REGIONS_DETAILS_TABLE_NAME,    RDB_GR_CONGESTION_REGIONS_SUMMARY_TABLE_NAME,
    };
    return tables;
}

void fit2_clear_bbic_unsupported_tables(RDB_FOLDER_OBJECT *folder)
{
    const auto &names = fit2_bbic_unsupported_tables();
    for (RDB_OBJECT *object : folder->get_objects())
    {
        if (object->get_type() != RDB_OBJECT_TYPE_TABLE)
            continue;
        for (const std::string &name : names)
        {
            if (object->get_name() == name)
            {
                rpt_clear_table_contents_and_annotate_as_unsupported_by_bbic(*static_cast<RDB_TABLE_OBJECT *>(object));
                break;
            }
        }
    }
}

bool write_per_stage_fit_report(RDB_FOLDER_OBJECT *main, FIT2_ENV::STAGE stage, CMP_FACADE *facade,
                                FIT2_PANEL_SINK &sink, const RDB_OBJECT *legal)
{
    FIT2_ENV *env = FIT2_ENV::get(nullptr);
    const bool ok = env->get_ok();
    if (stage == FIT2_ENV::LATE_PLACE)
        stage = FIT2_ENV::PLACE;
    if (stage <= FIT2_ENV::NONE || stage > FIT2_ENV::FINALIZE)
        MSG_INTERNAL_ERROR::report("FIT2_ENV::STAGE should have a value!", k_module, __FILE__, __LINE__);
    const std::string stage_name = env->stage_name(stage);
    const std::string display = fit2_stage_display_name(stage_name);
    const std::string folder_name = display + " Stage";

    std::unique_ptr<RDB_FOLDER_OBJECT> made;
    RDB_FOLDER_OBJECT *stage_folder = nullptr;
    if (stage != FIT2_ENV::GLOBAL_ROUTE && stage != FIT2_ENV::RETIME && stage != FIT2_ENV::FASTFORWARD)
    {
        made = std::make_unique<RDB_FOLDER_OBJECT>(folder_name);
        rdb_set_folder_flag(made.get(), 1);
        stage_folder = made.get();
    }

    switch (stage)
    {
    case FIT2_ENV::PLAN:
        collect_all(sink, k_plan_panels, ok, stage_folder);
        break;
    case FIT2_ENV::EARLY_PLACE:
        collect_all(sink, k_early_place_panels, false, stage_folder);
        break;
    case FIT2_ENV::PLACE:
        collect_all(sink, k_place_panels, ok, stage_folder);
        break;
    case FIT2_ENV::GLOBAL_ROUTE:
        stage_folder = rdb_get_folder_by_name(main, RDB_GR_STAGE_RPT_NAME, true);
        rdb_set_folder_flag(stage_folder, 1);
        sink.collect(RPT_PANEL_MESSAGES, ok, stage_folder);
        break;
    case FIT2_ENV::ROUTE:
    {
        collect_all(sink, k_route_panels, ok, stage_folder);
        const bool bbic = sink.get_report_mode() == CUT_RPT_REPORT_MODE::BBIC;
        move_into(main, RDB_REC_DELAY_ADDED_FOR_HOLD_TIMING_SUMMARY_FOLDER, stage_folder, bbic);
        move_into(main, RDB_GR_RPT_NAME, stage_folder, bbic);
        break;
    }
    case FIT2_ENV::RETIME:
        stage_folder = existing_stage_folder(main, "Retime Stage", "Cannot find Retiming Folder");
        if (stage_folder == nullptr)
            return true;
        sink.collect(RPT_PANEL_MESSAGES, ok, stage_folder);
        break;
    case FIT2_ENV::FASTFORWARD:
    {
        stage_folder =
            existing_stage_folder(main, RDB_RTM_FAST_FORWARD_FOLDER_NAME, "Cannot find Fastforward Folder");
        if (stage_folder == nullptr)
            return true;
        // The messages panel files itself by the stage folder's name.
        const std::string own_name = stage_folder->get_name();
        stage_folder->set_name("Fastforward Stage");
        sink.collect(RPT_PANEL_MESSAGES, ok, stage_folder);
        stage_folder->set_name(own_name);
        break;
    }
    case FIT2_ENV::FINALIZE:
    {
        if (ACF_MANAGER::get_acf_manager() == nullptr)
            MSG_INTERNAL_ERROR::report("acf_mgr != NULL", k_module, __FILE__, __LINE__);
        if (family_routes_at_finalize(facade))
            sink.collect(RPT_PANEL_ROUTING_USAGE_SUMMARY, ok, stage_folder);
        collect_all(sink, k_finalize_panels, ok, stage_folder);
        if (RDB_OBJECT *hold = main->find_object(RDB_REC_DELAY_ADDED_FOR_HOLD_TIMING_SUMMARY_FOLDER))
            main->remove_object_from_list(hold);
        move_into(main, RDB_GR_RPT_NAME, stage_folder, false);
        if (cfg_is_on("fit2_rpt_gen_pr_pof_id", false))
            sink.collect(RPT_PANEL_PR_POF_ID_SUMMARY, ok, stage_folder);
        break;
    }
    default:
        MSG_INTERNAL_ERROR::report("FIT2_ENV::STAGE should have a value!", k_module, __FILE__, __LINE__);
    }

    if (made)
    {
        // A stage reported twice in one run (the plan command writes the plan
        // report, the flow script may ask again) replaces its earlier folder,
        // so that look-ups by name find the current one.
        while (RDB_OBJECT *earlier = main->find_object(folder_name))
        {
            if (earlier->get_type() != RDB_OBJECT_TYPE_FOLDER)
                break;
            main->remove_object_from_list(earlier);
        }
        main->add_object_to_list(made.release());
    }

    KCU_FRAMEWORK *framework = KCU_FRAMEWORK::get_kcu_instance();
    if (framework == nullptr)
        MSG_INTERNAL_ERROR::report("framework != nullptr", k_module, __FILE__, __LINE__);
    const std::string &rev = facade->get_revision_name();
    const std::string title = std::string(framework->get_app_name()) + " " + display + " Stage Report for " + rev;
    RDB_REPORT_GEN gen(stage_folder, title);
    if (legal != nullptr)
        gen.add_toc_entry(legal);
    gen.add_toc_entry(stage_folder);
    const std::string extension = std::string(framework->get_short_app_name()) + "." + stage_name +
                                  FIO_EXTENSION_TYPE_INFO::get_extension_string(FIO_EXTENSION_TYPE_REPORT);
    // "<revision>.<app>.<stage>.rpt", the extension after the whole revision
    // name; a revision that names no file writes none, with its error.
    const std::string path = kcu_report_output_path(rev, extension);
    return !path.empty() && kcu_write_report_file(gen, path, false);
}

bool fit2_write_stage_report(CMP_FACADE *facade, FIT2_ENV::STAGE stage)
{
    if (facade == nullptr)
        return false;
    FDRGN_BBIC_REPORT bbic_report(fit2_find_fitter_design());
    const std::string &rev = facade->get_revision_name();
    RDB_CONCURRENT_ACCESS access;
    if (!access.lock(rev, fit2_flow_report_type()))
        return false;
    RDB_REPORT *flow = access.load();
    if (flow == nullptr)
        return false;
    const RDB_OBJECT *legal = flow->get_main_folder()->find_object(RDB_LEGAL_STR);
    RDB_ERRC errc = RDB_NO_ERRC;
    RDB_REPORT *fit_report = RDB_REPORT::get_rpt(rev, fit2_fitter_report_type(), &errc);
    if (fit_report == nullptr)
        MSG_INTERNAL_ERROR::report("fit_report", k_module, __FILE__, __LINE__);
    RDB_FOLDER_OBJECT *main = fit_report->get_main_folder();
    const CUT_RPT_REPORT_MODE mode = stage == FIT2_ENV::FINALIZE ? CUT_RPT_REPORT_MODE::DEFAULT : design_report_mode();
    fit2_debug_printf(2, "Report mode is %s", mode_name(mode));
    RPT_MANAGER manager(facade, main, mode);
    FIT2_MANAGER_SINK sink(manager);
    if (!write_per_stage_fit_report(main, stage, facade, sink, legal))
        return false;
    if (!RDB_REPORT::write_report(rev, fit2_fitter_report_type()))
        return false;
    return fit2_store_report_model(facade);
}

void fit2_collect_dangling_pr_ports(CMP_FACADE *facade)
{
    const std::string &rev = facade->get_revision_name();
    RDB_ERRC errc = RDB_NO_ERRC;
    RDB_REPORT *fit_report = RDB_REPORT::get_rpt(rev, fit2_fitter_report_type(), &errc);
    if (fit_report == nullptr)
        MSG_INTERNAL_ERROR::report("fit_report", k_module, __FILE__, __LINE__);
    const CUT_RPT_REPORT_MODE mode = design_report_mode();
    fit2_debug_printf(2, "Report mode is %s", mode_name(mode));
    RPT_MANAGER manager(facade, fit_report->get_main_folder(), mode);
    manager.collect_report_panel(RPT_PANEL_DANGLING_PR_PORTS, true, fit_report->get_main_folder());
}
