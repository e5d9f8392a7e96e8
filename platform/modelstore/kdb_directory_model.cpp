// The directory model: a folder of files kept with a state.
#include "modelstore/kdb_directory_model.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <set>
#include <sstream>

#include "pathkit/fio_input.h"
#include "pathkit/pathkit.h"

namespace
{
namespace fs = std::filesystem;

// Input without exactly this prefix, trailing space included, is taken by read_bytes as an older
// form and kept verbatim, not refused. Changing it would turn forms already stored into opaque
// bytes with no entries.
constexpr const char *MAGIC = "directory 1 ";

// A relative path of plain names joined by "/".
bool is_relative_plain_path(const std::string &path)
{
    // A NUL would cut the path short in system calls that take C strings, so the file touched
    // would not be the one checked.
    if (path.empty() || path.find('\0') != std::string::npos)
        return false;
    size_t start = 0;
    while (true)
    {
        const size_t bar = path.find('/', start);
        // With no "/" left, npos as the length takes the rest of the path. A leading, trailing or
        // doubled "/" yields an empty name: "a//b" gives "a" and then "", and is refused. That
        // also keeps absolute paths out.
        const std::string name = path.substr(start, bar == std::string::npos ? bar : bar - start);
        if (name.empty() || name == "." || name == "..")
            return false;
        if (bar == std::string::npos)
            return true;
        start = bar + 1;
    }
}

// Does no checking of its own: an empty name would come through as one. write_to_folder passes it
// entry paths that were checked on entry or built by the folder walk.
std::vector<std::string> split(const std::string &path)
{
    std::vector<std::string> names;
    size_t start = 0;
    while (true)
    {
        const size_t bar = path.find('/', start);
        names.push_back(path.substr(start, bar == std::string::npos ? bar : bar - start));
        if (bar == std::string::npos)
            return names;
        start = bar + 1;
    }
}

// Far beyond any constraint file a design keeps.
constexpr uint64_t k_max_file_bytes = uint64_t{1} << 30;
} // namespace

// Nothing is read here, so a folder that is missing or unreadable shows only when the entries are
// asked for or written.
void KDB_DIRECTORY_MODEL::set_fio_path(const FIO_PATH &folder)
{
    m_folder = folder.fullpath();
    m_entries.clear();
    m_older_form.clear();
}

// On false, out may already hold some of the entries, so callers must not use it: get_entries
// clears it, and write_bytes returns before touching its own output.
bool KDB_DIRECTORY_MODEL::read_folder(std::vector<ENTRY> &out) const
{
    std::error_code ec;
    if (!fs::is_directory(m_folder, ec))
        return false;
    // Depth first, each folder's entries in name order, a folder before what
    // it holds; entries still to visit wait on the stack, the next on top.
    std::vector<std::pair<fs::path, std::string>> stack;
    auto push_children = [&](const fs::path &dir, const std::string &prefix) {
        std::vector<fs::path> names;
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
            names.push_back(it->path());
        std::sort(names.begin(), names.end());
        // Pushed in reverse, so the smallest name ends on top. With a folder "a" holding "x" and a
        // file "b", "a" is popped first, "a/x" goes above "b", and the result is a, a/x, b
        // whatever order the system lists them in.
        for (auto it = names.rbegin(); it != names.rend(); ++it)
            stack.emplace_back(*it, prefix + it->filename().string());
        return !ec;
    };
    if (!push_children(fs::path(m_folder), std::string()))
        return false;
    while (!stack.empty())
    {
        // Copied out, not referenced: the pop destroys the element, and push_children may then
        // move the stack's storage.
        const auto [path, rel] = stack.back();
        stack.pop_back();
        // The link itself is examined, not what it points to. Following it could lead out of the
        // folder or round in a circle.
        const fs::file_status st = fs::symlink_status(path, ec);
        if (fs::is_directory(st))
        {
            out.push_back({rel, true, std::string()});
            if (!push_children(path, rel + "/"))
                return false;
        }
        else if (fs::is_regular_file(st))
        {
            // One stated beyond the bound is refused unread.
            FIO_INPUT_FILE input;
            std::string contents;
            if (!input.open(path.string(), k_max_file_bytes) || !input.read_all(contents))
                return false;
            out.push_back({rel, false, std::move(contents)});
        }
        // Links, pipes and devices are not part of the model.
    }
    return true;
}

std::vector<KDB_DIRECTORY_MODEL::ENTRY> KDB_DIRECTORY_MODEL::get_entries() const
{
    if (m_folder.empty())
        return m_entries;
    std::vector<ENTRY> out;
    if (!read_folder(out))
        out.clear();
    return out;
}

bool KDB_DIRECTORY_MODEL::add_entry(const ENTRY &entry)
{
    if (!is_relative_plain_path(entry.path) || (entry.folder && !entry.contents.empty()))
        return false;
    if (!m_folder.empty())
    {
        // The entries must be fetched while m_folder is still set; once it is cleared, get_entries
        // returns the held list instead of reading the folder.
        m_entries = get_entries();
        m_folder.clear();
    }
    // read_bytes refuses a form that names a path twice, so a duplicate let in here would make the
    // stored model unreadable.
    if (std::any_of(m_entries.begin(), m_entries.end(), [&](const ENTRY &e) { return e.path == entry.path; }))
        return false;
    // write_bytes prefers the older form to the held entries; left in place, it would be written
    // and the new entry lost.
    m_older_form.clear();
    m_entries.push_back(entry);
    return true;
}

bool KDB_DIRECTORY_MODEL::write_bytes(std::string &out) const
{
    std::vector<ENTRY> entries;
    if (!m_folder.empty())
    {
        if (!read_folder(entries))
            return false;
    }
    else if (!m_older_form.empty())
    {
        out = m_older_form;
        return true;
    }
    else
    {
        entries = m_entries;
    }
    std::string s = MAGIC + std::to_string(entries.size()) + "\n";
    // A folder "a" and a file "a/x" containing "hi" follow the count line as "d 1 0\na\n" and "f 3
    // 2\na/xhi\n". Lengths, not separators, mark where path and contents end, so contents may
    // include newlines.
    for (const ENTRY &e : entries)
    {
        s += std::string(e.folder ? "d " : "f ") + std::to_string(e.path.size()) + " " +
             std::to_string(e.contents.size()) + "\n" + e.path + e.contents + "\n";
    }
    out = std::move(s);
    return true;
}

bool KDB_DIRECTORY_MODEL::read_bytes(const std::string &in)
{
    if (in.compare(0, std::char_traits<char>::length(MAGIC), MAGIC) != 0)
    {
        // An older form: kept as it was.
        m_folder.clear();
        m_entries.clear();
        m_older_form = in;
        return true;
    }
    std::istringstream is(in.substr(std::char_traits<char>::length(MAGIC)));
    size_t count = 0;
    // Reading into an unsigned type accepts a minus sign and wraps the value, hence the look at
    // the next character. Each entry takes more than one byte, so a count above the input's size
    // cannot be true.
    if (is.peek() == '-' || !(is >> count) || count > in.size() || is.get() != '\n')
        return false;
    std::vector<ENTRY> entries;
    std::set<std::string> seen;
    for (size_t i = 0; i < count; ++i)
    {
        char kind = 0;
        size_t path_size = 0;
        size_t contents_size = 0;
        if (!(is >> kind) || (kind != 'd' && kind != 'f') || is.get() != ' ' || is.peek() == '-' ||
            !(is >> path_size) || is.get() != ' ' || is.peek() == '-' || !(is >> contents_size) ||
            is.get() != '\n' || path_size > in.size() || contents_size > in.size() ||
            (kind == 'd' && contents_size != 0))
            return false;
        ENTRY e;
        e.folder = kind == 'd';
        // Both lengths were checked against the size of the input first, so a damaged number
        // cannot make either string larger than the whole form.
        e.path.resize(path_size);
        e.contents.resize(contents_size);
        if (!is.read(e.path.data(), static_cast<std::streamsize>(path_size)) ||
            !is.read(e.contents.data(), static_cast<std::streamsize>(contents_size)) || is.get() != '\n' ||
            !is_relative_plain_path(e.path) || !seen.insert(e.path).second)
            return false;
        entries.push_back(std::move(e));
    }
    // Bytes after the last entry mean that the count does not match the contents. The members are
    // assigned only after this check, which is why a refused form leaves the model as it was.
    if (is.peek() != std::char_traits<char>::eof())
        return false;
    m_folder.clear();
    m_older_form.clear();
    m_entries = std::move(entries);
    return true;
}

bool KDB_DIRECTORY_MODEL::write_to_folder(const FIO_PATH &folder) const
{
    const fs::path base = folder.std_path();
    std::error_code ec;
    // Made as an output's folder is: never through another user's link.
    if (!fio_make_folder(folder))
        return false;
    bool ok = true;
    for (const ENTRY &e : get_entries())
    {
        // Every name below the folder must be a real folder (or, last, the
        // file itself): never a link.
        const std::vector<std::string> names = split(e.path);
        fs::path at = base;
        bool usable = true;
        // Goes down one name at a time, because a check of the full path would notice a link only
        // at its last name. For a file "a/b/x", "a" and "b" must be folders or are created, while
        // "x" must be absent or a regular file.
        for (size_t i = 0; usable && i < names.size(); ++i)
        {
            at /= names[i];
            const bool last = i + 1 == names.size();
            const fs::file_status st = fs::symlink_status(at, ec);
            if (fs::is_symlink(st))
                usable = false;
            else if (!fs::exists(st))
                usable = (last && !e.folder) || fs::create_directory(at, ec);
            else
                usable = (last && !e.folder) ? fs::is_regular_file(st) : fs::is_directory(st);
        }
        // Written whole beside its name and renamed over it: a link put
        // there since is replaced, never written through.
        if (usable && !e.folder)
            usable = fio_write_file_replacing(FIO_PATH(at), e.contents, nullptr, FIO_LINK_AT_TARGET::REPLACE);
        // A refused entry does not stop the loop; later ones are still written and the result
        // stays false.
        ok = ok && usable;
    }
    return ok;
}

bool kdb_directory_models_equal(const KDB_DIRECTORY_MODEL &a, const KDB_DIRECTORY_MODEL &b)
{
    // Models in an older form have no entries, so comparing entries alone would call two different
    // ones equal.
    return a.get_entries() == b.get_entries() && a.get_older_form() == b.get_older_form();
}

KDB_DIRECTORY_MODEL::~KDB_DIRECTORY_MODEL()
{
    // Only the temporary folder made by get_fio_path is deleted here; a folder given to
    // set_fio_path belongs to the caller and stays.
    if (!m_own_folder.empty())
    {
        std::error_code ec;
        fs::remove_all(m_own_folder, ec);
    }
}

FIO_PATH KDB_DIRECTORY_MODEL::get_fio_path() const
{
    if (!m_folder.empty())
        return FIO_PATH(m_folder);
    if (m_own_folder.empty())
    {
        std::error_code ec;
        // mkdtemp replaces the X characters in place, so the string must be writable and
        // afterwards holds the real name.
        std::string pattern = (fs::temp_directory_path(ec) / "kvdirmodel-XXXXXX").string();
        if (ec || ::mkdtemp(pattern.data()) == nullptr)
            return FIO_PATH();
        m_own_folder = pattern;
        if (!write_to_folder(FIO_PATH(m_own_folder)))
        {
            // A partly filled folder is removed and its name forgotten, so the next call starts
            // afresh instead of returning it as complete.
            fs::remove_all(m_own_folder, ec);
            m_own_folder.clear();
            return FIO_PATH();
        }
    }
    return FIO_PATH(m_own_folder);
}
