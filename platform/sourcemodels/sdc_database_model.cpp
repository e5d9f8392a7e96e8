// The SDC database model: constraint-file texts under their absolute paths.
#include "sourcemodels/sourcemodels.h"

#include <filesystem>
#include <sstream>

#include "pathkit/fio_input.h"

namespace fs = std::filesystem;

namespace
{
// Works on the text alone: "/a/./b/../c.sdc" becomes "/a/c.sdc" without asking the disk, and links
// are not followed. Held paths have this form, so a lookup must normalise its argument before
// comparing.
std::string normal(const std::string &path) { return fs::path(path).lexically_normal().generic_string(); }
} // namespace

bool KHD_SDC_DATABASE_MODEL::add_file(const std::string &path, std::string *error)
{
    if (path.empty() || !fs::path(path).is_absolute())
    {
        if (error)
            *error = "\"" + path + "\" is not an absolute path";
        return false;
    }
    std::string text;
    // The file is read into a local text before m_files is touched, so a failed read changes
    // nothing.
    if (!fio_read_input_file(path, MAX_FILE_BYTES, text, error))
        return false;
    const std::string key = normal(path);
    for (auto &f : m_files)
    {
        if (f.first == key)
        {
            // Replaced in place, so a file read again keeps its position in the order of adding.
            f.second = std::move(text);
            return true;
        }
    }
    m_files.emplace_back(key, std::move(text));
    return true;
}

bool KHD_SDC_DATABASE_MODEL::file_exists(const std::string &path) const
{
    const std::string key = normal(path);
    for (const auto &f : m_files)
        if (f.first == key)
            return true;
    return false;
}

std::string KHD_SDC_DATABASE_MODEL::get_file_contents(const std::string &path) const
{
    const std::string key = normal(path);
    for (const auto &f : m_files)
        if (f.first == key)
            return f.second;
    // A held file with no text gives the same answer; file_exists tells the two apart.
    return std::string();
}

std::vector<std::string> KHD_SDC_DATABASE_MODEL::get_sdc_filepaths() const
{
    std::vector<std::string> out;
    for (const auto &f : m_files)
        out.push_back(f.first);
    return out;
}

std::optional<std::string> KHD_SDC_DATABASE_MODEL::convert_path_to_contextual_absolute_path(
    const std::string &name) const
{
    if (name.empty())
        return std::nullopt;
    const std::string key = normal(name);
    if (fs::path(name).is_absolute())
        return file_exists(key) ? std::optional<std::string>(key) : std::nullopt;
    // With several matches, the file added first wins.
    for (const auto &f : m_files)
    {
        // The held path must be longer than the key and have a "/" just before the matching end.
        // For "top.sdc" against "/p/top.sdc", 10 - 7 - 1 = 2 is the index of that "/";
        // "/p/mytop.sdc" has a "y" there and is passed over. The size test also keeps the
        // subtractions from wrapping.
        if (f.first.size() > key.size() && f.first.compare(f.first.size() - key.size(), key.size(), key) == 0 &&
            f.first[f.first.size() - key.size() - 1] == '/')
            return f.first;
    }
    return std::nullopt;
}

void KHD_SDC_DATABASE_MODEL::reset_model(bool) { m_files.clear(); }

std::vector<std::string> KHD_SDC_DATABASE_MODEL::split_path(const std::string &path)
{
    std::vector<std::string> parts;
    std::string part;
    for (char c : path)
    {
        if (c == '/' || c == '\\')
        {
            if (!part.empty())
                parts.push_back(std::move(part));
            // A moved-from string has no specified value, so it is cleared before the next
            // component is gathered.
            part.clear();
        }
        else
            part += c;
    }
    if (!part.empty())
        parts.push_back(std::move(part));
    return parts;
}

std::atomic<bool> KHD_SDC_DATABASE_MODEL::s_hide_files_for_exporting{false};

bool KHD_SDC_DATABASE_MODEL::write_bytes(std::string &out) const
{
    // Read once, so the count in the header and the files written agree even if another thread
    // changes the flag meanwhile.
    const bool hide = s_hide_files_for_exporting.load();
    std::string s = "sdc_files " + std::to_string(hide ? 0 : m_files.size()) + "\n";
    for (const auto &f : m_files)
    {
        if (hide)
            break;
        // The lengths come first, so a text may hold newlines or other bytes without escaping. The
        // path "/a.sdc" with the text "x" is written as "6 1", a newline, "/a.sdcx" and a newline.
        s += std::to_string(f.first.size()) + " " + std::to_string(f.second.size()) + "\n";
        s += f.first;
        s += f.second;
        s += "\n";
    }
    out = std::move(s);
    return true;
}

bool KHD_SDC_DATABASE_MODEL::read_bytes(const std::string &in)
{
    std::istringstream is(in);
    std::string key;
    size_t count = 0;
    // A count above the number of input bytes cannot be true and is refused before the loop. The
    // single get takes just the newline.
    if (!(is >> key >> count) || key != "sdc_files" || count > in.size() || is.get() != '\n')
        return false;
    // Files gather here and replace m_files only after the whole input has passed, so a refused
    // input leaves the model as it was.
    std::vector<std::pair<std::string, std::string>> files;
    for (size_t i = 0; i < count; ++i)
    {
        size_t path_size = 0;
        size_t text_size = 0;
        // The minus sign is looked for because reading "-1" into an unsigned value succeeds and
        // wraps. Both sizes are held to the input's size before the strings below are allocated.
        if (is.peek() == '-' || !(is >> path_size) || is.peek() != ' ' || !(is >> text_size) ||
            is.get() != '\n' || path_size == 0 || path_size > in.size() || text_size > in.size())
            return false;
        std::string path(path_size, '\0');
        std::string text(text_size, '\0');
        if (!is.read(path.data(), static_cast<std::streamsize>(path_size)) ||
            !is.read(text.data(), static_cast<std::streamsize>(text_size)) || is.get() != '\n')
            return false;
        // Only absolute, normalised paths without NUL, each once.
        if (path[0] != '/' || path.find('\0') != std::string::npos || normal(path) != path)
            return false;
        for (const auto &f : files)
            if (f.first == path)
                return false;
        files.emplace_back(std::move(path), std::move(text));
    }
    // Bytes after the last counted file make the input invalid.
    if (is.peek() != std::char_traits<char>::eof())
        return false;
    m_files = std::move(files);
    return true;
}
