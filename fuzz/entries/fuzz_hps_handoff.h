#pragma once
// HPS hand-off texts and stored hand-off records: the bytes split at the
// first NUL byte into the hand-off text (option 180 of the top partition)
// and the bytes of a "HANDOFF" section already in chip 0, run through the
// whole hand-off step of a fitted design (an odd input length: a Sarndel
// part, else a Pellish part). An internal error caught under the trap is the
// refusal of corrupted data; otherwise the stored record holds the 48 IO
// delays and selects and the 1572-byte buffer, and the boot-loader file is
// there exactly when the text is taken (longer than one character).
#include <filesystem>
#include <string>

#include "asm_hps.h"
#include "blocksettings/blocksettings.h"
#include "chipstate/chipstate.h"
#include "eventhooks/eventhooks.h"
#include "fuzz_support.h"
#include "instancetree/instancetree.h"
#include "khd_database.h"
#include "khd_design_sys.h"
#include "khd_partition_sys.h"
#include "khd_root_sys.h"
#include "khd_state_sys.h"
#include "kvfacade.h"
#include "kvstored_design.h"
#include "noticeboard/noticeboard.h"
#include "partloader/partloader.h"
#include "runtimeinfo/runtimeinfo.h"
#include "settingsbook/settingsbook.h"
#include "socdata/socdata.pb.h"
#include "switchreader/switchreader.h"

// A fitted design of the family loaded as the current design, undone at
// scope end.
class KVFUZZ_HPS_DESIGN
{
public:
    explicit KVFUZZ_HPS_DESIGN(bool sarndel)
    {
        kvfuzz::write_file(m_dir.path() / "top.kpf", "KHD_MODE = \"on\"\n\nPROJECT_REVISION = \"top\"\n");
        kvfuzz::write_file(m_dir.path() / "top.ksf",
                           acf_settings_line("FAMILY", sarndel ? "Sarndel" : "Pellish", "") + "\n");
        m_open = ACF_MANAGER::get_acf_manager()->open_project(m_dir.path().string(), "top", "top") ==
                 ACF_MANAGER::LEGAL;
        if (!m_open)
            return;
        ntf_notify("PJC_NOTIFY_PROJECT_OPEN");
        kvfixtures::STORED_DESIGN layout;
        layout.family = sarndel ? "Sarndel" : "Pellish";
        layout.device = sarndel ? "SRN110F1517C2" : "PLH040F1152C1";
        FUZZ_CHECK(kvfixtures::write_stored_design(*KHD_ROOT::get().get_kdb_service(), layout));
        design = KHD_ROOT::get().create_design("");
        FUZZ_CHECK(design->get_db_utils().load_design(KHD_SNAPSHOT::FINALIZED, KHD_DATABASE_UTILS::LOAD_TYPE::NORMAL,
                                                      {}));
        gen_set_project_output_directory(m_dir.path().string());
    }
    ~KVFUZZ_HPS_DESIGN()
    {
        gen_set_project_output_directory("");
        if (design != nullptr)
            KHD_ROOT::get().destroy_design("");
        DMGR_UTILITY::destroy_device();
        KHD_ROOT::get().reset();
        if (m_open)
            ACF_MANAGER::get_acf_manager()->close_project();
        msg_clear_recorded();
    }
    std::filesystem::path output(const char *name) const { return m_dir.path() / name; }

    KHD_DESIGN *design = nullptr;

private:
    kvfuzz::TEMP_DIR m_dir;
    bool m_open = false;
};

inline int kvfuzz_hps_handoff(const uint8_t *data, size_t size)
{
    const std::string all = kvfuzz::bytes(data, size);
    const size_t nul = all.find('\0');
    const std::string text = all.substr(0, nul);
    const bool sarndel = size % 2 == 1;
    KVFUZZ_HPS_DESIGN env(sarndel);
    if (env.design == nullptr)
        return 0;
    DBCM_CHIP *chip0 = DBCM_DB_MANAGER::get_instance()->get_chip(0);
    if (nul != std::string::npos)
    {
        DBCM_VSECTIONS *store = chip0->get_vsections() ? chip0->get_vsections() : chip0->create_vsections();
        store->add_or_overwrite("HANDOFF", 1, 10, all.substr(nul + 1), true);
    }
    if (!text.empty())
        env.design->get_top_partition().get_hdb().get_root()->set_string_option(180, text);
    TEST_CMP_FACADE_BASE facade;
    CDB_DB_ENTRIES *entries = CDB_CMP_ENTRY::get_db_entries_no_update(&env.design->get_flat_state().get_hdb());
    FUZZ_CHECK(entries != nullptr && entries->get_chip_db_entry() != nullptr);
    {
        MSG_INTERNAL_ERROR_TRAP trap;
        try
        {
            if (sarndel)
                SRN_ASM_HPS_HANDOFF_DATA(&facade, entries->get_chip_db_entry(), 0, &DEV_PART_MANAGER::get())
                    .add_hand_off_data_into_dbcm();
            else
                PLH_ASM_HPS_HANDOFF_DATA(&facade, entries->get_chip_db_entry(), 0, &DEV_PART_MANAGER::get())
                    .add_hand_off_data_into_dbcm();
        }
        catch (const MSG_INTERNAL_ERROR_EXCEPTION &)
        {
            return 0;
        }
    }
    const DBCM_VSECTION *section = chip0->get_vsections()->get("HANDOFF");
    FUZZ_CHECK(section != nullptr);
    PB::HANDOFF_HPS record;
    FUZZ_CHECK(record.ParseFromString(section->bytes));
    FUZZ_CHECK(record.io_delay_size() == 48 && record.pinmux_select_size() == 48);
    FUZZ_CHECK(record.device().handoff_binary().size() == 1572);
    std::error_code ec;
    const bool written = std::filesystem::exists(env.output("hps_bootloader_handoff.bin"), ec);
    FUZZ_CHECK(written == (text.size() > 1));
    if (written)
        FUZZ_CHECK(std::filesystem::file_size(env.output("hps_bootloader_handoff.bin"), ec) == 1573);
    return 0;
}
