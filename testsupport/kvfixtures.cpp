/*
 * Turns a line-based text into a tree of instances with options, and gives tests a temporary
 * database service and a way to run code in a child process that is to be killed during a save.
 * The tree builder splits each line into a path, flags and options, creates the instance and then
 * applies the options; lookups on the result throw when a path is missing. Problems are also
 * recorded as test failures, so a bad description shows up even where building goes on.
 */
#include "kvfixtures.h"

#include <cstdlib>
#include <sstream>

#include <sys/wait.h>
#include <unistd.h>

#include "instancetree/instancetree.h"
#include "modelstore/kdb_save_hooks.h"

namespace kvfixtures
{
namespace
{
// The path of the level above: "a|b|c" gives "a|b", and a top-level "a" gives the empty path,
// which stands for the root.
std::string parent_path(const std::string &hpath)
{
    size_t bar = hpath.rfind('|');
    return bar == std::string::npos ? std::string() : hpath.substr(0, bar);
}

std::string leaf_name(const std::string &hpath)
{
    size_t bar = hpath.rfind('|');
    return bar == std::string::npos ? hpath : hpath.substr(bar + 1);
}

// The instance of a path, making missing levels in the name space of the
// nearest existing ancestor.
HDB_INSTANCE_NAME *ensure_instance(HDB_NAMESPACE &top, const std::string &hpath)
{
    // Ends the recursion. With only "a" present, "a|b|c" climbs to "a", then creates "b" below it
    // and "c" below "b".
    if (hpath.empty())
    {
        return top.get_root();
    }
    if (HDB_INSTANCE_NAME *i = top.find_instance(hpath))
    {
        return i;
    }
    HDB_INSTANCE_NAME *parent = ensure_instance(top, parent_path(hpath));
    return parent->create_child(leaf_name(hpath));
}

// Accepts just these four lower-case spellings. Anything else returns false and leaves out unset,
// so the caller may read it only after true.
bool parse_bool(const std::string &v, bool &out)
{
    if (v == "1" || v == "true")
    {
        out = true;
        return true;
    }
    if (v == "0" || v == "false")
    {
        out = false;
        return true;
    }
    return false;
}
} // namespace

// A line reads like: a|b ns from=ksf 12=true ns:7="x". A name space root must come before any line
// that names a path below it, since such a line would already create it as a plain instance.
INSTANCE_TREE build_instance_tree(const std::string &description, const std::string &design_name)
{
    INSTANCE_TREE tree;
    tree.top = HDB_NAMESPACE::create("root", design_name);
    std::istringstream in(description);
    std::string line;
    int lineno = 0;
    while (std::getline(in, line))
    {
        ++lineno;
        // Cuts the comment before tokens are split, so a # inside a quoted value ends the line as
        // well. Without a #, find() gives npos and the whole line stays.
        line = line.substr(0, line.find('#'));
        std::istringstream ls(line);
        std::vector<std::string> tokens;
        for (std::string t; ls >> t;)
        {
            tokens.push_back(t);
        }
        if (tokens.empty())
        {
            continue;
        }
        std::string hpath = tokens[0] == "|" ? std::string() : tokens[0];
        HDB_ASSIGNMENT_ORIGIN origin = HDB_ASSIGNMENT_ORIGIN::OTHER;
        bool make_ns = false;
        std::vector<std::string> options;
        // Options are only collected here, so a from= flag applies to all options of its line,
        // even those written before it. The last from= wins.
        for (size_t k = 1; k < tokens.size(); ++k)
        {
            if (tokens[k] == "ns")
            {
                make_ns = true;
            }
            else if (tokens[k] == "from=ksf")
            {
                origin = HDB_ASSIGNMENT_ORIGIN::SETTINGS_FILE;
            }
            else if (tokens[k] == "from=kip")
            {
                origin = HDB_ASSIGNMENT_ORIGIN::IP_FILE;
            }
            else
            {
                options.push_back(tokens[k]);
            }
        }
        HDB_INSTANCE_NAME *inst = nullptr;
        if (make_ns)
        {
            // An existing instance cannot be turned into a name space root here, so the line is
            // reported and skipped together with its options.
            if (hpath.empty() || tree.top->find_instance(hpath) != nullptr)
            {
                ADD_FAILURE() << "instance tree line " << lineno << ": name space root exists already: " << line;
                continue;
            }
            HDB_INSTANCE_NAME *parent = ensure_instance(*tree.top, parent_path(hpath));
            inst = parent->get_namespace()->create_child_namespace(parent, leaf_name(hpath))->get_root();
        }
        else
        {
            inst = ensure_instance(*tree.top, hpath);
        }
        for (const std::string &opt : options)
        {
            std::string o = opt;
            HDB_OPTION_INTERFACE *target = inst;
            // The prefix sends one option to the name space instead of the instance: ns:12=true
            // sets option 12 on what get_namespace() answers.
            if (o.rfind("ns:", 0) == 0)
            {
                o = o.substr(3);
                target = inst->get_namespace();
            }
            size_t eq = o.find('=');
            int id = 0;
            try
            {
                id = std::stoi(o.substr(0, eq));
            }
            catch (...)
            {
                // Skips only this option; the others on the line are still applied.
                ADD_FAILURE() << "instance tree line " << lineno << ": bad option " << opt;
                continue;
            }
            if (eq == std::string::npos)
            {
                target->set_bool_option(id, true, origin);
                continue;
            }
            std::string v = o.substr(eq + 1);
            bool b;
            // Quotes force a string: 5="1" stores the text 1, while 5=1 stores true and 5=8 stores
            // the text 8. The size check keeps a lone quote from counting as both ends.
            if (v.size() >= 2 && v.front() == '"' && v.back() == '"')
            {
                target->set_string_option(id, v.substr(1, v.size() - 2), origin);
            }
            else if (parse_bool(v, b))
            {
                target->set_bool_option(id, b, origin);
            }
            else
            {
                target->set_string_option(id, v, origin);
            }
        }
    }
    return tree;
}

// Takes "|" for the root, as the description does. It throws after recording the failure because a
// reference cannot stand for a missing instance.
HDB_INSTANCE_NAME &INSTANCE_TREE::instance(const std::string &hpath) const
{
    HDB_INSTANCE_NAME *i = hpath == "|" ? top->get_root() : top->find_instance(hpath);
    if (i == nullptr)
    {
        ADD_FAILURE() << "no instance " << hpath;
        throw std::runtime_error("no instance " + hpath);
    }
    return *i;
}

HDB_NAMESPACE &INSTANCE_TREE::ns(const std::string &hpath) const
{
    HDB_INSTANCE_NAME &i = instance(hpath);
    if (!i.is_namespace_root())
    {
        ADD_FAILURE() << "instance " << hpath << " is no name space root";
        throw std::runtime_error("no name space " + hpath);
    }
    return *i.get_namespace();
}

// Moves the top name space into the model. Look up instances before this call, since instance()
// and ns() go through top.
std::unique_ptr<HDB_MODEL> INSTANCE_TREE::release_as_model() { return std::make_unique<HDB_MODEL>(std::move(top)); }

TEMP_PROJECT_DB::TEMP_PROJECT_DB(const std::string &revision, bool install_as_default)
{
    std::error_code ec;
    m_owned = kdb_start_service("default", db_folder().string(), true, &ec);
    if (!m_owned)
    {
        ADD_FAILURE() << "cannot start a database service: " << ec.message();
        throw std::runtime_error("no database service");
    }
    m_owned->set_default_library(revision);
    // Kept as a raw pointer because the move below empties m_owned when the service becomes the
    // default.
    m_service_ptr = m_owned.get();
    if (install_as_default)
    {
        kdb_set_default_service(std::move(m_owned));
        m_installed = true;
    }
}

TEMP_PROJECT_DB::~TEMP_PROJECT_DB()
{
    // Clears the default only while it is still this object's service, so one installed later by
    // someone else stays in place.
    if (m_installed && kdb_get_default_service() == m_service_ptr)
    {
        kdb_set_default_service(nullptr);
    }
}

KDB_PATH TEMP_PROJECT_DB::block_path(const std::string &block, const std::string &snapshot) const
{
    KDB_PATH p = service().get_path(block);
    p.set_snapshot(snapshot);
    return service().complete_path(p, 5);
}

// A failed save is recorded as a test failure as well as returned, so this does not suit saves
// that are expected to fail.
bool save_blob_state(KDB_SERVICE &service, const KDB_PATH &path, const BLOB_STATE &blob)
{
    KDB_BASIC_STATE state;
    auto *model = new KDB_OPAQUE_MODEL("blob");
    model->set_bytes(blob.bytes);
    state.put_model(model, blob.model_name);
    state.set_compatible(blob.compatible);
    const bool saved = state.save(&service, path);
    EXPECT_TRUE(saved) << path.to_string();
    return saved;
}

// True only if the child exits with status 0 before run() returns. A failed fork, a death by
// signal or a completed run all give false.
bool run_killed_at_step(long n, const std::function<void()> &run)
{
    const pid_t pid = ::fork();
    if (pid < 0)
        return false;
    if (pid == 0)
    {
        ::alarm(60);
        kdb_set_save_kill_after_steps(n);
        run();
        // Reached when run() finished without being stopped; the 1 tells the parent so. _Exit
        // skips the exit handlers and static destructors that the child copied from the test
        // process.
        std::_Exit(1);
    }
    int status = -1;
    return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
} // namespace kvfixtures
