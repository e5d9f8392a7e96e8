/*
 * Formats, records and prints the messages and debug lines of the process, and reports internal
 * errors. A message's template is filled with its arguments, then posting copies the message tree
 * into a plain record, echoes it, and appends it to the recorder that queries and error marks
 * read. The recorder, the id registry and the debug levels live in one STATE behind one mutex.
 * That mutex is not recursive, so code running under it must not post or call another function
 * here that locks it.
 */
#include "noticeboard/noticeboard.h"

#include "poolalloc/poolalloc.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>

namespace
{
struct STATE
{
    std::mutex mutex;
    // The last element is the one in force.
    std::map<uint32_t, std::vector<MSG_POST_TYPE>> registry; // stacked registrations
    std::vector<MSG_RECORD> recorded;
    // Every error posted in the process, and how often the recorder was
    // cleared: what an error mark compares against.
    uint64_t errors_posted = 0;
    // Lets a mark notice that its saved position in the recorder no longer applies.
    uint64_t clears = 0;
    std::vector<MSG_DEBUG_RECORD> debug;
    std::map<std::string, int> debug_levels;
    bool echo = true;
    bool ipc = false;
    std::atomic<bool> debug_enabled{true};
    // While on, each debug line is formatted and kept whatever its channel's level. Being atomic,
    // it can be tested without the mutex.
    std::atomic<bool> record_debug{true};
};

// Built on first use, so a registrar that is a static object elsewhere can call it during
// start-up. Such a registrar finishes construction after the state does and is therefore destroyed
// before it.
STATE &state()
{
    static STATE s;
    return s;
}

// The number of live traps in the whole process, not per thread; above zero, an internal error
// throws instead of ending the process.
std::atomic<int> g_trap_depth{0};

// Copies the message with its sub-messages, so the record stays valid after the message is
// deleted. A null sub-message is left out together with everything below it.
MSG_RECORD make_record(const MSG_POST &msg)
{
    MSG_RECORD r;
    r.id = msg.get_id();
    r.type = msg.get_type();
    r.text = msg.get_text();
    r.name = msg.get_name();
    r.severity = msg.get_severity_level();
    r.report = msg.get_report() ? msg.get_report()->name() : std::string();
    r.locations = msg.get_locations();
    for (const MSG_POST *sub : msg.get_sub_msgs())
    {
        if (!sub->is_null())
        {
            r.subs.push_back(make_record(*sub));
        }
    }
    return r;
}

// Each level of nesting is indented by four more spaces.
void print_record(const MSG_RECORD &r, int depth)
{
    std::string line(static_cast<size_t>(depth) * 4, ' ');
    line += msg_format_line(r.type, r.id, r.text);
    std::fprintf(stdout, "%s\n", line.c_str());
    for (const MSG_RECORD &sub : r.subs)
    {
        print_record(sub, depth + 1);
    }
}
} // namespace

MSG_BASE::~MSG_BASE() = default;

void MSG_BASE::fill_args(const char *tmpl, ...)
{
    va_list args;
    va_start(args, tmpl);
    vfill_args(tmpl, args);
    va_end(args);
}

// Splits off the name, finds placeholders of the form %number!kind!, reads one argument per number
// and puts the values in. For example "%2!s! of %1!d!/PORT_COUNT" with the arguments 3 and "x"
// gives the text "x of 3" and the name PORT_COUNT.
void MSG_BASE::vfill_args(const char *tmpl, va_list args)
{
    std::string all = tmpl ? tmpl : "";
    // The name follows the last "/" when the rest is an upper-case identifier.
    std::string text = all;
    // A tail with any other character, such as the "b" in "a/b", stays part of the text.
    size_t slash = all.rfind('/');
    if (slash != std::string::npos)
    {
        std::string tail = all.substr(slash + 1);
        bool is_name = !tail.empty() && std::all_of(tail.begin(), tail.end(), [](char c) {
            return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        });
        if (is_name)
        {
            text = all.substr(0, slash);
            m_name = tail;
        }
    }

    // Collect the placeholders' types by number, then read the values in
    // number order.
    struct HOLDER
    {
        size_t pos, len;
        int number;
        char kind;
    };
    std::vector<HOLDER> holders;
    std::map<int, char> kinds;
    for (size_t i = 0; i + 1 < text.size(); ++i)
    {
        // The number must start with 1 to 9, so "%0" and a lone "%" stay as literal text.
        if (text[i] != '%' || text[i + 1] < '1' || text[i + 1] > '9')
        {
            continue;
        }
        size_t j = i + 1;
        int number = 0;
        while (j < text.size() && text[j] >= '0' && text[j] <= '9')
        {
            number = number * 10 + (text[j] - '0');
            ++j;
        }
        // For "%12!d!" at position 0, j is 3, the placeholder is 6 long, and the scan goes on
        // after the closing "!". Without both marks the characters stay in the text.
        if (j + 2 < text.size() && text[j] == '!' && text[j + 2] == '!')
        {
            char kind = text[j + 1];
            holders.push_back({i, j + 3 - i, number, kind});
            // A repeated number keeps its first kind, and its argument is read only once and used
            // in each place.
            kinds.emplace(number, kind);
            i = j + 2;
        }
    }
    std::map<int, std::string> values;
    int max_number = kinds.empty() ? 0 : kinds.rbegin()->first;
    // Variable arguments can only be read in sequence, so this goes by number and not by position
    // in the text. A number the template skips still uses up an argument, which is read as a
    // string pointer.
    for (int n = 1; n <= max_number; ++n)
    {
        auto it = kinds.find(n);
        char kind = it == kinds.end() ? 's' : it->second;
        if (kind == 'd' || kind == 'i')
        {
            values[n] = std::to_string(va_arg(args, int));
        }
        else if (kind == 'u')
        {
            values[n] = std::to_string(va_arg(args, unsigned));
        }
        else
        {
            const char *s = va_arg(args, const char *);
            values[n] = s ? s : "";
        }
    }
    std::string out;
    size_t at = 0;
    // Copies the text between placeholders unchanged. Inserted values are not scanned again, so a
    // "%" in a value stays as it is.
    for (const HOLDER &h : holders)
    {
        out.append(text, at, h.pos - at);
        out += values[h.number];
        at = h.pos + h.len;
    }
    out.append(text, at, std::string::npos);
    m_text = out;
}

// A message owns its sub-messages, so they must be allocated with new and added to one parent
// only.
MSG_POST::~MSG_POST()
{
    for (MSG_POST *sub : m_subs)
    {
        delete sub;
    }
}

void MSG_POST::add_msg(MSG_POST *sub)
{
    if (sub)
    {
        m_subs.push_back(sub);
    }
}

bool MSG_POST::post()
{
    // Built before locking, so walking the message tree does not hold up other threads.
    MSG_RECORD r = make_record(*this);
    STATE &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.echo)
    {
        // Printing under the lock keeps a message and its sub-messages together in the output.
        print_record(r, 0);
        std::fflush(stdout);
    }
    // Called with the mutex held, so it must not lock the state itself.
    if (r.report.empty())
        msg_file_in_default_report(r);
    // Only the type of the top message counts, and it must be read before the record is moved away
    // below.
    if (r.type == MSG_POST_TYPE_ERROR)
        ++s.errors_posted;
    s.recorded.push_back(std::move(r));
    return true;
}

// The two arrays run in parallel and must both hold count elements. An id that is already
// registered gets a further entry on its stack.
MSG_ID_REGISTRAR::MSG_ID_REGISTRAR(const uint32_t *ids, const int *post_types, int count)
{
    STATE &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    for (int i = 0; i < count; ++i)
    {
        s.registry[ids[i]].push_back(static_cast<MSG_POST_TYPE>(post_types[i]));
        m_ids.push_back(ids[i]);
    }
}

// Removes the newest entry of each id, whoever added it, so registrars that share an id must go in
// reverse order of creation. If 7 was registered as an error and then as a warning, dropping the
// second registrar makes it an error again.
MSG_ID_REGISTRAR::~MSG_ID_REGISTRAR()
{
    STATE &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    for (uint32_t id : m_ids)
    {
        auto it = s.registry.find(id);
        if (it != s.registry.end())
        {
            it->second.pop_back();
            if (it->second.empty())
            {
                s.registry.erase(it);
            }
        }
    }
}

std::optional<MSG_POST_TYPE> msg_registered_post_type(uint32_t id)
{
    STATE &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.registry.find(id);
    if (it == s.registry.end())
    {
        return std::nullopt;
    }
    return it->second.back();
}

// Counts distinct ids; an id registered twice counts once.
size_t msg_registered_id_count()
{
    STATE &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.registry.size();
}

MSG_INDEX *MSG_INDEX::get_default_index()
{
    static MSG_INDEX index;
    return &index;
}

bool MSG_INDEX::is_suppressed(uint32_t id) const
{
    std::vector<const MSG_SUPPRESSION_LOOKUP *> lookups;
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        if (std::find(m_suppressed.begin(), m_suppressed.end(), id) != m_suppressed.end())
            return true;
        // The list is copied so that it can be walked after the lock is released.
        lookups = m_lookups;
    }
    // Asked outside the lock: a lookup may read settings that post messages.
    for (const MSG_SUPPRESSION_LOOKUP *lookup : lookups)
    {
        if (lookup->lookup(id))
            return true;
    }
    return false;
}

// Null and repeated lookups are ignored. The index keeps only the pointer, so the caller must
// unregister a lookup before destroying it.
void MSG_INDEX::register_suppression_lookup(const MSG_SUPPRESSION_LOOKUP *lookup)
{
    std::lock_guard<std::mutex> lock(state().mutex);
    if (lookup != nullptr && std::find(m_lookups.begin(), m_lookups.end(), lookup) == m_lookups.end())
        m_lookups.push_back(lookup);
}

void MSG_INDEX::unregister_suppression_lookup(const MSG_SUPPRESSION_LOOKUP *lookup)
{
    std::lock_guard<std::mutex> lock(state().mutex);
    m_lookups.erase(std::remove(m_lookups.begin(), m_lookups.end(), lookup), m_lookups.end());
}

void MSG_INDEX::set_suppressed(uint32_t id, bool suppressed)
{
    std::lock_guard<std::mutex> lock(state().mutex);
    // Removing the id first keeps it in the list at most once, so one call with false is enough to
    // lift the suppression.
    m_suppressed.erase(std::remove(m_suppressed.begin(), m_suppressed.end(), id), m_suppressed.end());
    if (suppressed)
    {
        m_suppressed.push_back(id);
    }
}

// Drops the suppressed ids but keeps the registered lookups, which can still suppress an id.
void MSG_INDEX::clear()
{
    std::lock_guard<std::mutex> lock(state().mutex);
    m_suppressed.clear();
}

// Gives lines such as "Warning (12): text"; any type other than error and warning is shown as
// Info.
std::string msg_format_line(MSG_POST_TYPE type, uint32_t id, const std::string &text)
{
    const char *kind = type == MSG_POST_TYPE_ERROR ? "Error" : type == MSG_POST_TYPE_WARNING ? "Warning" : "Info";
    return std::string(kind) + " (" + std::to_string(id) + "): " + text;
}

// Refers to the live vector: a later post may reallocate it and a clear empties it, so do not keep
// references to its elements across either.
const std::vector<MSG_RECORD> &msg_recorded()
{
    return state().recorded;
}

// The count of posted errors is left alone, so marks taken earlier still count correctly.
void msg_clear_recorded()
{
    STATE &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.recorded.clear();
    s.debug.clear();
    ++s.clears;
}

MSG_ERROR_MARK::MSG_ERROR_MARK()
{
    STATE &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    m_errors = s.errors_posted;
    m_first = s.recorded.size();
    m_clears = s.clears;
}

// Works from the running total, so errors posted after the mark are counted even if the recorder
// was cleared since.
size_t MSG_ERROR_MARK::posted() const
{
    STATE &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return static_cast<size_t>(s.errors_posted - m_errors);
}

// With a mark taken at 10 records, then a clear and 12 new posts, starting at 10 would miss the
// first ten; the differing clear count makes the scan start at 0.
std::vector<std::string> MSG_ERROR_MARK::lines() const
{
    STATE &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // A recorder cleared since the mark holds only what came after it.
    std::vector<std::string> lines;
    for (size_t i = s.clears == m_clears ? m_first : 0; i < s.recorded.size(); ++i)
    {
        if (s.recorded[i].type == MSG_POST_TYPE_ERROR)
            lines.push_back(msg_format_line(s.recorded[i].type, s.recorded[i].id, s.recorded[i].text));
    }
    return lines;
}

// Looks at top-level records only, and not at those dropped by a clear.
bool msg_was_posted(uint32_t id)
{
    STATE &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return std::any_of(s.recorded.begin(), s.recorded.end(), [id](const MSG_RECORD &r) { return r.id == id; });
}

void msg_set_echo(bool on)
{
    state().echo = on;
}

bool msg_in_ipc_mode()
{
    return state().ipc;
}

void msg_set_ipc_mode(bool on)
{
    state().ipc = on;
}

// Returns the length of the formatted text, also when the line is recorded but not printed, and 0
// when it is skipped.
int msg_local_vdebug(const char *channel, MSG_D_LEVEL level, const char *format, va_list args)
{
    STATE &s = state();
    const bool record = s.record_debug.load(std::memory_order_relaxed);
    if (!record)
    {
        // Nothing kept: a line its channel does not print costs no formatting.
        std::lock_guard<std::mutex> lock(s.mutex);
        const auto it = s.debug_levels.find(channel);
        // A channel without a level prints nothing; otherwise lines at or below its level are
        // printed.
        if (it == s.debug_levels.end() || level > it->second)
            return 0;
    }
    std::string text = mem_vsprintf(format, args);
    int n = static_cast<int>(text.size());
    std::lock_guard<std::mutex> lock(s.mutex);
    // Looked up again because formatting ran outside the lock and the level may have changed
    // meanwhile.
    auto it = s.debug_levels.find(channel);
    if (it != s.debug_levels.end() && level <= it->second)
    {
        std::fprintf(stderr, "%s: %s\n", channel, text.c_str());
    }
    if (record)
        s.debug.push_back({channel, level, text});
    return n;
}

// Must agree with the tests in msg_local_vdebug, so that a caller who skips a line on a false
// answer loses nothing.
bool msg_debug_wanted(const char *channel, MSG_D_LEVEL level)
{
    STATE &s = state();
    if (s.record_debug.load(std::memory_order_relaxed))
        return true;
    std::lock_guard<std::mutex> lock(s.mutex);
    const auto it = s.debug_levels.find(channel);
    return it != s.debug_levels.end() && level <= it->second;
}

int msg_local_debug(const char *channel, MSG_D_LEVEL level, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    int n = msg_local_vdebug(channel, level, format, args);
    va_end(args);
    return n;
}

void msg_set_debug_level(const std::string &channel, int level)
{
    STATE &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.debug_levels[channel] = level;
}

// Answers 0 both for a channel set to 0 and for one with no level, though msg_local_vdebug treats
// the two differently.
int msg_get_debug_level(const std::string &channel)
{
    STATE &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    const auto it = s.debug_levels.find(channel);
    return it == s.debug_levels.end() ? 0 : it->second;
}

// msg_local_vdebug does not consult this switch; a caller has to test it.
bool msg_debug_enabled()
{
    return state().debug_enabled.load();
}

void msg_set_debug_enabled(bool on)
{
    state().debug_enabled.store(on);
}

const std::vector<MSG_DEBUG_RECORD> &msg_recorded_debug()
{
    return state().debug;
}

void msg_set_debug_recording(bool on)
{
    state().record_debug.store(on);
}

bool msg_post_new(MSG_POST *msg, uint32_t id, const char *tmpl, ...)
{
    // Takes over the message and deletes it on return; the recorder holds its own copy by then.
    std::unique_ptr<MSG_POST> owned(msg);
    va_list args;
    va_start(args, tmpl);
    owned->vfill_args(tmpl, args);
    va_end(args);
    owned->set_id(id);
    return owned->post();
}

void msg_print_hack_warning(const char *description)
{
    msg_local_debug("HACK", MSG_D_LEVEL_1, "%s", "****** HACK WARNING ******");
    // Passed as an argument and not as the format, so a "%" in the description is printed as it
    // stands.
    msg_local_debug("HACK", MSG_D_LEVEL_1, "%s", description);
    msg_local_debug("HACK", MSG_D_LEVEL_1, "%s", "**** END HACK WARNING ****");
}

// The base class is initialised before the members, so its text is built while the strings are
// still whole and only then are they moved.
MSG_INTERNAL_ERROR_EXCEPTION::MSG_INTERNAL_ERROR_EXCEPTION(std::string expr, std::string mod, std::string f, int l)
    : std::runtime_error("Internal Error: " + mod + ": " + expr + " (" + f + ":" + std::to_string(l) + ")"),
      expression(std::move(expr)), module(std::move(mod)), file(std::move(f)), line(l)
{
}

// Does not return: it throws while a trap is alive and otherwise ends the process with status 3.
void MSG_INTERNAL_ERROR::report(const char *expression, const char *module, const char *file, int line)
{
    if (g_trap_depth.load() > 0)
    {
        throw MSG_INTERNAL_ERROR_EXCEPTION(expression ? expression : "", module ? module : "", file ? file : "",
                                           line);
    }
    std::fflush(stdout);
    std::fprintf(stderr, "Internal Error: Sub-system: %s, File: %s, Line: %d: %s\n", module, file, line, expression);
    std::fflush(stderr);
    // Runs no destructors or exit handlers and need not flush streams, hence the explicit flushes
    // above.
    std::_Exit(3);
}

void MSG_INTERNAL_ERROR::report_varg(const char *module, const char *file, int line, const char *format, ...)
{
    // Sized to the text: names in it (stages, paths) may be long.
    va_list args;
    va_start(args, format);
    va_list again;
    // Measuring the text uses up the first list, so the second pass needs its own copy.
    va_copy(again, args);
    const int size = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text(size > 0 ? static_cast<size_t>(size) : 0, '\0');
    // The extra byte is for the terminating zero, which lands on the string's own terminator. A
    // format failure gives a negative size and leaves the text empty.
    if (size > 0)
        std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    report(text.c_str(), module, file, line);
}

// Traps may be nested; internal errors throw until the last one is gone.
MSG_INTERNAL_ERROR_TRAP::MSG_INTERNAL_ERROR_TRAP()
{
    ++g_trap_depth;
}

MSG_INTERNAL_ERROR_TRAP::~MSG_INTERNAL_ERROR_TRAP()
{
    --g_trap_depth;
}
