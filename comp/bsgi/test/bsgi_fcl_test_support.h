#pragma once
// FCL files written to a temporary folder, and the standard output of the
// FCL commands.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>

#include "bsgi_fcl_processor.h"
#include "kvtest.h"

namespace bsgitest
{
class FCL_FILES
{
public:
    // The path of a new file holding text.
    std::string write(const std::string &name, const std::string &text)
    {
        const std::string path = (m_dir.path() / name).string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    std::string missing() const { return (m_dir.path() / "missing.fcl").string(); }

private:
    kvtest::TEMP_DIR m_dir;
};

// What fn writes to standard output.
inline std::string fcl_stdout(const std::function<void()> &fn)
{
    testing::internal::CaptureStdout();
    fn();
    return testing::internal::GetCapturedStdout();
}

// The loading lines of a file with the given record lines and blocks.
inline std::string fcl_loaded(size_t lines, size_t blocks)
{
    return "process file_Stream successfully\nconnectivity is correct\nsize of the connectivity " +
           std::to_string(lines) + "\nend of processor\nSize of m_blocks map in processor is " +
           std::to_string(blocks) + "\n";
}
} // namespace bsgitest
