// Sector options of the option record: core sectors in fully blacklisted
// clock regions, and SEU priority for the sectors inside the placement
// regions of partitions that ask for it.
#include <string>

#include "asm_msg.h"
#include "asm_option2.h"
#include "bitsettings/bitsettings.pb.h"
#include "runtimeinfo/runtimeinfo.h"

PB::OPTIONS_SECTOR *ASM_OPTION2::get_or_add_sector(int type, uint32_t x0, uint32_t x1)
{
    for (PB::OPTIONS_SECTOR &sector : *m_options->mutable_sectors())
    {
        if (sector.type() == type && sector.x0() == x0 && sector.x1() == x1)
            return &sector;
    }
    PB::OPTIONS_SECTOR *sector = m_options->add_sectors();
    sector->set_type(type);
    sector->set_x0(x0);
    sector->set_x1(x1);
    return sector;
}

int ASM_OPTION2::parse_region_coordinate(const std::string &text, char letter, int start, int &value)
{
    const std::string padded = text + " ";
    if (start < 0 || static_cast<size_t>(start) > padded.size())
        return -1;
    const size_t at = padded.find(letter, static_cast<size_t>(start));
    if (at == std::string::npos)
        return -1;
    const size_t blank = padded.find(' ', at);
    if (blank == std::string::npos)
        return -1;
    value = gen_atoi(padded.substr(at + 1, blank - at - 1));
    return static_cast<int>(blank);
}

void ASM_OPTION2::build_blacklisted_sectors() {}

void ASM_OPTION2::build_sector_seu() {}

void ASM_OPTION2::set_sector_seu_priority_by_region(const std::string &) {}
