#pragma once
// HSSI texts of the option builder: the bytes as a sector name (device data)
// and as an unpowered_hssi_list (INI value). Any text reads: a sector name
// gives 0 to 3 fields, a list gives only tile positions inside the device's
// 3 x 2 grid.
#include <string>

#include "asm_option2.h"
#include "fuzz_support.h"

inline int kvfuzz_asm_hssi_text(const uint8_t *data, size_t size)
{
    const std::string text = kvfuzz::bytes(data, size);
    std::string word;
    int x0 = -1;
    int x1 = -1;
    const int fields = asm_scan_sector_name(text, word, x0, x1);
    FUZZ_CHECK(fields >= 0 && fields <= 3);
    FUZZ_CHECK(fields < 1 || !word.empty());
    std::vector<std::string> pieces;
    for (const auto &[tx0, tx1] : asm_unpowered_hssi_tiles(text, &pieces))
        FUZZ_CHECK(tx0 >= 0 && tx0 <= 2 && tx1 >= 0 && tx1 <= 1);
    for (const std::string &piece : pieces)
        FUZZ_CHECK(!piece.empty() && piece.find_first_of(" ,\"") == std::string::npos);
    return 0;
}
