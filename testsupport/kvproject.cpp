/*
 * Writes a project folder that the settings code can open: a project file listing the revisions
 * and one settings file for each. The list of revisions in memory is the source of the project
 * file, which is rewritten whole from it, while settings text is formatted by the settings library
 * and passes through one writer.
 */
#include "kvproject.h"

#include "settingsbook/settingsbook.h"

namespace kvtest
{
std::string ksf_text(const std::vector<KSF_ASSIGNMENT> &assignments)
{
    std::string text;
    for (const KSF_ASSIGNMENT &a : assignments)
    {
        text += acf_settings_line(a.name, a.value, a.target) + "\n";
    }
    return text;
}

PROJECT_DIR::PROJECT_DIR(const std::string &project, const std::vector<KSF_ASSIGNMENT> &assignments,
                         const std::string &revision)
    : m_project(project), m_revisions{revision.empty() ? project : revision}
{
    write_kpf();
    write_ksf(assignments);
}

std::filesystem::path PROJECT_DIR::kpf_path() const
{
    return path() / (m_project + ".kpf");
}

std::filesystem::path PROJECT_DIR::ksf_path(const std::string &revision) const
{
    // An empty name means the first revision, which the constructor always puts in the list, so
    // front() has something to return.
    return path() / ((revision.empty() ? m_revisions.front() : revision) + ".ksf");
}

void PROJECT_DIR::write_ksf(const std::vector<KSF_ASSIGNMENT> &assignments, const std::string &revision) const
{
    write_ksf_text(ksf_text(assignments), revision);
}

void PROJECT_DIR::write_ksf_text(const std::string &text, const std::string &revision) const
{
    write_file(ksf_path(revision), text);
}

void PROJECT_DIR::add_revision(const std::string &revision, const std::vector<KSF_ASSIGNMENT> &assignments)
{
    // The revision must be in the list before the project file is rewritten, or its line would be
    // missing there.
    m_revisions.push_back(revision);
    write_kpf();
    write_ksf(assignments, revision);
}

void PROJECT_DIR::write_kpf() const
{
    std::string text = "KHD_MODE = \"on\"\n\n";
    for (const std::string &r : m_revisions)
    {
        text += "PROJECT_REVISION = \"" + r + "\"\n";
    }
    write_file(kpf_path(), text);
}
} // namespace kvtest
