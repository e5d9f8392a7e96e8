#pragma once
// Borrowed-bit-nets files of the device data: any bytes as the file either
// load into nets whose lists fit together (every index in range), which
// write back and load again to the same nets, or answer null. Nothing ends
// the process and nothing is written outside the temporary folder.
#include <memory>

#include "bsgi_dev_data.h"
#include "fuzz_support.h"
#include "noticeboard/noticeboard.h"
#include "serialarchive/serialarchive.h"

inline int kvfuzz_borrowed_bit_nets(const uint8_t *data, size_t size)
{
    kvfuzz::TEMP_DIR dir;
    const std::string name = (dir / "ddb_bsgi_borrowed_bit_nets").string();
    kvfuzz::write_file(PDB_ARCHIVE(name).segment_filename(PDB_DDB_SEG_BASE::extension(), "").fullpath(),
                       kvfuzz::bytes(data, size));
    std::unique_ptr<BSGI_BORROWED_BIT_NETS> nets(BSGI_BORROWED_BIT_NETS::load_from_file(name));
    if (nets != nullptr)
    {
        FUZZ_CHECK(nets->is_frozen() && nets->is_consistent());
        for (uint64_t k = 0; k < nets->get_num_nets(); ++k)
        {
            FUZZ_CHECK(nets->get_borrower(k) < nets->get_num_uids());
            FUZZ_CHECK(nets->get_lender_port(k) < nets->get_num_ports());
        }
        BSGI_BORROWED_BIT_NETS copy(*nets);
        BSGI_BORROWED_BIT_NETS fresh;
        fresh = std::move(copy);
        // The copy is frozen like its source; a fresh object takes the lists.
        BSGI_BORROWED_BIT_NETS writable;
        for (uint64_t i = 0; i < fresh.get_num_uids(); ++i)
            writable.add_uid(fresh.get_uid(i));
        for (uint64_t j = 0; j < fresh.get_num_ports(); ++j)
            writable.add_port(fresh.get_port(j));
        for (uint64_t k = 0; k < fresh.get_num_nets(); ++k)
            writable.add_net(fresh.get_borrower(k), fresh.get_borrower_port(k), fresh.get_lender(k),
                             fresh.get_lender_port(k));
        const std::string again_name = (dir / "again").string();
        writable.write_to_file(again_name);
        std::unique_ptr<BSGI_BORROWED_BIT_NETS> again(BSGI_BORROWED_BIT_NETS::load_from_file(again_name));
        FUZZ_CHECK(again != nullptr && *again == *nets);
    }
    msg_clear_recorded();
    FUZZ_CHECK(dir.untouched_outside());
    return 0;
}
