// Argument parsing of the fitter's commands, made from one table of option
// rows (fit2_tcl_args_auto.def). Nothing is built at load: the name table,
// each command's prefix table and each command object are built on first use
// and freed at exit, the most recently built first.
#include "fit2_tcl_args_auto.h"

#include <array>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "fit2_msg.h"
#include "noticeboard/noticeboard.h"
#include "runtimeinfo/runtimeinfo.h"
#include "scriptbind/scriptbind.h"
#include "templatekit/templatekit.h"

namespace
{
using fit2::k_module;

// Name texts indexed by id; index 0 is the empty text.
constexpr const char *k_argument_names[] = {
    "",
#define FIT2_ARGUMENT(NAME, UPPER, ID) #NAME,
#include "fit2_tcl_args_auto.def"
};
// Names are stored in table order, not by id, so the ids must run from 1 without gaps in that same
// order. The count checked here is the empty text plus 24 names, 25 in all.
static_assert(std::size(k_argument_names) == FIT2_AUTO_ARGUMENT_END);

// The option rows of each command, ended by a row of zeros.
#define FIT2_V(UPPER) {FIT2_AUTO_ARGUMENT_##UPPER, 1, STCL_ARG_KIND_OPTIONAL, {}},
#define FIT2_F(UPPER) {FIT2_AUTO_ARGUMENT_##UPPER, 0, STCL_ARG_KIND_OPTIONAL, {}},
#define FIT2_R(UPPER) {FIT2_AUTO_ARGUMENT_##UPPER, 1, STCL_ARG_KIND_REQUIRED, {}},
#define FIT2_P(UPPER) {FIT2_AUTO_ARGUMENT_##UPPER, 1, STCL_ARG_KIND_POSITIONAL, {}},
// The closing row with id 0 stops every loop over the rows. It also gives a command without
// options an array of one element, since C++ has no arrays of length zero.
#define FIT2_COMMAND(NAME, ROWS) constexpr STCL_ARG_ROW k_rows_##NAME[] = {ROWS{0, 0, 0, {}}};
#include "fit2_tcl_args_auto.def"
#undef FIT2_V
#undef FIT2_F
#undef FIT2_R
#undef FIT2_P

// Declared ahead because the definitions below take its address, while its body reads the rows of
// those same definitions.
template <int COMMAND> int resolve(const char *text);
} // namespace

// ---- definitions ------------------------------------------------------------
const STCL_CMD_DEFINITION fit2_fitter_command_specs[FIT2_COMMAND_COUNT] = {
#define FIT2_COMMAND(NAME, ROWS)                                                                                  \
    {"fitter", #NAME, fit2_get_argument_name, resolve<FIT2_COMMAND_INDEX_##NAME>, nullptr, nullptr, k_rows_##NAME, \
     nullptr, nullptr},
#include "fit2_tcl_args_auto.def"
};

namespace
{
// The table of the 24 names, each set to its id.
const FIT2_ARGUMENT_HASH &name_table()
{
    // The pointer is set only after the lambda has entered every name, so a second thread arriving
    // during the first call waits for the full table.
    static const FIT2_ARGUMENT_HASH *const s_table = [] {
        static FIT2_ARGUMENT_HASH table;
        // Starts at 1 because 0 means "no such name" to the resolvers.
        for (int id = 1; id < FIT2_AUTO_ARGUMENT_END; ++id)
            table.insert_or_get(k_argument_names[id]) = id;
        return &table;
    }();
    return *s_table;
}

// Id 0 answers false, since the loop ends at the row that carries it. A positional argument also
// answers false: its name is not an option text.
bool is_named_option(int command, int id)
{
    for (const STCL_ARG_ROW *row = fit2_fitter_command_specs[command].rows; row->id != 0; ++row)
    {
        if (row->id == id && row->kind != STCL_ARG_KIND_POSITIONAL)
            return true;
    }
    return false;
}

// A command's unambiguous abbreviations: every proper prefix of the help
// names and of the command's named options that begins no other of those
// names. The table keeps the prefix texts that its keys point at.
struct PREFIX_TABLE
{
    // A deque keeps its elements in place when it grows at the end, so the key pointers stay
    // valid; a vector would move the strings. Declared before the table so that it is destroyed
    // after it.
    std::deque<std::string> texts;
    FIT2_ARGUMENT_HASH table;
};

// With the help names alone, "he" and "hel" lead to 2 and the eight prefixes from "l" to
// "long_hel" to 3. "h" is left out, being a full name itself. That makes 10 entries, and the table
// is sized for 20.
void build_prefix_table(int command, PREFIX_TABLE &out)
{
    // These fixed ids must agree with the argument table, because resolve answers with them for
    // abbreviations.
    std::vector<std::pair<std::string, int>> names = {{"h", 1}, {"help", 2}, {"long_help", 3}};
    for (const STCL_ARG_ROW *row = fit2_fitter_command_specs[command].rows; row->id != 0; ++row)
    {
        if (row->kind != STCL_ARG_KIND_POSITIONAL)
            names.emplace_back(k_argument_names[row->id], row->id);
    }
    std::vector<std::pair<size_t, int>> entries; // index into texts, id
    for (const auto &[name, id] : names)
    {
        for (size_t length = 1; length < name.size(); ++length)
        {
            const std::string prefix = name.substr(0, length);
            bool unique = true;
            for (const auto &[other, other_id] : names)
            {
                // A name equal to the prefix counts as a clash too, whereas one shorter than the
                // prefix compares unequal and does not.
                if (other != name && other.compare(0, length, prefix) == 0)
                    unique = false;
            }
            if (unique)
            {
                out.texts.push_back(prefix);
                entries.emplace_back(out.texts.size() - 1, id);
            }
        }
    }
    // Sized once for all entries, so that filling never grows it.
    out.table.grow_check(2 * static_cast<uint32_t>(entries.size()));
    for (const auto &[index, id] : entries)
        out.table.insert_or_get(out.texts[index].c_str()) = id;
}

// Each command number instantiates its own static table, filled the first time a text misses the
// full names or the table is asked for by command name.
template <int COMMAND> const FIT2_ARGUMENT_HASH &prefix_table()
{
    static const PREFIX_TABLE *const s_table = [] {
        static PREFIX_TABLE table;
        build_prefix_table(COMMAND, table);
        return &table;
    }();
    return s_table->table;
}

// Full names are tried before abbreviations, so "h" gives the first help id although it also
// begins "help". A name that belongs only to another command, or to a positional argument here,
// goes on to the prefix table and may still match there as the start of a longer option.
template <int COMMAND> int resolve(const char *text)
{
    // A null or empty text answers 25, which keeps it apart from 0, the answer for a text that
    // matches nothing.
    if (text == nullptr || text[0] == '\0')
        return FIT2_AUTO_ARGUMENT_END;
    const int32_t *named = name_table().find(text);
    const int id = named ? *named : 0;
    if ((id >= FIT2_AUTO_ARGUMENT_H && id <= FIT2_AUTO_ARGUMENT_LONG_HELP) || is_named_option(COMMAND, id))
        return id;
    const int32_t *abbreviated = prefix_table<COMMAND>().find(text);
    return abbreviated ? *abbreviated : 0;
}

// Turns a command number known only at run time into the matching template instance. Taking the
// addresses builds no table.
template <size_t... I> constexpr auto prefix_table_getters(std::index_sequence<I...>)
{
    return std::array<const FIT2_ARGUMENT_HASH &(*)(), sizeof...(I)>{&prefix_table<I>...};
}
constexpr auto k_prefix_tables = prefix_table_getters(std::make_index_sequence<FIT2_COMMAND_COUNT>());

// A null or unknown name gives -1, which callers must test before indexing.
int command_index(const char *command)
{
    for (int i = 0; i < FIT2_COMMAND_COUNT; ++i)
    {
        if (command != nullptr && std::strcmp(fit2_fitter_command_specs[i].name, command) == 0)
            return i;
    }
    return -1;
}

// The command objects, one slot per command, built on first parse.
class COMMAND_OBJECTS
{
public:
    ~COMMAND_OBJECTS()
    {
        for (auto it = m_built.rbegin(); it != m_built.rend(); ++it)
        {
            delete m_slots[*it];
            m_slots[*it] = nullptr;
        }
    }

    // Each slot has its own once flag, so different commands can be built at the same time; the
    // build order they share is therefore guarded by the mutex. The slot is read without a lock
    // because call_once returns only when the build has finished. If the constructor throws, the
    // flag stays unset and the next call tries again.
    STCL_CMD *get(int command)
    {
        std::call_once(m_once[command], [&] {
            m_slots[command] = new STCL_CMD(fit2_fitter_command_specs[command]);
            std::lock_guard<std::mutex> lock(m_mutex);
            m_built.push_back(command);
        });
        return m_slots[command];
    }

private:
    std::array<STCL_CMD *, FIT2_COMMAND_COUNT> m_slots{};
    std::array<std::once_flag, FIT2_COMMAND_COUNT> m_once;
    std::mutex m_mutex;
    std::vector<int> m_built;
};

COMMAND_OBJECTS &command_objects()
{
    static COMMAND_OBJECTS s_objects;
    return s_objects;
}

int process(int command, STCL_ARGS *args, bool *done, int objc, Tcl_Obj *const objv[])
{
    MSG_ASSERT(k_module, args != 0);
    return args->process_tcl_command_arguments(command_objects().get(command), done, objc, objv);
}
} // namespace

const char *fit2_get_argument_name(int id)
{
    name_table();
    if (id >= FIT2_AUTO_ARGUMENT_END)
    {
        MSG_INTERNAL_ERROR::report("The calling function has passed an illegal FIT2_AUTO_ARGUMENT_ENUM", k_module,
                                   __FILE__, __LINE__);
    }
    if (id <= FIT2_AUTO_ARGUMENT_NONE)
    {
        MSG_INTERNAL_ERROR::report("The calling function has passed an illegal FIT2_AUTO_ARGUMENT_ENUM", k_module,
                                   __FILE__, __LINE__);
    }
    // The text lives in a constant array, so the caller neither frees it nor needs to copy it.
    return k_argument_names[id];
}

int fit2_resolve_argument(const char *command, const char *text)
{
    const int index = command_index(command);
    // Goes through the definition's own resolver, so 0 can mean an unknown command or an unmatched
    // text.
    return index < 0 ? 0 : fit2_fitter_command_specs[index].resolve(text);
}

const FIT2_ARGUMENT_HASH *fit2_get_argument_prefix_table(const char *command)
{
    const int index = command_index(command);
    return index < 0 ? nullptr : &k_prefix_tables[index]();
}

STCL_CMD *fit2_get_command_object(FIT2_COMMAND_INDEX command)
{
    MSG_ASSERT(k_module, command >= 0 && command < FIT2_COMMAND_COUNT);
    return command_objects().get(command);
}

// Each entry only fixes the command number; the shared process function fetches the command
// object, building it if this is the first parse.
#define FIT2_COMMAND(NAME, ROWS)                                                                    \
    int fit2_process_##NAME##_arguments(STCL_ARGS *args, bool *done, int objc, Tcl_Obj *const objv[]) \
    {                                                                                               \
        return process(FIT2_COMMAND_INDEX_##NAME, args, done, objc, objv);                          \
    }
#include "fit2_tcl_args_auto.def"
