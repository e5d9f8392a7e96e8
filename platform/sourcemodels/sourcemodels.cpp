// The source-file model: copies of files with their stored names.
#include "sourcemodels/sourcemodels.h"

#include <filesystem>
#include <sstream>

#include "pathkit/fio_input.h"

namespace fs = std::filesystem;

const KHD_SOURCE_DATABASE_MODEL::ENTRY *KHD_SOURCE_DATABASE_MODEL::find(const std::string &stored_name) const
{
    for (const ENTRY &e : m_files)
        if (e.name == stored_name)
            return &e;
    return nullptr;
}

std::optional<std::string> KHD_SOURCE_DATABASE_MODEL::add_file(const std::string &full_path, std::string *error)
{
    // Adding the same path again answers the earlier name without reading the file again, so the
    // contents stay those of the first read. Entries restored by read_bytes have an empty source
    // and cannot match here.
    for (const ENTRY &e : m_files)
        if (!e.source.empty() && e.source == full_path)
            return e.name;
    std::string contents;
    if (!fio_read_input_file(full_path, MAX_FILE_BYTES, contents, error))
        return std::nullopt;

    const fs::path name = fs::path(full_path).filename();
    std::string stored = name.string();
    // The number is put on the original stem each time: three files called "top.v" from different
    // folders become "top.v", "top_1.v" and "top_2.v", not "top_1_2.v".
    for (int n = 1; find(stored) != nullptr; ++n)
        stored = name.stem().string() + "_" + std::to_string(n) + name.extension().string();
    m_files.push_back({stored, full_path, std::move(contents)});
    return stored;
}

std::vector<std::string> KHD_SOURCE_DATABASE_MODEL::get_file_names() const
{
    std::vector<std::string> names;
    for (const ENTRY &e : m_files)
        names.push_back(e.name);
    return names;
}

const std::string *KHD_SOURCE_DATABASE_MODEL::get_file_contents(const std::string &stored_name) const
{
    const ENTRY *e = find(stored_name);
    // Points into m_files, so the pointer must not be kept across a later add_file or read_bytes.
    return e ? &e->contents : nullptr;
}

std::string KHD_SOURCE_DATABASE_MODEL::get_source_path(const std::string &stored_name) const
{
    const ENTRY *e = find(stored_name);
    return e ? e->source : std::string();
}

// Stored form: "files <n>\n", then per file
// "<name length> <contents length>\n<name><contents>\n".
bool KHD_SOURCE_DATABASE_MODEL::write_bytes(std::string &out) const
{
    std::string s = "files " + std::to_string(m_files.size()) + "\n";
    for (const ENTRY &e : m_files)
    {
        // The source path is left out of the stored form, which is why get_source_path answers
        // empty after a read.
        s += std::to_string(e.name.size()) + " " + std::to_string(e.contents.size()) + "\n";
        s += e.name;
        s += e.contents;
        s += "\n";
    }
    out = std::move(s);
    return true;
}

bool KHD_SOURCE_DATABASE_MODEL::read_bytes(const std::string &in)
{
    std::istringstream is(in);
    std::string key;
    size_t count = 0;
    // The count is checked against the input size before it drives the loop, and the newline must
    // follow it directly.
    if (!(is >> key >> count) || key != "files" || count > in.size() || is.get() != '\n')
        return false;
    // Entries are built aside, so a false return leaves the held files untouched.
    std::vector<ENTRY> files;
    for (size_t i = 0; i < count; ++i)
    {
        size_t name_size = 0;
        size_t contents_size = 0;
        // The one get after the sizes takes only the newline, so the name starts at the very next
        // byte even if that is a space. The bounds are tested before the resizes, which keeps a
        // false size from asking for a huge buffer.
        if (!(is >> name_size >> contents_size) || is.get() != '\n' || name_size == 0 ||
            name_size > in.size() || contents_size > in.size())
            return false;
        ENTRY e;
        e.name.resize(name_size);
        e.contents.resize(contents_size);
        if (!is.read(e.name.data(), static_cast<std::streamsize>(name_size)) ||
            !is.read(e.contents.data(), static_cast<std::streamsize>(contents_size)) || is.get() != '\n')
            return false;
        files.push_back(std::move(e));
    }
    // The earlier files are replaced, not merged with the ones read.
    m_files = std::move(files);
    return true;
}
