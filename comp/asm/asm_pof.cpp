// Output paths named after the chip.
#include "asm_root.h"

#include "chipstate/chipstate.h"
#include "cmp_facade.h"
#include "instancetree/instancetree.h"
#include "noticeboard/noticeboard.h"
#include "pathkit/pathkit.h"
#include "runtimeinfo/runtimeinfo.h"

// Sets path to the chip's name inside the project directory or, when in_project_directory is
// false, inside the project output directory, once the name has passed the plain-file-name check.
void asm_pof_output_path(CMP_FACADE *cmp, CDB_CHIP_DB_ENTRY *chip, FIO_PATH &path, bool in_project_directory)
{
    // cmp is read in the project directory case alone, so a null one is accepted otherwise.
    if (in_project_directory && cmp == nullptr)
        MSG_INTERNAL_ERROR::report("cmp != NULL", "ASM", __FILE__, __LINE__);
    if (chip == nullptr)
        MSG_INTERNAL_ERROR::report("chip != NULL", "ASM", __FILE__, __LINE__);
    const HDB_CHIP *hdb_chip = chip->get_chip();
    if (hdb_chip == nullptr)
        MSG_INTERNAL_ERROR::report("hdb_chip != NULL", "ASM", __FILE__, __LINE__);
    const std::string &name = hdb_chip->get_name();
    // The name comes from the project: it must stay a file name in the folder.
    if (!fio_is_plain_file_name(name))
        MSG_INTERNAL_ERROR::report_varg("ASM", __FILE__, __LINE__, "Chip name \"%s\" cannot name a file",
                                        name.c_str());
    // Whatever path held before is replaced; no extension is added to the name here.
    path = in_project_directory ? cmp->get_project_directory() : FIO_PATH(gen_make_project_output_directory());
    path.append(name);
}
