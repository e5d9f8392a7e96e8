#pragma once
// FCL connectivity files: any bytes load into records or stop at a line-
// numbered refusal, the same from a stream and from a file of the opener,
// and the block dumps over the file print their lines; nothing ends the
// process or reads past a record.
#include <iostream>
#include <sstream>
#include <string>

#include "bsgi_fcl_processor.h"
#include "fuzz_support.h"
#include "pathkit/fio_input.h"

inline int kvfuzz_fcl_file(const uint8_t *data, size_t size)
{
    const std::string text = kvfuzz::bytes(data, size);
    std::istringstream in(text);
    std::ostringstream progress;
    BSGI_FCL_PROCESSOR processor(progress);
    BSGI_FCL_LINES lines;
    std::string error;
    const bool loaded = processor.process_file_stream(in, lines, &error);
    if (!loaded)
    {
        FUZZ_CHECK(error.rfind("FCL line ", 0) == 0);
        FUZZ_CHECK(lines.empty() && processor.get_all_blocks().empty());
    }
    for (const BSGI_FCL_LINE &line : lines)
    {
        FUZZ_CHECK(!line.empty());
        for (const BSGI_FCL_NODE &record : line)
        {
            FUZZ_CHECK(record.get_bus_indices().size() == 1);
            FUZZ_CHECK(!record.get_block_name().empty() && !record.get_port_name().empty());
            FUZZ_CHECK(record.get_full_name().find(':') == record.get_block_name().size());
        }
    }

    // The same bytes as a file of the opener load into the same records,
    // or stop at the same refusal after the file's quoted name.
    kvfuzz::TEMP_DIR dir;
    const std::string path = (dir / "in.fcl").string();
    kvfuzz::write_file(path, text);
    {
        FIO_INPUT_FILE file;
        FUZZ_CHECK(file.open(path, BSGI_FCL_MAX_FILE_BYTES));
        std::ostringstream file_progress;
        BSGI_FCL_PROCESSOR file_processor(file_progress);
        BSGI_FCL_LINES file_lines;
        std::string file_error;
        FUZZ_CHECK(file_processor.process_input_file(file, file_lines, &file_error) == loaded);
        FUZZ_CHECK(loaded ? file_error.empty() : file_error == "\"" + path + "\": " + error);
        FUZZ_CHECK(file_progress.str() == progress.str());
        FUZZ_CHECK(file_lines.size() == lines.size());
        auto other = file_lines.begin();
        for (const BSGI_FCL_LINE &line : lines)
        {
            const BSGI_FCL_LINE file_line = *other++;
            FUZZ_CHECK(file_line.size() == line.size());
            for (size_t i = 0; i < line.size(); ++i)
                FUZZ_CHECK(file_line[i] == line[i] && file_line[i].has_bus_index() == line[i].has_bus_index());
        }
    }

    // The dumps read the file by path; their lines go to a string.
    std::ostringstream dumped;
    std::streambuf *const saved = std::cout.rdbuf(dumped.rdbuf());
    std::vector<std::string> uids;
    for (const BSGI_FCL_BLOCK *block : processor.get_all_blocks())
        if (uids.size() < 3)
            uids.push_back(block->get_name());
    if (uids.empty())
        uids.push_back("A");
    for (const std::string &uid : uids)
    {
        const BSGI_VALUE_LIST args{path.c_str(), uid.c_str()};
        bsgi_dump_connectivities_on_single_block(&args);
        bsgi_dump_fcl_ports_on_single_block(&args);
        const BSGI_FCL_BLOCK *block = processor.find_block(uid);
        const std::string port = block != nullptr ? block->get_all_ports().front()->get_port_name_with_bus() : "p";
        const BSGI_VALUE_LIST port_args{path.c_str(), uid.c_str(), port.c_str()};
        bsgi_dump_single_port_connectivity(&port_args);
    }
    std::cout.rdbuf(saved);
    if (!loaded)
        FUZZ_CHECK(dumped.str().find(error) != std::string::npos);
    FUZZ_CHECK(dir.untouched_outside());
    return 0;
}
