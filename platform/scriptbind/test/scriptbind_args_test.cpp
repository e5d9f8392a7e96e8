/*
 * Checks the command-word parser against a small made-up command, "paint", whose rows and resolver
 * are written out here. The fixture gives each test a fresh interpreter; its parse helper splits a
 * Tcl list into words, runs the parser and keeps the interpreter's result for comparison. The
 * tests cover stored values and abbreviations, the exact error texts, and the help output. A last
 * test checks the process-wide shell mode flag.
 */
#include <gtest/gtest.h>

#include <cstring>

#include <tcl.h>

#include "kvtest.h"
#include "scriptbind/scriptbind.h"

namespace
{
// A small command: -count (flag), -color value, -width value (required) and a
// positional text; ids 1 to 3 are the help words.
const char *const k_names[] = {"", "h", "help", "long_help", "text", "count", "color", "width"};

const char *arg_name(int id)
{
    return k_names[id];
}

// Exact names are tried first, because "h" also starts "help" and would be ambiguous as a mere
// prefix. Id 4, the positional text, is left out of both loops, so "-text" resolves to 0.
int resolve(const char *text)
{
    for (int id = 1; id < 8; ++id)
    {
        if (id != 4 && std::strcmp(text, k_names[id]) == 0)
            return id;
    }
    // Unambiguous abbreviations only, as the generated resolvers give them.
    int found = 0;
    for (int id = 1; id < 8; ++id)
    {
        // The second match turns found into -1, and later ones keep it there: "co" meets count,
        // then color, and gives 0, while "cou" gives 5.
        if (id != 4 && std::strncmp(k_names[id], text, std::strlen(text)) == 0)
            found = found == 0 ? id : -1;
    }
    return found > 0 ? found : 0;
}

// The usage text lists the options in this order, so the expected help strings below depend on it.
const STCL_ARG_ROW k_rows[] = {
    {5, 0, STCL_ARG_KIND_OPTIONAL, {}}, {6, 1, STCL_ARG_KIND_OPTIONAL, {}}, {7, 1, STCL_ARG_KIND_REQUIRED, {}},
    {4, 1, STCL_ARG_KIND_POSITIONAL, {}}, {0, 0, 0, {}},
};
const STCL_CMD_DEFINITION k_definition = {"test", "paint", arg_name, resolve, nullptr, nullptr, k_rows, nullptr, nullptr};

class ScriptbindArgs : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_NE(stcl_create_interpreter(), nullptr); }
    void TearDown() override { stcl_delete_interpreter(); }

    // Parses a Tcl list of words after the command name.
    int parse(STCL_ARGS &args, const std::string &words, bool &done)
    {
        Tcl_Interp *interp = stcl_get_interpreter();
        Tcl_Obj *list = Tcl_NewStringObj(("paint " + words).c_str(), -1);
        // The words in objv belong to the list, so it needs a reference of its own until the parse
        // is over.
        Tcl_IncrRefCount(list);
        int objc = 0;
        Tcl_Obj **objv = nullptr;
        EXPECT_EQ(Tcl_ListObjGetElements(interp, list, &objc, &objv), TCL_OK);
        done = false;
        int code = args.process_tcl_command_arguments(&m_cmd, &done, objc, objv);
        // May free the list; the values in args survive because the parser took its own
        // references.
        Tcl_DecrRefCount(list);
        m_result = Tcl_GetStringResult(interp);
        return code;
    }

    // Keeps a reference to k_definition, which has static lifetime and so outlives the fixture.
    STCL_CMD m_cmd{k_definition};
    std::string m_result;
};
} // namespace

TEST_F(ScriptbindArgs, ValuesFlagsAndPositionalsByName)
{
    STCL_ARGS args;
    bool done = false;
    ASSERT_EQ(parse(args, "-co -width 3 hello -color red -color blue", done), TCL_ERROR);
    EXPECT_EQ(m_result, "ERROR: Ambiguous option \"-co\" for command \"paint\": could be -count, -color");

    // "-cou" and "-colo" are each the start of one name only, so they are accepted.
    ASSERT_EQ(parse(args, "-cou -width 3 hello -colo red -colo blue", done), TCL_OK);
    EXPECT_FALSE(done);
    EXPECT_TRUE(args.get_no_arg_option(5));
    EXPECT_STREQ(args.get_one_arg_option(6), "blue"); // the last one wins
    EXPECT_STREQ(args.get_one_arg_option(7), "3");
    EXPECT_STREQ(Tcl_GetString(args.get_tcl_obj_one_arg_pos_option(4)), "hello");

    // Parsing again with the same object must drop the values of the call before; only width is
    // given now.
    ASSERT_EQ(parse(args, "-w 1", done), TCL_OK);
    EXPECT_FALSE(args.option_exists(5));
    EXPECT_EQ(args.get_one_arg_option(6), nullptr);
    EXPECT_EQ(args.get_tcl_obj_one_arg_pos_option(4), nullptr);
}

TEST_F(ScriptbindArgs, RejectedWordsNameWordAndCommand)
{
    struct CASE
    {
        const char *words;
        const char *error;
    } cases[] = {
        {"-width 1 -size 2", "ERROR: Unknown option \"-size\" for command \"paint\""},
        {"-width 1 -text x", "ERROR: Unknown option \"-text\" for command \"paint\""},
        {"-width 1 -", "ERROR: Unknown option \"-\" for command \"paint\""},
        {"-width 1 -Count", "ERROR: Unknown option \"-Count\" for command \"paint\""},
        {"-width 1 one two", "ERROR: Unexpected argument \"two\" for command \"paint\""},
        {"-width", "ERROR: Option \"-width\" of command \"paint\" needs a value"},
        {"-count", "ERROR: Missing required option \"-width\" for command \"paint\""},
    };
    for (const CASE &c : cases)
    {
        STCL_ARGS args;
        bool done = false;
        EXPECT_EQ(parse(args, c.words, done), TCL_ERROR) << c.words;
        EXPECT_EQ(m_result, c.error) << c.words;
        // In the cases that begin with "-width 1" the value was stored before the bad word came,
        // so this shows that a failure drops it.
        EXPECT_FALSE(args.option_exists(7)) << c.words;
    }
}

TEST_F(ScriptbindArgs, HelpListsTheOptionsAndEndsTheCall)
{
    const std::string usage = "Usage: paint [-h | -help | -long_help] [-count] [-color <color>] -width <width> [<text>]";
    // "-h" matches exactly although it also starts "-help"; "-he" reaches help as an abbreviation.
    for (const char *word : {"-h", "-help", "-he"})
    {
        STCL_ARGS args;
        bool done = false;
        EXPECT_EQ(parse(args, word, done), TCL_OK); // the required option is not asked for
        EXPECT_TRUE(done);
        EXPECT_EQ(m_result, usage);
    }
    STCL_ARGS args;
    bool done = false;
    EXPECT_EQ(parse(args, "-long_help", done), TCL_OK);
    EXPECT_TRUE(done);
    EXPECT_EQ(m_result, usage + "\nOptions:\n    -count\n    -color <color>\n    -width <width>  (required)\n    <text>");
}

TEST(ScriptbindIpc, ShellModeIsOffUntilSet)
{
    EXPECT_FALSE(stcl_is_ipc_sh_mode());
    stcl_set_ipc_sh_mode(true);
    EXPECT_TRUE(stcl_is_ipc_sh_mode());
    // The flag is shared by the whole process, so it is put back for other tests.
    stcl_set_ipc_sh_mode(false);
}
