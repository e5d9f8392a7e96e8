/*
 * Checks how the fitter's Tcl commands turn option words into ids. A command name selects a prefix
 * table, a typed word is resolved within that command to an id, and an id is turned back into its
 * name. The tests also hold the command definitions against the callback table, because both are
 * read with the same index. No interpreter is created here; the lookup functions and tables are
 * called directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fit2_tcl.h"
#include "fit2_tcl_args_auto.h"
#include "kvtest.h"
#include "templatekit/templatekit.h"

TEST(Fit2Arguments, PrefixTableSizes)
{
    // The counts fit a table that holds shortened spellings but not the full words. For
    // delete_fitter_netlist, whose only words are the help ones, these are he and hel plus the
    // eight from l to long_hel, which makes 10. The -stage option of write_per_stage_report adds
    // s, st, sta and stag, which makes 14. Adding or renaming an option therefore changes its
    // command's number here.
    const std::pair<const char *, uint32_t> sizes[] = {
        {"delete_fitter_netlist", 10},  {"fit_global_route_commit", 13}, {"fit_fastforward_commit", 13},
        {"fit_finalize_commit", 13},    {"write_per_stage_report", 14},  {"fit_place_auto", 19},
        {"write_fitter_report", 22},    {"fit_place_commit", 22},        {"fit_route_commit", 22},
        {"fit_retime_commit", 22},      {"fit_supports_tcl_fitter_flow", 39}, {"commit_fitter_netlist", 44},
        {"fit_global_route", 70},       {"fit_retime", 70},              {"fit_fastforward", 70},
        {"fit_finalize", 70},           {"fit_blueprint_init", 78},      {"fit_place", 79},
        {"fit_route", 79},              {"create_fitter_netlist", 81},   {"fit_plan", 81},
        {"fit_place_init", 81},         {"fit_global_route_init", 81},   {"fit_retime_init", 81},
        {"fit_fastforward_init", 81},   {"fit_finalize_init", 81},       {"fit_route_init", 90},
        {"fit_bsyn_unit", 10},          {"fit2_gui_cmd", 10},            {"full_fit_uninit", 10},
    };
    for (const auto &[command, size] : sizes)
    {
        const FIT2_ARGUMENT_HASH *table = fit2_get_argument_prefix_table(command);
        // Stops the test on a null table, since the next lines dereference it.
        ASSERT_NE(table, nullptr) << command;
        EXPECT_EQ(table->entry_count(), size) << command;
        // Sized once before filling: a table of 26 entries or more grew once.
        const uint32_t expected_buckets =
            size >= 26 ? ktl_hash_50_percent_increase_size(((2 * size) / 4) * 5) : 61;
        // The limit of 26 follows from the integer arithmetic. For 25 entries, 50 / 4 is 12 and
        // times 5 gives 60, which still fits in 61 buckets; for 26, 52 / 4 is 13 and gives 65,
        // which does not. Dividing before multiplying matters, as the rounding is part of the
        // expected size.
        EXPECT_EQ(table->bucket_count(), expected_buckets) << command;
    }
    EXPECT_EQ(fit2_get_argument_prefix_table("no_such_command"), nullptr);
}

TEST(Fit2Arguments, Resolution)
{
    // An id of 0 stands for a word that is unknown to the command or fits several of its options.
    // In create_fitter_netlist, "p" could begin part, pdp_mode or post_route, while "pa" leaves
    // only part. Case counts, so "Part" fails. A full word wins over longer ones, which is why "h"
    // is not ambiguous with "help". The same letter can differ by command: "c" is count_errors in
    // fit_place_init but continue_flow in write_fitter_report.
    struct CASE
    {
        const char *command;
        const char *text;
        int id;
    } cases[] = {
        {"create_fitter_netlist", "pa", FIT2_AUTO_ARGUMENT_PART},
        {"create_fitter_netlist", "p", 0},
        {"create_fitter_netlist", "po", FIT2_AUTO_ARGUMENT_POST_ROUTE},
        {"create_fitter_netlist", "s", 0},
        {"create_fitter_netlist", "st", FIT2_AUTO_ARGUMENT_STAGE},
        {"create_fitter_netlist", "sn", FIT2_AUTO_ARGUMENT_SNAPSHOT},
        {"create_fitter_netlist", "se", FIT2_AUTO_ARGUMENT_SEED},
        {"create_fitter_netlist", "re", 0},
        {"create_fitter_netlist", "rea", FIT2_AUTO_ARGUMENT_READ_SETTINGS_FILES},
        {"create_fitter_netlist", "rec", FIT2_AUTO_ARGUMENT_RECOMPILE},
        {"create_fitter_netlist", "f", FIT2_AUTO_ARGUMENT_FITTER_INCREMENTAL_OP},
        {"create_fitter_netlist", "Part", 0},
        {"create_fitter_netlist", "part", FIT2_AUTO_ARGUMENT_PART},
        {"create_fitter_netlist", "", FIT2_AUTO_ARGUMENT_END},
        {"create_fitter_netlist", nullptr, FIT2_AUTO_ARGUMENT_END},
        {"create_fitter_netlist", "force_commit", 0},
        {"fit_plan", "f", 0},
        {"fit_plan", "fi", FIT2_AUTO_ARGUMENT_FITTER_INCREMENTAL_OP},
        {"fit_plan", "fo", FIT2_AUTO_ARGUMENT_FORCE_COMMIT},
        {"fit_place", "po", FIT2_AUTO_ARGUMENT_POST_PLACE},
        {"fit_place_init", "c", FIT2_AUTO_ARGUMENT_COUNT_ERRORS},
        {"write_fitter_report", "c", FIT2_AUTO_ARGUMENT_CONTINUE_FLOW},
        {"commit_fitter_netlist", "k", FIT2_AUTO_ARGUMENT_KHD},
        {"commit_fitter_netlist", "seed", 0},
        {"fit_bsyn_unit", "cmd_str", 0},
        {"fit2_gui_cmd", "command", 0},
        {"fit_supports_tcl_fitter_flow", "fam", FIT2_AUTO_ARGUMENT_FAMILY},
        {"delete_fitter_netlist", "h", FIT2_AUTO_ARGUMENT_H},
        {"delete_fitter_netlist", "he", FIT2_AUTO_ARGUMENT_HELP},
        {"delete_fitter_netlist", "hel", FIT2_AUTO_ARGUMENT_HELP},
        {"delete_fitter_netlist", "help", FIT2_AUTO_ARGUMENT_HELP},
        {"delete_fitter_netlist", "l", FIT2_AUTO_ARGUMENT_LONG_HELP},
        {"delete_fitter_netlist", "long_hel", FIT2_AUTO_ARGUMENT_LONG_HELP},
        {"delete_fitter_netlist", "long_help", FIT2_AUTO_ARGUMENT_LONG_HELP},
        {"delete_fitter_netlist", "helps", 0},
    };
    for (const CASE &c : cases)
    {
        // The text may be null, and streaming a null char pointer is undefined, so the message
        // substitutes a printable word.
        EXPECT_EQ(fit2_resolve_argument(c.command, c.text), c.id)
            << c.command << " " << (c.text ? c.text : "(null)");
    }
    // Every command takes the help words and their abbreviations.
    for (int i = 0; i < FIT2_COMMAND_COUNT; ++i)
    {
        // Goes through the resolve member of each definition instead of passing a command name, so
        // an entry wired to a wrong resolver shows up as well.
        const STCL_CMD_DEFINITION &definition = fit2_fitter_command_specs[i];
        EXPECT_EQ(definition.resolve("he"), FIT2_AUTO_ARGUMENT_HELP) << definition.name;
        EXPECT_EQ(definition.resolve("long_help"), FIT2_AUTO_ARGUMENT_LONG_HELP) << definition.name;
    }
}

TEST(Fit2Arguments, NamesAndDefinitions)
{
    EXPECT_STREQ(fit2_get_argument_name(FIT2_AUTO_ARGUMENT_H), "h");
    EXPECT_STREQ(fit2_get_argument_name(FIT2_AUTO_ARGUMENT_CMD_STR), "cmd_str");
    EXPECT_STREQ(fit2_get_argument_name(FIT2_AUTO_ARGUMENT_WRITE_SETTINGS_FILES), "write_settings_files");
    // Ids outside the valid range raise an internal error instead of returning null. The value 0
    // is among them, so the result of a failed resolution must be checked before its name is asked
    // for.
    for (int id : {25, 0, -1})
    {
        EXPECT_INTERNAL_ERROR(fit2_get_argument_name(id),
                              "The calling function has passed an illegal FIT2_AUTO_ARGUMENT_ENUM");
    }

    // Fixes the row size at compile time; a changed field or alignment that alters it stops the
    // build.
    static_assert(sizeof(STCL_ARG_ROW) == 32);
    for (int i = 0; i < FIT2_COMMAND_COUNT; ++i)
    {
        const STCL_CMD_DEFINITION &definition = fit2_fitter_command_specs[i];
        EXPECT_STREQ(definition.category, "fitter");
        // Entry i of both tables must be the same command, or a callback would be paired with
        // another command's options.
        EXPECT_STREQ(definition.name, fit2_fitter_command_table[i].name);
        EXPECT_EQ(definition.get_name, &fit2_get_argument_name);
        EXPECT_EQ(fit2_fitter_command_table[i].client_data, nullptr);
        EXPECT_EQ(definition.reserved_5, nullptr);
        EXPECT_EQ(definition.reserved_9, nullptr);
    }
    // The callback table has one entry beyond FIT2_COMMAND_COUNT, with a null name. Loops that
    // walk the table without a count stop there.
    EXPECT_EQ(fit2_fitter_command_table[FIT2_COMMAND_COUNT].name, nullptr);
    EXPECT_STREQ(fit2_fitter_command_table[0].name, "create_fitter_netlist");
    EXPECT_STREQ(fit2_fitter_command_table[42].name, "full_fit_uninit");

    // fit_supports_tcl_fitter_flow: -family required with a value, then three
    // optional options with values.
    const STCL_ARG_ROW *rows = fit2_fitter_command_specs[FIT2_COMMAND_INDEX_fit_supports_tcl_fitter_flow].rows;
    // Each triple is id, takes_value and kind. The kind is 0 for the required option and 0x100 for
    // the optional ones, and the fifth row, all zero, ends the list.
    const int expected[][3] = {{11, 1, 0}, {14, 1, 0x100}, {19, 1, 0x100}, {21, 1, 0x100}, {0, 0, 0}};
    for (int r = 0; r < 5; ++r)
    {
        EXPECT_EQ(rows[r].id, expected[r][0]);
        EXPECT_EQ(rows[r].takes_value, expected[r][1]);
        EXPECT_EQ(rows[r].kind, expected[r][2]);
    }
    // The first row is already the end row: the help words resolve for this command without having
    // rows of their own.
    EXPECT_EQ(fit2_fitter_command_specs[FIT2_COMMAND_INDEX_delete_fitter_netlist].rows[0].id, 0);
    // A positional argument is given without an option word, which fits "command" resolving to 0
    // for fit2_gui_cmd above.
    EXPECT_EQ(fit2_fitter_command_specs[FIT2_COMMAND_INDEX_fit2_gui_cmd].rows[0].kind, STCL_ARG_KIND_POSITIONAL);
}

TEST(Fit2Arguments, ParseEntryNeedsArguments)
{
    bool done = false;
    // A null argument array is a caller's error and not a Tcl error, so it is reported as an
    // internal error even with a count of 0.
    EXPECT_INTERNAL_ERROR(fit2_process_commit_fitter_netlist_arguments(nullptr, &done, 0, nullptr), "args != 0");
}
