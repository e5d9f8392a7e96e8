#pragma once
// Receipt lines of the programming files and the hash texts of the
// debug-node packer: each line of the bytes is split as the report tables
// split it, searched for a .pmsf name as the driver does, and decoded as a
// hash text; the whole bytes are read as tag data. No text ends in an exception or an internal error.
#include <string>
#include <utility>
#include <vector>

#include "asm_assemble_asmm.h"
#include "asm_dbh_utilities.h"
#include "asm_util.h"
#include "fuzz_support.h"

inline int kvfuzz_asm_receipt_text(const uint8_t *data, size_t size)
{
    const std::string all = kvfuzz::bytes(data, size);
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= all.size())
    {
        const size_t end = std::min(all.find('\n', start), all.size());
        lines.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    for (const std::string &line : lines)
    {
        std::string file;
        std::vector<std::pair<std::string, std::string>> rows;
        const bool named = asm_split_receipt_line(line, file, rows);
        FUZZ_CHECK(named == (line.find(';') != std::string::npos));
        if (named)
        {
            // The file is the line's tail; each row's name is a piece of the
            // settings text before the ";".
            FUZZ_CHECK(file.size() <= line.size());
            FUZZ_CHECK(line.compare(line.size() - file.size(), file.size(), file) == 0);
            const std::string settings = line.substr(0, line.find(';'));
            for (const auto &[name, value] : rows)
                FUZZ_CHECK(settings.find(name) != std::string::npos && value.size() <= settings.size());
        }
        else
            FUZZ_CHECK(rows.empty());
        const std::string hash = asm_dbh_decode_hash_text(line);
        FUZZ_CHECK(hash.size() == line.size() / 2);
    }
    // The bytes as tag data: what reads back is the bytes' own packets.
    std::vector<ASM_DBH_PACKET_INFO> packets;
    const bool whole = asm_dbh_read_packets(all, packets);
    size_t total = 0;
    for (const ASM_DBH_PACKET_INFO &p : packets)
        total += 16 + p.name.size() + 1 + p.content.size();
    FUZZ_CHECK(total <= all.size() && (!whole || total == all.size()));
    for (const std::string &name : asm_pmsf_files_of_receipts(lines))
        FUZZ_CHECK(name.size() >= 5 && name.compare(name.size() - 5, 5, ".pmsf") == 0);
    return 0;
}
