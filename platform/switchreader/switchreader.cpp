/*
 * Answers named switches from two layers: overrides set by the program, then values from
 * korvane.ini in the working directory and the project folder. The files are read at the first
 * lookup that no override answers, or at once on a reload. Lookups go through one shared object,
 * whose mutex also guards the read counts and used values. Messages about unreadable files are
 * gathered under that lock and posted after it is released. User INI values, keyed by number, are
 * a separate store with its own mutex.
 */
#include "switchreader/switchreader.h"

#include "noticeboard/noticeboard.h"
#include "pathkit/fio_input.h"
#include "runtimeinfo/runtimeinfo.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace
{
// tolower is undefined for negative values, so bytes above 127 must arrive as unsigned char.
std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

struct SWITCHES
{
    std::mutex mutex;
    // Set by load and not cleared again; a reload calls load directly.
    bool loaded = false;
    std::string project_folder;
    std::map<std::string, std::string> from_files; // keys lower case
    // Kept apart from the file values so that a reload leaves them in place.
    std::map<std::string, std::string> overrides;
    std::string ini_file_path; // the first INI file read, empty for none
    // What the run read: every read's count, and the value of each switch
    // read that had one, with whether it came from an INI file.
    std::map<std::string, int> access_counts;
    std::map<std::string, std::pair<std::string, bool>> used;

    // Lines "name=value" or "name = value"; '#' and ';' start comments;
    // "[section]" headers are ignored. The first file read wins.
    void read_text(const std::string &text)
    {
        size_t start = 0;
        while (start < text.size())
        {
            size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            const std::string t = gen_trim(text.substr(start, end - start));
            start = end + 1;
            if (t.empty() || t[0] == '#' || t[0] == ';' || t[0] == '[')
            {
                continue;
            }
            size_t eq = t.find('=');
            std::string key = lower(gen_trim(eq == std::string::npos ? t : t.substr(0, eq)));
            // A bare name means "on", while "name=" gives an empty value. Only the first '='
            // splits, so "a=b=c" sets a to "b=c".
            std::string value = eq == std::string::npos ? "on" : gen_trim(t.substr(eq + 1));
            if (!key.empty())
            {
                // emplace leaves an existing key alone, which makes the first value win both
                // within a file and between the two files.
                from_files.emplace(key, value);
            }
        }
    }

    // Reads an INI file when one is there; one that is not a regular file or
    // is too large is skipped and its refusal added to refusals. The file's
    // identity goes to read (so that one file is not read twice).
    void read_file(const std::filesystem::path &file, std::vector<std::string> &refusals,
                   std::vector<std::pair<dev_t, ino_t>> &read)
    {
        std::error_code ec;
        // A missing file is normal and passes silently. symlink_status does not follow links, so a
        // dangling link counts as present and goes on to the open below.
        if (!std::filesystem::exists(std::filesystem::symlink_status(file, ec)))
            return;
        FIO_INPUT_FILE in;
        std::string text;
        if (!in.open(file.string(), CFG_INI_FILE_MAX_BYTES))
        {
            refusals.push_back(in.error_text());
            return;
        }
        // Taken from the opened file, not from its path, so a working directory that is also the
        // project folder, or a link to the same file, is seen as a repeat.
        const std::pair<dev_t, ino_t> identity{in.device(), in.inode()};
        if (std::find(read.begin(), read.end(), identity) != read.end())
            return;
        if (!in.read_all(text))
        {
            refusals.push_back(in.error_text());
            return;
        }
        // Noted only after a full read, so a file that failed is not taken for one already read.
        read.push_back(identity);
        if (ini_file_path.empty())
        {
            ini_file_path = file.string();
        }
        read_text(text);
    }

    // The INI files' refusals, for the caller to post once it let go of the
    // mutex.
    std::vector<std::string> load()
    {
        from_files.clear();
        ini_file_path.clear();
        std::vector<std::string> refusals;
        std::vector<std::pair<dev_t, ino_t>> read;
        std::error_code ec;
        const std::filesystem::path cwd = std::filesystem::current_path(ec);
        if (!ec)
        {
            // Read before the project's file, so the working directory's values take precedence.
            read_file(cwd / "korvane.ini", refusals, read);
        }
        if (!project_folder.empty())
        {
            read_file(std::filesystem::path(project_folder) / "korvane.ini", refusals, read);
        }
        // Set even when no file was found or one was refused; otherwise each later lookup would
        // try the files again and repeat the messages.
        loaded = true;
        return refusals;
    }

    // Counts the read before looking, so names without a value are counted too, but only a name
    // with a value enters the used map. Refusals are handed back because the mutex is still held
    // here.
    std::optional<std::string> find(const std::string &name, std::vector<std::string> &refusals)
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::string key = lower(name);
        ++access_counts[key];
        auto o = overrides.find(key);
        if (o != overrides.end())
        {
            used[key] = {o->second, false};
            return o->second;
        }
        if (!loaded)
        {
            // An override returns earlier, so reading only overridden switches does not touch the
            // files.
            refusals = load();
        }
        auto f = from_files.find(key);
        if (f != from_files.end())
        {
            used[key] = {f->second, true};
            return f->second;
        }
        return std::nullopt;
    }
};

SWITCHES &switches()
{
    static SWITCHES s;
    return s;
}

// Posted with no lock held: a message's listeners may read switches.
void post_refusals(const std::vector<std::string> &refusals)
{
    for (const std::string &why : refusals)
        msg_post_new(new MSG_W(), WCFG_INI_FILE_UNREADABLE, "INI file not read: %1!s!./WCFG_INI_FILE_UNREADABLE",
                     why.c_str());
}

std::optional<std::string> find_switch(const std::string &name)
{
    std::vector<std::string> refusals;
    std::optional<std::string> value = switches().find(name, refusals);
    // The lookup has returned and released the mutex by now.
    post_refusals(refusals);
    return value;
}

// A null folder keeps the current one. Setting the folder and loading happen under one lock, so no
// reader sees the new folder with the old values.
void reload(const std::string *project_folder)
{
    SWITCHES &s = switches();
    std::vector<std::string> refusals;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (project_folder != nullptr)
            s.project_folder = *project_folder;
        refusals = s.load();
    }
    post_refusals(refusals);
}
} // namespace

std::string cfg_ini_var_name(CFG_INI_VAR_ENUM var)
{
    switch (var)
    {
    case CFG_INI_VAR_MESSAGE_REPORT_AS_SUMMARY:
        return "kexe_message_report_as_summary";
    case CFG_INI_VAR_EXPORT_DEVELOPER_MODELS:
        return "khd_export_developer_models";
    }
    // An unlisted value gives an empty name, which makes the enum form of cfg_is_on answer its
    // default without a lookup or a count.
    return std::string();
}

bool cfg_is_on(CFG_INI_VAR_ENUM var, bool default_value)
{
    const std::string name = cfg_ini_var_name(var);
    return name.empty() ? default_value : cfg_is_on(name, default_value);
}

bool cfg_is_on(const std::string &name, bool default_value)
{
    std::optional<std::string> v = find_switch(name);
    if (!v)
    {
        return default_value;
    }
    std::string l = lower(*v);
    if (l == "on" || l == "true" || l == "yes" || l == "1")
    {
        return true;
    }
    if (l == "off" || l == "false" || l == "no" || l == "0")
    {
        return false;
    }
    // A value that is neither word list, such as "2" or an empty one, counts as not set.
    return default_value;
}

int cfg_get_int_value(const std::string &name, int default_value)
{
    std::optional<std::string> v = find_switch(name);
    if (!v)
    {
        return default_value;
    }
    try
    {
        size_t used = 0;
        // Base 0 reads the prefix: "0x10" is 16 and "010" is 8. The whole value must be used up,
        // so "12ab" stops after 2 of 4 characters and gives the default; empty or out-of-range
        // text throws and does the same.
        int n = std::stoi(*v, &used, 0);
        return used == v->size() ? n : default_value;
    }
    catch (const std::exception &)
    {
        return default_value;
    }
}

std::string cfg_get_value(const std::string &name, const std::string &default_value)
{
    std::optional<std::string> v = find_switch(name);
    return v ? *v : default_value;
}

void cfg_set_project_folder(const std::string &folder)
{
    reload(&folder);
}

void cfg_reload()
{
    reload(nullptr);
}

// Takes effect at the next lookup and holds over the INI files until it is cleared.
void cfg_set_value(const std::string &name, const std::string &value)
{
    SWITCHES &s = switches();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.overrides[lower(name)] = value;
}

void cfg_clear_value(const std::string &name)
{
    SWITCHES &s = switches();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.overrides.erase(lower(name));
}

void cfg_clear_all_values()
{
    SWITCHES &s = switches();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.overrides.clear();
}

// Entries end at a semicolon or newline and become overrides: "a=1;b" sets a to "1" and b to "on".
// Unlike in a file, the last of two equal names wins. The lock is taken per entry, so another
// thread may see part of the string applied.
void cfg_process_ini_string(const std::string &text, bool)
{
    size_t start = 0;
    while (start <= text.size())
    {
        size_t end = text.find_first_of(";\n", start);
        if (end == std::string::npos)
        {
            end = text.size();
        }
        std::string entry = gen_trim(text.substr(start, end - start));
        size_t eq = entry.find('=');
        if (!entry.empty() && entry[0] != '#')
        {
            std::string name = gen_trim(eq == std::string::npos ? entry : entry.substr(0, eq));
            std::string value = eq == std::string::npos ? "on" : gen_trim(entry.substr(eq + 1));
            if (!name.empty())
            {
                cfg_set_value(name, value);
            }
        }
        start = end + 1;
    }
}

void cfg_read_project_ini_file(const std::string &project_dir, bool)
{
    cfg_set_project_folder(project_dir);
}

namespace
{
struct USER_INI
{
    std::mutex mutex;
    std::map<int, std::string> values;
};

USER_INI &user_ini()
{
    static USER_INI u;
    return u;
}
} // namespace

bool cfg_get_user_ini_value(int entry, std::string &value)
{
    std::lock_guard<std::mutex> lock(user_ini().mutex);
    auto it = user_ini().values.find(entry);
    // An empty stored value counts as unset, and the caller's string is then left untouched.
    if (it == user_ini().values.end() || it->second.empty())
        return false;
    value = it->second;
    return true;
}

void cfg_set_user_ini_value(int entry, const std::string &value)
{
    std::lock_guard<std::mutex> lock(user_ini().mutex);
    user_ini().values[entry] = value;
}

void cfg_clear_user_ini_values()
{
    std::lock_guard<std::mutex> lock(user_ini().mutex);
    user_ini().values.clear();
}

std::map<std::string, std::string> cfg_get_used_variable_value_map()
{
    SWITCHES &s = switches();
    std::lock_guard<std::mutex> lock(s.mutex);
    std::map<std::string, std::string> out;
    for (const auto &[name, value] : s.used)
    {
        out.emplace(name, value.first);
    }
    return out;
}

// Answers from the last lookup that found a value, so a switch that has not been read since the
// usage was cleared gives false even if a file sets it.
bool cfg_ini_is_external(const std::string &name)
{
    SWITCHES &s = switches();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.used.find(lower(name));
    return it != s.used.end() && it->second.second;
}

std::string cfg_get_ini_file_path_name()
{
    SWITCHES &s = switches();
    std::vector<std::string> refusals;
    std::string path;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        // Asking for the path may come before any lookup, so the files are loaded here if needed.
        if (!s.loaded)
        {
            refusals = s.load();
        }
        path = s.ini_file_path;
    }
    post_refusals(refusals);
    return path;
}

std::vector<std::pair<std::string, std::string>> cfg_get_most_accessed()
{
    SWITCHES &s = switches();
    std::vector<std::pair<std::string, int>> counts;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        // Copied so that the lock is gone before the two lookups below, which take the same mutex
        // and would deadlock. Those lookups are therefore not counted in this list.
        counts.assign(s.access_counts.begin(), s.access_counts.end());
    }
    const int max_to_report = cfg_get_int_value("cfg_max_to_report", 20);
    const int min_accessed = cfg_get_int_value("cfg_min_accessed_to_report", 1000);
    // Most read first; equal counts by name, so the list is the same every run.
    std::stable_sort(counts.begin(), counts.end(),
                     [](const auto &a, const auto &b) { return a.second > b.second; });
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto &[name, count] : counts)
    {
        // Counts only fall from here on, so the first one below the minimum ends the list. With a
        // minimum of 1000, counts of 1500, 1000 and 999 give two entries.
        if (static_cast<int>(out.size()) >= max_to_report || count < min_accessed)
        {
            break;
        }
        out.emplace_back(name, std::to_string(count));
    }
    return out;
}

// Forgets only what was read; overrides and file values stay.
void cfg_clear_usage()
{
    SWITCHES &s = switches();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.access_counts.clear();
    s.used.clear();
}

// Uses the same words as cfg_is_on but trims the value first, and the read does not enter the
// switch counts.
bool cfg_user_ini_is_on(int entry, bool default_value)
{
    std::string value;
    if (!cfg_get_user_ini_value(entry, value))
    {
        return default_value;
    }
    std::string l = lower(gen_trim(value));
    if (l == "on" || l == "true" || l == "yes" || l == "1")
    {
        return true;
    }
    if (l == "off" || l == "false" || l == "no" || l == "0")
    {
        return false;
    }
    return default_value;
}

uint64_t cfg_get_single_most_accessed_ini(std::string &name)
{
    SWITCHES &s = switches();
    std::lock_guard<std::mutex> lock(s.mutex);
    name.clear();
    int best = 0;
    for (const auto &[key, count] : s.access_counts)
    {
        // The strict comparison keeps the first name in map order on a tie. With nothing counted,
        // the name stays empty and the answer is 0.
        if (count > best)
        {
            best = count;
            name = key;
        }
    }
    return static_cast<uint64_t>(best);
}

void cfg_set_access_count(const std::string &name, uint64_t count)
{
    SWITCHES &s = switches();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Counts are stored as int, so a larger value is held at INT32_MAX instead of wrapping in the
    // cast.
    s.access_counts[lower(name)] = static_cast<int>(std::min<uint64_t>(count, INT32_MAX));
}
