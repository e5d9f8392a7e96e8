#pragma once
// Stand-in of the suite's message library: message objects built from
// templates, posting, the id registry with post types, the suppression index,
// debug channels and internal-error reports. Every posted message is kept by a
// recorder so tests can assert on it.
#include <cstdarg>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

enum MSG_POST_TYPE : int
{
    MSG_POST_TYPE_ERROR = 0,
    MSG_POST_TYPE_INFO = 1,
    MSG_POST_TYPE_WARNING = 2,
};

enum MSG_D_LEVEL : int
{
    MSG_D_LEVEL_0 = 0,
    MSG_D_LEVEL_1 = 1,
    MSG_D_LEVEL_2 = 2,
    MSG_D_LEVEL_3 = 3,
    MSG_D_LEVEL_4 = 4,
};

// A report that posted messages are filed into. Null means the current report.
class MSG_REPORT
{
public:
    explicit MSG_REPORT(std::string name) : m_name(std::move(name)) {}
    const std::string &name() const { return m_name; }
    // The file the report's messages are appended to; empty: none.
    void set_file(const std::string &file);
    std::string get_file() const;

private:
    std::string m_name;
    std::string m_file;
};

// The process's default message report (named "default"): the messages
// posted without a report of their own are filed there, and appended to its
// file when it has one.
MSG_REPORT *msg_get_default_report();
// Appends the rendered lines of a posted message to the default report's
// file in one checked write (a link or anything but a regular file at the
// file's name is refused); called by MSG_POST::post. False when the lines
// did not go in; true also without a file.
bool msg_file_in_default_report(const struct MSG_RECORD &record);

// The text of a source location as the user wrote it.
class MSG_SOURCE_TEXT
{
public:
    explicit MSG_SOURCE_TEXT(std::string text) : m_text(std::move(text)) {}
    const std::string &get_string() const { return m_text; }

private:
    std::string m_text;
};

// Where something was written: a file and line, kept with its source text.
class MSG_LOCATION_SCHEMA
{
public:
    MSG_LOCATION_SCHEMA(std::string file, int line, std::string source)
        : m_file(std::move(file)), m_line(line), m_source(std::move(source))
    {
    }
    const std::string &get_file() const { return m_file; }
    int get_line() const { return m_line; }
    const MSG_SOURCE_TEXT &get_unmodified_source() const { return m_source; }

private:
    std::string m_file;
    int m_line;
    MSG_SOURCE_TEXT m_source;
};

// One location attached to a message: "<file>:<line>: <source> (<unit>)".
struct MSG_LOCATION
{
    std::string source;
    std::string file;
    int line = 0;
    std::string unit;
    std::string extra;
};

class MSG_BASE
{
public:
    // Attaches a location to the message (kept in order).
    virtual void add_location(const std::string &source, const MSG_LOCATION_SCHEMA &schema, const std::string &unit,
                              const std::string &extra)
    {
        m_locations.push_back({source, schema.get_file(), schema.get_line(), unit, extra});
    }
    const std::vector<MSG_LOCATION> &get_locations() const { return m_locations; }

    MSG_BASE() = default;
    MSG_BASE(const MSG_BASE &) = delete;
    MSG_BASE &operator=(const MSG_BASE &) = delete;
    virtual ~MSG_BASE();

    // Renders the template "text/NAME": placeholders "%N!s!" take a
    // const char*, "%N!d!" an int; the variadic values come in the order of
    // their numbers. A number may repeat and appear out of order.
    virtual void fill_args(const char *tmpl, ...);
    virtual void vfill_args(const char *tmpl, va_list args);
    virtual void set_id(uint32_t id) { m_id = id; }
    virtual void set_severity_level(int level) { m_severity = level; }
    virtual void set_report(MSG_REPORT *report) { m_report = report; }

    uint32_t get_id() const { return m_id; }
    int get_severity_level() const { return m_severity; }
    MSG_REPORT *get_report() const { return m_report; }
    const std::string &get_text() const { return m_text; }
    const std::string &get_name() const { return m_name; }
    virtual bool is_null() const { return false; }

protected:
    uint32_t m_id = 0;
    int m_severity = 0;
    MSG_REPORT *m_report = nullptr;
    std::string m_text;
    std::string m_name;
    std::vector<MSG_LOCATION> m_locations;
};

class MSG_POST : public MSG_BASE
{
public:
    explicit MSG_POST(MSG_POST_TYPE type) : m_type(type) {}
    ~MSG_POST() override;

    // Posts the message with its sub-messages; answers true when it was shown.
    virtual bool post();
    // Attaches a sub-message; the head owns it from then on.
    virtual void add_msg(MSG_POST *sub);
    virtual void set_type(MSG_POST_TYPE type) { m_type = type; }

    MSG_POST_TYPE get_type() const { return m_type; }
    const std::vector<MSG_POST *> &get_sub_msgs() const { return m_subs; }
    size_t get_num_submsg() const { return m_subs.size(); }

private:
    MSG_POST_TYPE m_type;
    std::vector<MSG_POST *> m_subs;
};

class MSG_E : public MSG_POST
{
public:
    explicit MSG_E(MSG_REPORT *report = nullptr) : MSG_POST(MSG_POST_TYPE_ERROR) { set_report(report); }
};

class MSG_W : public MSG_POST
{
public:
    explicit MSG_W(MSG_REPORT *report = nullptr) : MSG_POST(MSG_POST_TYPE_WARNING) { set_report(report); }
};

class MSG_I : public MSG_POST
{
public:
    explicit MSG_I(MSG_REPORT *report = nullptr) : MSG_POST(MSG_POST_TYPE_INFO) { set_report(report); }
};

// Null forms: accept every operation and show nothing when posted.
template <class KIND>
class MSG_NULL_FORM : public KIND
{
public:
    void fill_args(const char *, ...) override {}
    void vfill_args(const char *, va_list) override {}
    void set_id(uint32_t) override {}
    void set_severity_level(int) override {}
    bool post() override { return false; }
    bool is_null() const override { return true; }
};

class MSG_W_NULL : public MSG_NULL_FORM<MSG_W>
{
};

class MSG_I_NULL : public MSG_NULL_FORM<MSG_I>
{
};

// Registers ids with their post types for as long as it lives.
class MSG_ID_REGISTRAR
{
public:
    MSG_ID_REGISTRAR(const uint32_t *ids, const int *post_types, int count);
    ~MSG_ID_REGISTRAR();
    MSG_ID_REGISTRAR(const MSG_ID_REGISTRAR &) = delete;
    MSG_ID_REGISTRAR &operator=(const MSG_ID_REGISTRAR &) = delete;

private:
    std::vector<uint32_t> m_ids;
};

// The registry of ids known to the message library.
std::optional<MSG_POST_TYPE> msg_registered_post_type(uint32_t id);
size_t msg_registered_id_count();

// A library's own rule for switching messages off (a project's suppression
// assignments, for example); the index asks every registered lookup.
class MSG_SUPPRESSION_LOOKUP
{
public:
    virtual ~MSG_SUPPRESSION_LOOKUP() = default;
    virtual bool lookup(uint32_t id) const = 0;
};

// Message suppression: a suppressed warning or info is built as its null form.
class MSG_INDEX
{
public:
    // Registering a lookup twice keeps one; the index does not own it.
    void register_suppression_lookup(const MSG_SUPPRESSION_LOOKUP *lookup);
    void unregister_suppression_lookup(const MSG_SUPPRESSION_LOOKUP *lookup);

    static MSG_INDEX *get_default_index();
    bool is_suppressed(uint32_t id) const;
    void set_suppressed(uint32_t id, bool suppressed);
    void clear();

private:
    std::vector<uint32_t> m_suppressed;
    std::vector<const MSG_SUPPRESSION_LOOKUP *> m_lookups;
};

// One posted message as the recorder keeps it.
struct MSG_RECORD
{
    uint32_t id = 0;
    MSG_POST_TYPE type = MSG_POST_TYPE_INFO;
    std::string text;
    std::string name;
    int severity = 0;
    std::string report;
    std::vector<MSG_RECORD> subs;
    std::vector<MSG_LOCATION> locations;
};

// The rendered line of a posted message: "Error (ID): text".
std::string msg_format_line(MSG_POST_TYPE type, uint32_t id, const std::string &text);

// Recorder of posted messages and debug lines.
const std::vector<MSG_RECORD> &msg_recorded();
void msg_clear_recorded();
bool msg_was_posted(uint32_t id);
// The error messages filed in the report (null: the default report) since
// the recorder was last cleared (noticeboard_counts.cpp).
size_t msg_count_errors_in_report(const MSG_REPORT *report = nullptr);
// Whether posted messages are also printed on stdout (on by default).
void msg_set_echo(bool on);

// "Errors posted since this point": taken once where a step begins, asked
// where the step decides whether it failed. The library keeps a running count
// of the errors posted in the process, so asking walks no recorded message;
// clearing the recorder does not change what a mark answers.
class MSG_ERROR_MARK
{
public:
    MSG_ERROR_MARK();
    // The number of errors posted since the mark was taken.
    size_t posted() const;
    bool any() const { return posted() > 0; }
    // The rendered lines ("Error (ID): text") of the errors posted since the
    // mark that the recorder still holds, in posting order.
    std::vector<std::string> lines() const;

private:
    uint64_t m_errors;
    // The recorder's size and its clear count when the mark was taken.
    size_t m_first;
    uint64_t m_clears;
};

// Inter-process mode, in which the graphical front end reads stdout.
bool msg_in_ipc_mode();
void msg_set_ipc_mode(bool on);

// Debug channels: a line is printed on stderr when its level is at most the
// channel's level (0 by default: nothing printed), and always recorded.
int msg_local_vdebug(const char *channel, MSG_D_LEVEL level, const char *format, va_list args);
int msg_local_debug(const char *channel, MSG_D_LEVEL level, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
void msg_set_debug_level(const std::string &channel, int level);
// The channel's level; 0 for a channel never set.
int msg_get_debug_level(const std::string &channel);
// The general test whether debug messages are enabled in this process (on
// unless turned off); libraries ask it before taking up their own debug
// switches.
bool msg_debug_enabled();
void msg_set_debug_enabled(bool on);
struct MSG_DEBUG_RECORD
{
    std::string channel;
    int level;
    std::string text;
};
const std::vector<MSG_DEBUG_RECORD> &msg_recorded_debug();
// Whether every debug line is kept for msg_recorded_debug (on by default, for
// tests). Off, as in a running tool, a line is formatted only when its channel
// prints it.
void msg_set_debug_recording(bool on);
// Whether a line of that level on the channel would be printed or kept: a
// caller with costly arguments to build asks first.
bool msg_debug_wanted(const char *channel, MSG_D_LEVEL level);

// Fills a new message's template with the values (as fill_args does), sets
// its id, posts it and deletes it; answers what the post answered.
bool msg_post_new(MSG_POST *msg, uint32_t id, const char *tmpl, ...);

// Developer workaround banner: three lines on the "HACK" debug channel,
// "****** HACK WARNING ******", the description, "**** END HACK WARNING ****".
void msg_print_hack_warning(const char *description);
// Prints the banner once per call site and process.
#define MSG_HACK_WARNING_ONCE(description)                    \
    do                                                        \
    {                                                         \
        static const bool s_hack_printed_ = [] {              \
            msg_print_hack_warning(description);              \
            return true;                                      \
        }();                                                  \
        (void)s_hack_printed_;                                \
    } while (0)

// Internal errors end the process after one line on stderr. Inside a test's
// MSG_INTERNAL_ERROR_TRAP they throw MSG_INTERNAL_ERROR_EXCEPTION instead.
class MSG_INTERNAL_ERROR
{
public:
    [[noreturn]] static void report(const char *expression, const char *module, const char *file, int line);
    [[noreturn]] static void report_varg(const char *module, const char *file, int line, const char *format, ...)
        __attribute__((format(printf, 4, 5)));
};

class MSG_INTERNAL_ERROR_EXCEPTION : public std::runtime_error
{
public:
    MSG_INTERNAL_ERROR_EXCEPTION(std::string expression, std::string module, std::string file, int line);
    std::string expression;
    std::string module;
    std::string file;
    int line;
};

class MSG_INTERNAL_ERROR_TRAP
{
public:
    MSG_INTERNAL_ERROR_TRAP();
    ~MSG_INTERNAL_ERROR_TRAP();
    MSG_INTERNAL_ERROR_TRAP(const MSG_INTERNAL_ERROR_TRAP &) = delete;
    MSG_INTERNAL_ERROR_TRAP &operator=(const MSG_INTERNAL_ERROR_TRAP &) = delete;
};

// Checks a precondition and reports the failed expression as an internal error.
#define MSG_ASSERT(module, expr) \
    ((expr) ? (void)0 : MSG_INTERNAL_ERROR::report(#expr, module, __FILE__, __LINE__))
