#pragma once
// A copy of the assignments fixtures (test/data/assignments) in a fresh
// folder that is the current folder for the fixture's life (includes resolve
// against it); the message recorders start empty.
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "kvtest.h"
#include "noticeboard/noticeboard.h"
#include "switchreader/switchreader.h"

namespace asm_test
{
inline std::filesystem::path data_dir()
{
    const char *data = std::getenv("KORVANE_TEST_DATA");
    return std::filesystem::path(data ? data : "comp/asm/test/data");
}

class ASSIGNMENTS_DIR
{
public:
    ASSIGNMENTS_DIR()
    {
        m_path = std::filesystem::canonical(m_dir.path());
        std::filesystem::copy(data_dir() / "assignments", m_path, std::filesystem::copy_options::recursive);
        m_in.emplace(m_path);
        msg_clear_recorded();
        cfg_clear_all_values();
    }
    ~ASSIGNMENTS_DIR()
    {
        m_in.reset();
        msg_clear_recorded();
        cfg_clear_all_values();
    }
    ASSIGNMENTS_DIR(const ASSIGNMENTS_DIR &) = delete;
    ASSIGNMENTS_DIR &operator=(const ASSIGNMENTS_DIR &) = delete;

    const std::filesystem::path &path() const { return m_path; }
    std::string file(const std::string &name) const { return (m_path / name).string(); }
    void write(const std::string &name, const std::string &text) const { kvtest::write_file(m_path / name, text); }

private:
    kvtest::TEMP_DIR m_dir;
    std::filesystem::path m_path;
    std::optional<kvtest::IN_FOLDER> m_in;
};
} // namespace asm_test
