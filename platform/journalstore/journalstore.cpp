/*
 * Stores journal entries as lines of a file and keeps at most one journal in memory. A revision
 * and type map to a file name; initialize makes that file and installs an empty journal object,
 * and load_database fills it from disk. Additions go to the file first and to memory only when the
 * write succeeded. The entry class turns a line into a type and fields and back, and both loading
 * and adding plain text use that same reading.
 */
#include "journalstore/journalstore.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <utility>

#include "pathkit/fio_input.h"
#include "pathkit/pathkit.h"
#include "runtimeinfo/runtimeinfo.h"

namespace fs = std::filesystem;

namespace
{
// Sole owner of the loaded journal: each reset destroys the old object, so pointers from
// get_database() end with the next initialize or unload.
std::unique_ptr<LOGDB_DATABASE> &loaded()
{
    static std::unique_ptr<LOGDB_DATABASE> db;
    return db;
}

// The journal last initialized (revision, type), which load_database loads
// again once it was unloaded.
std::pair<std::string, int> &last_initialized()
{
    static std::pair<std::string, int> s_last{"", 0};
    return s_last;
}

const char *kind_of(int type)
{
    switch (type)
    {
    case 1:
        return "map";
    case 2:
        return "cmp";
    default:
        return nullptr;
    }
}

// Changes ASCII letters only, so the file name does not depend on the locale and other bytes pass
// unchanged. "Top" and "top" therefore share one file.
std::string lower(std::string text)
{
    for (char &c : text)
    {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}
} // namespace

std::string LOGDB_DATABASE::get_folder()
{
    const std::string project = gen_get_project_dir_path();
    std::error_code ec;
    const fs::path base = project.empty() ? fs::current_path(ec) : fs::path(project);
    return (base / GEN_DB_DIR_NAME).string();
}

std::string LOGDB_DATABASE::file_of(const std::string &revision, int type)
{
    const char *kind = kind_of(type);
    if (kind == nullptr)
        return std::string();
    // For "Top" and type 1 the name is "top.map.ldb"; an empty name means the revision was refused
    // and is passed on as it is.
    const std::string name = fio_revision_file_name(lower(revision), std::string(kind) + ".ldb");
    return name.empty() ? name : (fs::path(get_folder()) / name).string();
}

bool LOGDB_DATABASE::initialize(const std::string &revision, int type, FIO_WRITE_FAILURE *failure)
{
    FIO_WRITE_FAILURE failed;
    const auto fail = [&failed, failure] {
        if (failure)
            *failure = failed;
        return false;
    };
    // Clears the caller's record first, so a refused revision returns false with error 0, apart
    // from a real write failure.
    if (failure)
        *failure = failed;
    const std::string file = file_of(revision, type);
    if (file.empty())
        return false;
    // The folder is made as an output's is: never through another user's link.
    if (!fio_make_folder(FIO_PATH(fs::path(file).parent_path()), &failed.error, &failed.reason))
        return fail();
    // Made only where nothing is: a link planted at the name is never followed.
    if (!FIO_FILE_SYSTEM::create_new_file(FIO_PATH(file), &failed.error) && failed.error != EEXIST)
    {
        failed.reason = std::strerror(failed.error);
        return fail();
    }
    // The new object starts without entries even when the file has some; load_database() brings
    // them in.
    loaded().reset(new LOGDB_DATABASE(revision, type));
    // Recorded only on success, so a failed initialize leaves the earlier journal as the one to
    // load again.
    last_initialized() = {revision, type};
    return true;
}

bool LOGDB_DATABASE::delete_database_file(const std::string &revision, int type, int *error)
{
    const std::string file = file_of(revision, type);
    std::error_code ec;
    // remove() answers false with a clear error code when nothing was there, which is how *error
    // becomes 0 in that case.
    const bool removed = !file.empty() && fs::remove(file, ec);
    if (error)
        *error = ec.value();
    return removed;
}

bool LOGDB_DATABASE::copy_database_file(const std::string &revision, int from_type, int to_type, std::string *error,
                                        FIO_WRITE_FAILURE *write_failure)
{
    FIO_WRITE_FAILURE failure;
    // Reset before the source is read, so a read failure leaves error 0 here and is told apart
    // from a failed write.
    if (write_failure)
        *write_failure = failure;
    const std::string from = file_of(revision, from_type);
    const std::string to = file_of(revision, to_type);
    std::string bytes;
    if (from.empty() || to.empty() || !fio_read_input_file(from, MAX_FILE_BYTES, bytes, error))
        return false;
    if (fio_write_file_replacing(FIO_PATH(to), bytes, &failure))
        return true;
    // The message has to be built before the failure is moved out below.
    if (error)
        *error = "cannot write \"" + to + "\": " + failure.reason;
    if (write_failure)
        *write_failure = std::move(failure);
    return false;
}

LOGDB_DATABASE *LOGDB_DATABASE::get_database()
{
    return loaded().get();
}

void LOGDB_DATABASE::unload_database()
{
    loaded().reset();
}

bool LOGDB_DATABASE::append_line(const std::string &line)
{
    const std::string file = file_of(m_revision, m_type);
    // The line end is joined on beforehand so that text and line end go out in one append.
    return !file.empty() && fio_append_file(FIO_PATH(file), line + '\n');
}

bool LOGDB_DATABASE::add_entry(const std::string &text)
{
    if (!append_line(text))
        return false;
    // The text is read as a line would be, so memory matches a later load: "@5\tb" becomes an
    // entry of type 5 with the field b.
    m_entries.push_back(LOGDB_DATABASE_ENTRY::from_line(text));
    return true;
}

bool LOGDB_DATABASE::add_entry(int type, const std::vector<std::string> &fields)
{
    LOGDB_DATABASE_ENTRY entry(type, fields);
    if (!append_line(entry.to_line()))
        return false;
    m_entries.push_back(std::move(entry));
    return true;
}

const LOGDB_DATABASE_ENTRY *LOGDB_DATABASE::get_entry(int index) const
{
    return index >= 0 && index < get_number_of_entries() ? &m_entries[index] : nullptr;
}

bool LOGDB_DATABASE::load_database(std::string *error)
{
    LOGDB_DATABASE *db = get_database();
    // A loaded journal takes precedence; the remembered pair serves only after an unload. At first
    // it holds type 0, which has no file, so nothing is loaded.
    const std::string revision = db != nullptr ? db->m_revision : last_initialized().first;
    const int type = db != nullptr ? db->m_type : last_initialized().second;
    const std::string file = file_of(revision, type);
    std::string bytes;
    // Nothing to read back: no journal was started, or its file was never
    // made (or was removed). Not a failure to read.
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link counts as present and goes on to
    // the reader instead of passing for a missing file.
    if (file.empty() || !fs::exists(fs::symlink_status(file, ec)))
    {
        if (error)
            error->clear();
        return false;
    }
    // Reading comes before any change, so a failed read keeps the entries already in memory and
    // installs no journal.
    if (!fio_read_input_file(file, MAX_FILE_BYTES, bytes, error))
        return false;
    if (db == nullptr)
    {
        loaded().reset(new LOGDB_DATABASE(revision, type));
        db = loaded().get();
    }
    db->m_entries = parse_entries(bytes);
    return true;
}

std::vector<LOGDB_DATABASE_ENTRY> LOGDB_DATABASE::parse_entries(const std::string &bytes)
{
    std::vector<LOGDB_DATABASE_ENTRY> entries;
    size_t start = 0;
    // A line end closes a line and does not open another: "a\n" gives one entry, "a\n\nb" three
    // with an empty one in the middle, and empty bytes none.
    while (start < bytes.size())
    {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos)
            end = bytes.size();
        entries.push_back(LOGDB_DATABASE_ENTRY::from_line(bytes.substr(start, end - start)));
        start = end + 1;
    }
    return entries;
}

// ---- entries ----------------------------------------------------------------
namespace
{
// Escaping the tab and the line breaks keeps a field from being split; escaping the backslash
// keeps a literal "\t" in a field apart from a tab.
std::string escaped(const std::string &field)
{
    std::string out;
    for (char c : field)
    {
        switch (c)
        {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out;
}

// An unknown escape keeps the character after the backslash; a backslash at
// the end stays as it is.
std::string unescaped(const std::string &text)
{
    std::string out;
    // One pass from left to right, each escape consuming two characters, so an escaped backslash
    // followed by t gives a backslash and a t, not a tab.
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] != '\\' || i + 1 == text.size())
        {
            out += text[i];
            continue;
        }
        const char c = text[++i];
        out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
    }
    return out;
}
} // namespace

const std::string &LOGDB_DATABASE_ENTRY::get_field(int position) const
{
    // A reference is returned, so the empty text must outlive the call.
    static const std::string s_empty;
    return position >= 0 && position < get_number_of_fields() ? m_fields[position] : s_empty;
}

std::string LOGDB_DATABASE_ENTRY::to_line() const
{
    // The bare form is used only where from_line() reads the same entry back. A type 0 field "@x"
    // would look like a typed line, so it is written as "@0", a tab and "@x".
    if (m_type == 0 && m_fields.size() == 1 && (m_fields[0].empty() || m_fields[0][0] != '@') &&
        m_fields[0].find_first_of("\n\r") == std::string::npos)
        return m_fields[0];
    std::string line = "@" + std::to_string(m_type);
    for (const std::string &field : m_fields)
        line += "\t" + escaped(field);
    return line;
}

LOGDB_DATABASE_ENTRY LOGDB_DATABASE_ENTRY::from_line(const std::string &line)
{
    // "@<type>" with a type of at most nine digits, then the fields.
    size_t digits = 0;
    // Counting goes up to ten so that a number that is too long can be told from one of nine
    // digits. The largest accepted type, 999999999, fits a 32-bit int, so stoi below cannot
    // overflow.
    while (1 + digits < line.size() && digits < 10 && line[1 + digits] >= '0' && line[1 + digits] <= '9')
        ++digits;
    const size_t head = 1 + digits;
    if (line.empty() || line[0] != '@' || digits == 0 || digits > 9 || (head < line.size() && line[head] != '\t'))
        return LOGDB_DATABASE_ENTRY(0, {line});
    const int type = std::stoi(line.substr(1, digits));
    std::vector<std::string> fields;
    size_t start = head;
    // start stands on the tab before a field. "@5" has no tab and gives no fields, while "@5" with
    // a tab after it gives one empty field.
    while (start < line.size())
    {
        const size_t next = line.find('\t', start + 1);
        const size_t end = next == std::string::npos ? line.size() : next;
        fields.push_back(unescaped(line.substr(start + 1, end - start - 1)));
        start = end;
    }
    return LOGDB_DATABASE_ENTRY(type, std::move(fields));
}
