#include <filesystem>

#include "modelstore/modelstore.h"
#include "pathkit/pathkit.h"

namespace fs = std::filesystem;

namespace
{
// The folder of a store path below a database folder: vendor to iteration in
// order, empty components dropped, as the store lays its folders out.
fs::path folder_of(const std::string &folder, const KDB_PATH &path)
{
    fs::path p(folder);
    for (int i = KDB_PATH::VENDOR; i < KDB_PATH::MODEL; ++i)
    {
        const std::string &part = path.get(static_cast<KDB_PATH::NAMESPACE>(i));
        if (!part.empty())
            p /= part;
    }
    return fio_simplified_path(p);
}

std::string without_trailing_separator(std::string text)
{
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}
} // namespace

KDB_FILE::KDB_FILE(const std::string &folder, const KDB_PATH &path)
{
    fs::path p = folder_of(folder, path);
    if (!path.get(KDB_PATH::MODEL).empty())
        p /= path.get(KDB_PATH::MODEL);
    m_has_model = !path.get(KDB_PATH::MODEL).empty();
    m_full_path = without_trailing_separator(p.string());
}

std::string KDB_FILE::get_directory() const
{
    // The store path's own folder when the file has no model component.
    const fs::path p(m_full_path);
    return without_trailing_separator(m_has_model ? p.parent_path().string() : p.string());
}
