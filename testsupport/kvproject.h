#pragma once
// A temporary project folder for tests: "<project>.kpf" naming its revisions
// and one settings file "<revision>.ksf" per revision with given assignments.
#include <filesystem>
#include <string>
#include <vector>

#include "kvtest.h"

namespace kvtest
{
// One assignment: a variable's name or decimal id, its value, and for an
// instance assignment its target (a hierarchy path).
struct KSF_ASSIGNMENT
{
    // A global assignment without a target, an instance assignment with one.
    KSF_ASSIGNMENT(std::string n, std::string v, std::string t = std::string())
        : name(std::move(n)), value(std::move(v)), target(std::move(t))
    {
    }
    std::string name;
    std::string value;
    std::string target;
};

// The settings-file text of the assignments, one line each.
std::string ksf_text(const std::vector<KSF_ASSIGNMENT> &assignments);

class PROJECT_DIR
{
public:
    // Writes the project file and the revision's settings file; an empty
    // revision is named after the project.
    explicit PROJECT_DIR(const std::string &project = "top", const std::vector<KSF_ASSIGNMENT> &assignments = {},
                         const std::string &revision = std::string());

    const std::filesystem::path &path() const { return m_dir.path(); }
    std::string str() const { return m_dir.str(); }
    const std::string &project() const { return m_project; }
    // The first revision.
    const std::string &revision() const { return m_revisions.front(); }
    std::filesystem::path kpf_path() const;
    std::filesystem::path ksf_path(const std::string &revision = std::string()) const;

    // Rewrites a revision's settings file (the first revision by default).
    void write_ksf(const std::vector<KSF_ASSIGNMENT> &assignments, const std::string &revision = std::string()) const;
    void write_ksf_text(const std::string &text, const std::string &revision = std::string()) const;
    // Adds a revision: its settings file and a line in the project file.
    void add_revision(const std::string &revision, const std::vector<KSF_ASSIGNMENT> &assignments = {});

private:
    void write_kpf() const;

    TEMP_DIR m_dir;
    std::string m_project;
    std::vector<std::string> m_revisions;
};
} // namespace kvtest
