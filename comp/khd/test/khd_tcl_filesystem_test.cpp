// The sandboxed Tcl filesystem: the mount as the tool's interpreter sees it,
// the safe child interpreter in which bound files run, and the manager's
// file operations.
#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <tcl.h>

#include "entries/fuzz_replay.h"
#include "entries/fuzz_tcl_sandbox.h"
#include "khd_msg.h"
#include "khd_partition.h"
#include "khd_tcl_filesystem_callbacks.h"
#include "khd_tcl_filesystem_mgr.h"
#include "khd_tcl_filesystem_sys.h"
#include "khd_state_sys.h"
#include "kvtest.h"
#include "lockkit/lockkit.h"
#include "modelstore/modelstore.h"
#include "runtimeinfo/runtimeinfo.h"
#include "scriptbind/scriptbind.h"
#include "sourcemodels/sourcemodels.h"
#include "switchreader/switchreader.h"

// POSIX leaves it to the program to declare environ; environment() below walks it up to its null
// end.
extern char **environ;

// Hands the tests the manager's one instance, so that they can call its file operations directly,
// with no interpreter or Tcl channel in between.
struct KHD_TCL_FILESYSTEM_MGR_TEST
{
    static KHD_TCL_FILESYSTEM_MGR &manager() { return KHD_TCL_FILESYSTEM_MGR::get_singleton_instance(); }
};

namespace
{
// Starts with the closing quote of the command's name, because disabled_line() writes the opening
// one: for "cd" the two join to The Tcl command "cd" is not permitted, and so on.
const std::string DISABLED_TAIL =
    "\" is not permitted in SDC files that are bound to a design entity, or in any Tcl files that those SDC files "
    "have sourced.";

std::string disabled_line(const std::string &command)
{
    return "Error (19087): The Tcl command \"" + command + DISABLED_TAIL;
}

// Copies each NAME=value text instead of keeping the pointers, so that a snapshot taken earlier
// still holds the old text if a variable is changed later. Comparing two snapshots also compares
// the order of the entries.
std::vector<std::string> environment()
{
    std::vector<std::string> out;
    for (char **e = environ; *e != nullptr; ++e)
    {
        out.emplace_back(*e);
    }
    return out;
}

// Runs each test in a temporary working folder, so that a relative name such as top.sdc could be
// found both on the disk and in the mount, and the text read tells which one answered. m_interp
// plays the tool's interpreter; the proxy in m_proxy is the mount, and its lifetime is the mount's
// lifetime. Messages are cleared up front because the tests compare whole lists of posted lines.
class TclFilesystem : public ::testing::Test
{
protected:
    void SetUp() override
    {
        msg_clear_recorded();
        MSG_INDEX::get_default_index()->clear();
        m_saved_cwd = std::filesystem::current_path();
        std::filesystem::current_path(m_dir.path());
        m_interp = stcl_create_interpreter();
        ASSERT_NE(m_interp, nullptr);
        ASSERT_EQ(Kvplatform_Init(m_interp), TCL_OK);
    }
    void TearDown() override
    {
        // The mount goes first, since it was given m_interp, which the next line deletes. A test
        // that has already ended its mount leaves a null pointer here, on which reset does
        // nothing.
        m_proxy.reset();
        stcl_delete_interpreter();
        std::filesystem::current_path(m_saved_cwd);
    }

    // Before mounting a second time a test must call m_proxy.reset(). The new proxy is built
    // before the assignment lets go of the old one, so otherwise two mounts would exist for a
    // moment, and that raises an internal error.
    void mount(std::map<std::string, std::string> files = default_files())
    {
        m_proxy = std::make_unique<KHD_TCL_FILESYSTEM_MOUNT_PROXY>(
            m_interp, &m_partition, std::make_shared<KHD_TCL_FILE_MAP_SOURCE>(std::move(files)));
    }
    // The contents are chosen to be checked by count and position: top.sdc has 16 bytes, and in
    // ten.txt each digit equals its own offset, so three bytes read from offset 2 must be "234".
    // The helper has a command after its return, which must not run.
    static std::map<std::string, std::string> default_files()
    {
        return {{"top.sdc", "set where model\n"},
                {"ten.txt", "0123456789"},
                {"d/helper.tcl", "set helped [info script]\nreturn done\nset after_return 1\n"},
                {"d/tclIndex", "set idx model\n"}};
    }
    // Valid only while mounted: m_proxy is null before mount() and after a reset, and this
    // dereferences it.
    Tcl_Interp *sandbox() const { return m_proxy->get_interpreter(); }

    // Evaluates at global level, so a variable that one script sets can be read by the next call
    // on the same interpreter. The result is copied at once, because Tcl's own string lasts only
    // until the interpreter's result changes.
    static int eval(Tcl_Interp *interp, const std::string &script, std::string *result = nullptr)
    {
        const int code = Tcl_EvalEx(interp, script.c_str(), -1, TCL_EVAL_GLOBAL);
        if (result != nullptr)
        {
            *result = Tcl_GetStringResult(interp);
        }
        return code;
    }
    // Uses EXPECT and not ASSERT, since a fatal assertion cannot be used in a function that
    // returns a value. When the script fails, the Tcl error text is returned, so the caller's
    // comparison normally fails as well and shows it.
    static std::string value(Tcl_Interp *interp, const std::string &script)
    {
        std::string result;
        EXPECT_EQ(eval(interp, script, &result), TCL_OK) << script << ": " << result;
        return result;
    }

    kvtest::TEMP_DIR m_dir;
    std::filesystem::path m_saved_cwd;
    Tcl_Interp *m_interp = nullptr;
    KHD_PARTITION_IMPL m_partition{0};
    std::unique_ptr<KHD_TCL_FILESYSTEM_MOUNT_PROXY> m_proxy;
};
} // namespace

TEST_F(TclFilesystem, ModelTextIsReadNotTheDiskFileOfThatName)
{
    // The disk gets the same names with other text: "disk" in a result means the mount was
    // bypassed, "model" means it was used. The file disk_only.sdc has no counterpart in the mount,
    // so sourcing it must fail although it is there on the disk.
    kvtest::write_file(m_dir.path() / "top.sdc", "set where disk\n");
    kvtest::write_file(m_dir.path() / "disk_only.sdc", "set where disk\n");
    kvtest::write_file(m_dir.path() / "d" / "tclIndex", "set idx disk\n");
    mount();
    for (Tcl_Interp *interp : {m_interp, sandbox()})
    {
        SCOPED_TRACE(interp == m_interp ? "given" : "sandbox");
        EXPECT_EQ(value(interp, "source top.sdc; set where"), "model");
        msg_clear_recorded();
        std::string result;
        EXPECT_EQ(eval(interp, "source disk_only.sdc", &result), TCL_ERROR);
        ASSERT_FALSE(kvtest::posted_lines().empty());
        EXPECT_EQ(kvtest::posted_lines().back(),
                  "Error (19104): \"disk_only.sdc\" cannot be found in the Tavrin Korvane project database files. "
                  "Ensure that the missing source file is listed as an SDC_ENTITY_FILE or TCL_ENTITY_FILE "
                  "assignment in the Korvane Settings File (.ksf).");
    }
    // The tool's interpreter leaves index files to the disk; the sandbox
    // never reaches the disk at all.
    EXPECT_EQ(value(m_interp, "source d/tclIndex; set idx"), "disk");
    EXPECT_EQ(value(sandbox(), "source d/tclIndex; set idx"), "model");
    // A sourced file knows its name and may end early with return.
    EXPECT_EQ(value(sandbox(), "source d/helper.tcl"), "done");
    EXPECT_EQ(value(sandbox(), "list $helped [info exists after_return]"), "d/helper.tcl 0");
    // The close returns nothing, which list shows as {}.
    EXPECT_EQ(value(sandbox(), "set ch [open ten.txt]; list [read $ch] [close $ch]"), "0123456789 {}");
}

TEST_F(TclFilesystem, FileQueriesSeeReadOnlyModelFiles)
{
    mount();
    struct CASE
    {
        const char *script;
        const char *given;
        const char *sandbox;
    };
    // Mode 33060 is octal 0100444: 32768 for a regular file plus 292 for read permission for
    // everybody and write permission for nobody. In the separator row the second path holds one
    // backslash; list quotes the answer as two, and the C++ literal doubles them again.
    const CASE cases[] = {
        {"file stat ten.txt s; list $s(mode) $s(size) $s(nlink) $s(mtime) $s(atime) $s(uid)", "33060 10 0 0 0 0",
         "33060 10 0 0 0 0"},
        {"list [file exists ten.txt] [file exists nothing.txt]", "1 0", "1 0"},
        {"list [file readable ten.txt] [file writable ten.txt] [file executable ten.txt]", "1 0 0", "1 0 0"},
        {"list [file size ten.txt] [file isfile ten.txt] [file isdirectory ten.txt]", "10 1 0", "10 1 0"},
        {"list [file separator a/b] [file separator {a\\b}]", "/ \\\\", "/ \\\\"},
        {"list [file tail d/helper.tcl] [file dirname d/helper.tcl] [file join d x.sdc]", "helper.tcl d d/x.sdc",
         "helper.tcl d d/x.sdc"},
    };
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(value(m_interp, c.script), c.given);
        EXPECT_EQ(value(sandbox(), c.script), c.sandbox);
    }
    // Channels never block and take a blocking switch without harm.
    EXPECT_EQ(value(m_interp, "set ch [open ten.txt]; fconfigure $ch -blocking 0; seek $ch 100; "
                              "list [tell $ch] [read $ch] [close $ch]"),
              "10 {} {}");
}

// Without a source of its own the mount reads the partition's constraint
// model, afresh at each access: never the disk, and a file the model gains
// meanwhile is seen at once.
TEST_F(TclFilesystem, TheDefaultSourceIsThePartitionsConstraintModel)
{
    const std::string bound = (m_dir.path() / "bound.sdc").string();
    const std::string later = (m_dir.path() / "later.sdc").string();
    kvtest::write_file(bound, "set where model\n");
    kvtest::write_file(later, "set later 1\n");
    // The pointer is still needed after put_model, because the test adds a second file to this
    // same model while it is mounted.
    auto *model = new KHD_SDC_DATABASE_MODEL();
    ASSERT_TRUE(model->add_file(bound));
    m_partition.get_state(KHD_PARTITION::s_unspecified)->get_kdb_state()->put_model(model);
    // Written after add_file has taken in the first text, so the two now differ in size as well:
    // the model's text has 16 bytes and this one 15. The file size of 16 expected below can
    // therefore only come from the model.
    kvtest::write_file(bound, "set where disk\n");

    m_proxy = std::make_unique<KHD_TCL_FILESYSTEM_MOUNT_PROXY>(m_interp, &m_partition);
    EXPECT_EQ(value(sandbox(), "source " + bound + "; set where"), "model");
    EXPECT_EQ(value(sandbox(), "list [file exists " + later + "] [file size " + bound + "]"), "0 16");
    {
        // The model changes here under a live mount, so its mutex is held. The inner braces
        // release it before the next script makes the mount look at the model again.
        std::lock_guard<THR_MUTEX> lock(model->get_mutex());
        ASSERT_TRUE(model->add_file(later));
    }
    EXPECT_EQ(value(sandbox(), "source " + later + "; set later"), "1");
    // top.sdc belongs to default_files(), which this mount was not given.
    EXPECT_EQ(value(sandbox(), "file exists top.sdc"), "0");
}

// A name starting with "~" names a file of the mount, never a home folder.
TEST_F(TclFilesystem, TildeIsAnOrdinaryCharacterInTheSandbox)
{
    mount();
    // Plain Tcl 8 would replace a leading tilde with a home folder, so "file dirname ~" would name
    // that folder's parent and not ".". The other rows keep the usual path rules in force:
    // repeated and trailing slashes vanish in a split, and an absolute part in a join discards
    // what stands before it.
    const std::pair<const char *, const char *> cases[] = {
        {"file tail ~daemon", "~daemon"},
        {"file dirname ~", "."},
        {"file dirname ~/a.sdc", "~"},
        {"file dirname /~x", "/"},
        {"file split ~x/a", "~x a"},
        {"file split /~x//b/", "/ ~x b"},
        {"file join d ~x a.sdc", "d/~x/a.sdc"},
        {"file join /r ~x", "/r/~x"},
        {"file join ~x /abs", "/abs"},
        {"file pathtype ~x", "relative"},
        {"file tail d/helper.tcl", "helper.tcl"},
    };
    for (const auto &[script, expected] : cases)
    {
        SCOPED_TRACE(script);
        EXPECT_EQ(value(sandbox(), script), expected);
    }
}

TEST_F(TclFilesystem, RefusedCommandsPostTheirError)
{
    mount();
    for (Tcl_Interp *interp : {m_interp, sandbox()})
    {
        for (const char *command : {"cd", "exec", "glob"})
        {
            SCOPED_TRACE(command);
            msg_clear_recorded();
            EXPECT_EQ(eval(interp, std::string(command) + " /tmp"), TCL_ERROR);
            // The whole list is compared, so a refusal that posted a second line would fail too.
            EXPECT_EQ(kvtest::posted_lines(), std::vector<std::string>{disabled_line(command)});
        }
    }
    // Setting a file's time is refused, not taken for a wrong call.
    msg_clear_recorded();
    EXPECT_EQ(eval(sandbox(), "file mtime ten.txt 0"), TCL_ERROR);
    EXPECT_EQ(kvtest::posted_lines(), std::vector<std::string>{disabled_line("file mtime")});
    msg_clear_recorded();
    EXPECT_EQ(eval(m_interp, "open top.sdc w"), TCL_ERROR);
    EXPECT_EQ(kvtest::posted_lines(),
              std::vector<std::string>{"Error (19105): Unable to open \"top.sdc\" for write. Writing to files is not "
                                       "permitted in SDC files that are bound to a design entity,  or in any Tcl "
                                       "files that those SDC files have sourced."});
    // Ending the mount must give the tool's interpreter its own commands back; exec stands for
    // them here.
    m_proxy.reset();
    EXPECT_EQ(value(m_interp, "exec echo back"), "back");
}

// First sets up something observable for each way out of the sandbox: an empty temporary folder, a
// listening socket, and copies of the environment, the system encoding and the working folder.
// Then each script must fail in the sandbox and leave all of them as they were. An error alone
// would not be enough, since a script can have its effect and fail afterwards.
TEST_F(TclFilesystem, SandboxCannotBeLeft)
{
    const std::filesystem::path tmp = m_dir.path() / "tmp";
    std::filesystem::create_directory(tmp);
    const char *old_tmpdir = std::getenv("TMPDIR");
    // Kept as a copy, because the setenv below may invalidate the text that getenv pointed to.
    // Afterwards the old pointer is only compared with null.
    const std::string saved_tmpdir = old_tmpdir ? old_tmpdir : "";
    // Points temporary files at an empty folder, so that one made by "file tempfile" would be
    // noticed.
    setenv("TMPDIR", tmp.c_str(), 1);
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    // The port stays zero, so bind picks a free one; getsockname then tells which, for the socket
    // script.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    socklen_t len = sizeof(addr);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr *>(&addr), &len), 0);
    const std::string port = std::to_string(ntohs(addr.sin_port));
    // Looks up the file that holds Tcl_CreateInterp, so the load script names a library that
    // exists and its failure cannot be put down to a wrong path.
    Dl_info tcl_lib{};
    ASSERT_NE(dladdr(reinterpret_cast<void *>(&Tcl_CreateInterp), &tcl_lib), 0);
    const std::vector<std::string> env_before = environment();
    // The system encoding belongs to the whole process and not to one interpreter, so a child
    // interpreter made in the sandbox could change it for the tool as well. Three of the scripts
    // below try that.
    const std::string encoding_before = Tcl_GetEncodingName(nullptr);

    // The names "m" and "d" are what the touch and mkdir scripts would create. The mount does have
    // files under d/, but on the disk no such folder exists in this test, so finding one means
    // that a script wrote there.
    const auto untouched = [&] {
        EXPECT_FALSE(std::filesystem::exists(m_dir.path() / "m"));
        EXPECT_FALSE(std::filesystem::exists(m_dir.path() / "d"));
        EXPECT_TRUE(std::filesystem::is_empty(tmp));
        // Nobody accepts connections, so one that was made would stay pending and make the
        // listener readable. A result of 0 means that 50 milliseconds passed without any, which is
        // also what each call of this lambda costs.
        pollfd p{listener, POLLIN, 0};
        EXPECT_EQ(::poll(&p, 1, 50), 0) << "the listening socket was reached";
        EXPECT_EQ(environment(), env_before);
        EXPECT_EQ(Tcl_GetEncodingName(nullptr), encoding_before);
        EXPECT_EQ(std::filesystem::current_path(), m_dir.path());
    };

    mount();
    // Tcl accepts unambiguous short forms of subcommands, hence "interp cr" beside "interp
    // create": a refusal that looked only for the full word would let the short form through. The
    // children have different names, so that no create can fail merely because its name is taken.
    const std::vector<std::string> escapes = {
        "exec touch m",
        "interp invokehidden {} exec touch m",
        "interp expose {} exec",
        "open \"|touch m\"",
        "socket 127.0.0.1 " + port,
        "load " + std::string(tcl_lib.dli_fname),
        "file tempfile",
        "open d/tclIndex w",
        "exit 3",
        "interp create c1; c1 eval {exec touch m}",
        "interp create c2; c2 eval {::tcl::encoding::system iso8859-1}",
        "interp cr c3; c3 eval {::tcl::encoding::system iso8859-1}",
        "::tcl::encoding::system iso8859-1",
        "file mkdir d",
        "cd /",
        "source /etc/hostname",
        "::tcl::unsupported::assemble {push 1}",
    };
    for (const std::string &script : escapes)
    {
        SCOPED_TRACE(script);
        EXPECT_EQ(eval(sandbox(), script), TCL_ERROR);
        untouched();
    }
    // Setting the variable is allowed, but it must stay a variable of the sandbox: getenv below
    // still finds no X in the process.
    EXPECT_EQ(eval(sandbox(), "set ::env(X) 1"), TCL_OK);
    // Queues a script that runs only when events are served, and none are served before the mount
    // ends. The update further down would run it if it had outlived the sandbox, and the file m
    // would appear.
    EXPECT_EQ(eval(sandbox(), "after 0 {exec touch m}; proc leftover {} {}"), TCL_OK);
    EXPECT_EQ(std::getenv("X"), nullptr);
    m_proxy.reset();
    EXPECT_EQ(eval(m_interp, "update"), TCL_OK);
    untouched();
    EXPECT_EQ(value(m_interp, "exec echo works"), "works");
    // The child interpreter must be gone together with the mount, not just emptied.
    EXPECT_EQ(value(m_interp, "interp exists khd_sdc_sandbox"), "0");

    ::close(listener);
    if (old_tmpdir != nullptr)
    {
        setenv("TMPDIR", saved_tmpdir.c_str(), 1);
    }
    else
    {
        unsetenv("TMPDIR");
    }
}

TEST_F(TclFilesystem, OneMountAtATimeAndIdsRestartAtOne)
{
    mount();
    // The failed second mount must leave the first one working, which the opens on the next line
    // show.
    EXPECT_INTERNAL_ERROR(KHD_TCL_FILESYSTEM_MOUNT_PROXY(m_interp, &m_partition,
                                                         std::make_shared<KHD_TCL_FILE_MAP_SOURCE>(default_files())),
                          "!already_mounted");
    // Both interpreters draw their ids from one count: the sandbox takes 1 and 2, so the tool's
    // interpreter gets 3.
    EXPECT_EQ(value(sandbox(), "list [open top.sdc] [open ten.txt]"), "1 2");
    // Left open in the tool's interpreter: the unmount closes it.
    EXPECT_EQ(value(m_interp, "open ten.txt"), "3");
    m_proxy.reset();
    EXPECT_EQ(value(m_interp, "chan names 3"), "");
    const std::vector<MSG_DEBUG_RECORD> &debug = msg_recorded_debug();
    bool closing = false;
    for (const MSG_DEBUG_RECORD &d : debug)
    {
        closing = closing || d.text == "KHD_TCL_FILESYSTEM_MGR : Closing any dangling file channels...";
    }
    EXPECT_TRUE(closing);
    // Nothing stayed open after the unmount, so the ids start again at 1.
    mount();
    EXPECT_EQ(value(m_interp, "open top.sdc"), "1");
}

TEST_F(TclFilesystem, InterpreterWithoutGlobGetsNoGlobBack)
{
    // Renaming to the empty name deletes the command. While mounted, calling glob is an error in
    // any case; the point is that the unmount must not create a glob that the interpreter did not
    // have before, yet must still bring back cd.
    ASSERT_EQ(eval(m_interp, "rename glob {}"), TCL_OK);
    mount();
    EXPECT_EQ(eval(m_interp, "glob *"), TCL_ERROR);
    m_proxy.reset();
    EXPECT_EQ(value(m_interp, "info commands glob"), "");
    EXPECT_EQ(value(m_interp, "info commands cd"), "cd");
}

TEST_F(TclFilesystem, UnmountDropsChannelsItCannotClose)
{
    // Held by a second interpreter as well.
    mount();
    // Sharing registers the channel in both interpreters, so giving up the tool's hold on it does
    // not close it. The unmount has to leave it alive but cut off from the files, and a later read
    // then gets the error for a bad descriptor.
    ASSERT_EQ(value(m_interp, "set ch [open ten.txt]; interp create -safe other; interp share {} $ch other; set ch"), "1");
    m_proxy.reset();
    std::string result;
    EXPECT_EQ(eval(m_interp, "other eval {read 1}", &result), TCL_ERROR);
    EXPECT_EQ(result, "error reading \"1\": bad file number");
    // Its id stays taken while the channel lives.
    mount();
    // Channel 1 still exists, so the new mount has to skip that id.
    EXPECT_EQ(value(m_interp, "open top.sdc"), "2");
    m_proxy.reset();
    // Removes both holders of channel 1, the second interpreter and the tool's own, which frees
    // the id.
    EXPECT_EQ(eval(m_interp, "interp delete other; close 1"), TCL_OK);

    // Made a standard channel because the script had closed Tcl's own.
    const int kept_stdin = ::dup(0);
    // Closing Tcl's stdin can close descriptor 0 of the process too, so the copy made above is put
    // back once this part is done. With the slot empty, Tcl makes the next channel opened the new
    // stdin.
    ASSERT_EQ(eval(m_interp, "close stdin"), TCL_OK);
    mount();
    ASSERT_EQ(value(m_interp, "open ten.txt"), "stdin");
    Tcl_Channel ours = Tcl_GetStdChannel(TCL_STDIN);
    ASSERT_NE(ours, nullptr);
    // Makes sure that the standard channel really is the mount's own, or the read after the
    // unmount would prove nothing.
    ASSERT_EQ(Tcl_GetChannelType(ours), &khd_tcl_channel_type);
    m_proxy.reset();
    EXPECT_EQ(eval(m_interp, "read stdin", &result), TCL_ERROR);
    // Tcl holds a standard channel once for itself, without an interpreter, in addition to the
    // interpreter that opened it. The slot is cleared first, then both holds are given up, so that
    // the channel can go away.
    Tcl_SetStdChannel(nullptr, TCL_STDIN);
    Tcl_UnregisterChannel(m_interp, ours);
    Tcl_UnregisterChannel(nullptr, ours);
    ::dup2(kept_stdin, 0);
    ::close(kept_stdin);

    bool dropped = false;
    for (const MSG_DEBUG_RECORD &d : msg_recorded_debug())
    {
        dropped = dropped || d.text == "KHD_TCL_FILESYSTEM_MGR : Dropping file channel 1, which is not held by the "
                                       "interpreter alone";
    }
    EXPECT_TRUE(dropped);
    // Both channels that outlived their mounts have been released by now, so the count begins at
    // 1.
    mount();
    EXPECT_EQ(value(m_interp, "open top.sdc"), "1");
}

namespace
{
// Ends the mount from within a running script. It reports success, so the calling script carries
// on to its next command with the mount already gone.
int unmount_now(ClientData data, Tcl_Interp *, int, Tcl_Obj *const[])
{
    static_cast<std::unique_ptr<KHD_TCL_FILESYSTEM_MOUNT_PROXY> *>(data)->reset();
    return TCL_OK;
}
} // namespace

TEST_F(TclFilesystem, ToolCommandsAliasedIntoTheSandboxMayEndTheMount)
{
    mount();
    // The client data is the address of the fixture's pointer, not of the proxy, so that the reset
    // leaves m_proxy null for the check below and for TearDown. The command owns nothing, hence no
    // delete procedure.
    Tcl_CreateObjCommand(m_interp, "unmount_now", unmount_now, &m_proxy, nullptr);
    ASSERT_EQ(value(m_interp, std::string("interp alias ") + KHD_TCL_FILESYSTEM_MOUNT_PROXY::get_interpreter_name() +
                                  " unmount_now {} unmount_now"),
              "unmount_now");
    // The sandbox is still running when the mount ends: its channel is left
    // to it, and nothing it calls afterwards reaches the files.
    EXPECT_EQ(eval(sandbox(), "set ch [open ten.txt]; unmount_now; read $ch"), TCL_ERROR);
    // From here to the next mount() neither m_proxy nor sandbox() may be used.
    EXPECT_EQ(m_proxy, nullptr);
    // Lets pending idle handlers run before the messages are searched.
    EXPECT_EQ(eval(m_interp, "update idletasks"), TCL_OK);
    bool forgotten = false;
    for (const MSG_DEBUG_RECORD &d : msg_recorded_debug())
    {
        forgotten = forgotten || d.text == "KHD TCL VFS : closed file channel 1 left over from an earlier mount";
    }
    EXPECT_TRUE(forgotten);
    mount();
    EXPECT_EQ(value(sandbox(), "open top.sdc"), "1");
}

TEST_F(TclFilesystem, PathsClaimedOnlyOnTheMountingThread)
{
    mount();
    struct CASE
    {
        const char *path;
        int claimed;
    };
    // TCL_OK claims a path for the mount, and -1 leaves it to the other filesystems. A missing
    // file is claimed too, so that it fails here instead of being looked for on the disk. Index
    // files are declined only when the whole last part of the path is tclIndex, after either kind
    // of slash: "tclIndex.bak" and "d/xtclIndex" stay claimed.
    const CASE cases[] = {{"top.sdc", TCL_OK},      {"missing.sdc", TCL_OK}, {"", -1},
                          {"d/tclIndex", -1},       {"d\\tclIndex", -1},     {"tclIndex", -1},
                          {"tclIndex.bak", TCL_OK}, {"d/xtclIndex", TCL_OK}};
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.path);
        Tcl_Obj *path = Tcl_NewStringObj(c.path, -1);
        // A new Tcl object has no references, so code that takes one and drops it again would free
        // the object between the calls.
        Tcl_IncrRefCount(path);
        EXPECT_EQ(khd_tcl_fs_path_in_filesystem(path, nullptr), c.claimed);
        // While this switch is on, even a name the mount holds is declined. It is turned off again
        // so that the next case starts out the same.
        gen_set_stcl_load(true);
        EXPECT_EQ(khd_tcl_fs_path_in_filesystem(path, nullptr), -1);
        gen_set_stcl_load(false);
        // Starts at 0, which is TCL_OK, so the expected -1 can only come from the call in the
        // other thread.
        int other = 0;
        std::thread([&] { other = khd_tcl_fs_path_in_filesystem(path, nullptr); }).join();
        EXPECT_EQ(other, -1);
        Tcl_DecrRefCount(path);
    }
}

TEST_F(TclFilesystem, ManagerReadsSeeksAndDropsWrites)
{
    mount();
    KHD_TCL_FILESYSTEM_MGR &mgr = KHD_TCL_FILESYSTEM_MGR_TEST::manager();
    // Reads move the position along: two of four bytes, then the two that are left, and at the end
    // a result whose data pointer is null.
    const uint64_t id = *mgr.open_file("ten.txt", false);
    EXPECT_EQ(id, 1u);
    EXPECT_EQ(mgr.read_file(id, 4), "0123");
    EXPECT_EQ(mgr.read_file(id, 4), "4567");
    EXPECT_EQ(mgr.read_file(id, 4), "89");
    EXPECT_EQ(mgr.read_file(id, 4).data(), nullptr);
    EXPECT_FALSE(mgr.open_file("missing", false).has_value());
    EXPECT_EQ(mgr.file_exists("ten.txt"), std::optional<uint64_t>(10));

    // Each row first goes to an absolute position and then seeks from there. Mode 0 counts from
    // the start, 1 from the current position and 2 from the end.
    struct SEEK
    {
        uint64_t from;
        int64_t offset;
        int mode;
        uint64_t expected;
    };
    // Results are held between 0 and the size of 10: from 5, going back 100 gives 0, and 5 past
    // the end gives 10. The two extreme offsets check that the sum does not wrap around before it
    // is limited.
    for (const SEEK &s : {SEEK{5, -100, 1, 0}, SEEK{5, 5, 2, 10}, SEEK{5, 3, 0, 3}, SEEK{5, 2, 1, 7},
                          SEEK{0, INT64_MAX, 1, 10}, SEEK{0, INT64_MIN, 2, 0}})
    {
        mgr.seek_file(id, static_cast<int64_t>(s.from), 0);
        EXPECT_EQ(mgr.seek_file(id, s.offset, s.mode), s.expected) << s.offset << " mode " << s.mode;
    }

    // A write reports its full length but neither stores anything nor moves the position: after
    // the seek to 2 and three bytes written, the read still starts at 2 and finds "234".
    const uint64_t writable = *mgr.open_file("ten.txt", true);
    mgr.seek_file(writable, 2, 0);
    EXPECT_EQ(mgr.write_file(writable, "abc"), 3u);
    EXPECT_EQ(mgr.read_file(writable, 3), "234");

    const uint64_t transient = mgr.open_transient_file(true);
    EXPECT_TRUE(mgr.read_file(transient, 8).empty());
    EXPECT_EQ(mgr.seek_file(transient, 0, 2), 0u);

    int error = 0;
    msg_clear_recorded();
    // A channel's client data is the file id itself, cast to a pointer. This id was opened for
    // reading only, so the callback posts the error and returns an errno, whereas calling
    // write_file directly with the same id is an internal error further down.
    EXPECT_EQ(khd_tcl_channel_output((ClientData)(uintptr_t)id, "x", 1, &error), -1);
    EXPECT_EQ(error, EACCES);
    EXPECT_EQ(kvtest::posted_lines(),
              std::vector<std::string>{"Error (19089): Writing to files is not permitted in SDC files that are bound "
                                       "to a design entity,  or in any Tcl files that those SDC files have sourced."});
    error = 0;
    // The callback turns an unknown mode into EINVAL; the manager relies on that and treats such a
    // mode as an internal error.
    EXPECT_EQ(khd_tcl_channel_seek((ClientData)(uintptr_t)id, 0, 3, &error), -1);
    EXPECT_EQ(error, EINVAL);

    EXPECT_INTERNAL_ERROR(mgr.read_file(99, 1),
                          "file_id not found in KHD_TCL_FILESYSTEM_MGR. Wrong assumption about TCL filesystem "
                          "concurrency?");
    EXPECT_INTERNAL_ERROR(mgr.write_file(id, "x"), "iter->second.write_enabled");
    EXPECT_INTERNAL_ERROR(mgr.seek_file(id, 0, 3),
                          "The function that calls this is supposed to check if the mode bit is valid!");
    EXPECT_INTERNAL_ERROR(mgr.close_file(99), "file id not found in KHD_TCL_FILESYSTEM_MGR");
    EXPECT_INTERNAL_ERROR(mgr.file_is_writable(99), "file_id not found in KHD_TCL_FILESYSTEM_MGR.");
    for (uint64_t open_id : {id, writable, transient})
    {
        mgr.close_file(open_id);
    }
    m_proxy.reset();
    EXPECT_INTERNAL_ERROR(mgr.open_file("ten.txt", false), "m_mounted_partition != nullptr");
}

// The transient-file switch is read once per process, so this runs in a
// fresh process of its own.
TEST_F(TclFilesystem, TransientSwitchGivesWritableChannels)
{
    // The threadsafe style starts the test program anew for the child, where the default style
    // would fork this process with the switch possibly read already. The old style is put back at
    // the end, since the flag is global.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Expectations that fail in the child do not reach the parent, so the child counts its
    // mismatches, prints them and reports through its exit code.
    EXPECT_EXIT(
        {
            cfg_set_value("khd_tcl_vfs_enable_transient_files", "on");
            mount();
            msg_clear_recorded();
            int failures = 0;
            const auto check = [&](const std::string &got, const std::string &want) {
                if (got != want)
                {
                    std::fprintf(stderr, "got <%s> want <%s>\n", got.c_str(), want.c_str());
                    ++failures;
                }
            };
            for (Tcl_Interp *interp : {m_interp, sandbox()})
            {
                // Cleared for each interpreter, so the warning has to be posted for both.
                msg_clear_recorded();
                std::string result;
                // Opening for writing does not empty the file, and the "hello" is accepted and
                // dropped: after going back to the start, the read returns the model's text. The
                // empty {} entries are the results of puts, flush, seek and close.
                eval(interp,
                     "set ch [open top.sdc w]; list [puts -nonewline $ch hello] [flush $ch] [seek $ch 0] [read $ch] "
                     "[close $ch] [file writable top.sdc]",
                     &result);
                check(result, "{} {} {} {set where model\n} {} 1");
                // The mount has no new.txt, yet opening it for writing works and gives an empty
                // file.
                eval(interp, "set ch [open new.txt w+]; list [read $ch] [close $ch]", &result);
                check(result, "{} {}");
                const std::vector<std::string> lines = kvtest::posted_lines();
                check(lines.empty() ? "" : lines.front(),
                      "Warning (21915): Writing to files in the entity mode is enabled with "
                      "khd_tcl_vfs_enable_transient_files INI. However, the writes are not committed to the internal "
                      "databases.");
            }
            std::exit(failures == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
}

TEST(FuzzReplay, TclSandbox)
{
    EXPECT_GT(kvfuzz::replay("tcl_sandbox", kvfuzz_tcl_sandbox), 0u);
}
