// The assembler's report tables and the writer of a compile's files.
#include "asm_util.h"


#include "asm_msg.h"
#include "asm_option2.h"
#include "cmp_facade.h"
#include "noticeboard/noticeboard.h"
#include "pathkit/pathkit.h"
#include "reportstore/rdb_table.h"
#include "reportstore/reportstore.h"

namespace
{
// Turns receipt lines into report tables and puts a run's output files in place.
// asm_create_report_tables passes each line through asm_split_receipt_line twice, first for the
// table of files, then for one settings table per file. ASM_OUTPUT_WRITER::write runs the queued
// steps in order and commits their files in one go at the end. The post functions turn failures
// into messages, while broken preconditions end in an internal error.
constexpr const char *k_util_module = "ASM";

void util_require(bool condition, const char *expression, int line)
{
    if (!condition)
        MSG_INTERNAL_ERROR::report(expression, k_util_module, __FILE__, line);
}

// The text from two characters after at on; empty when the text ends
// before that.
std::string after_separator(const std::string &text, size_t at)
{
    // The bound matters because substr throws when it starts past the end: for "A=" with at 1, 3
    // exceeds the size 2 and the answer is empty.
    return at + 2 <= text.size() ? text.substr(at + 2) : std::string();
}

RDB_TABLE_OBJECT *new_table(const std::string &name, const std::vector<std::string> &header)
{
    RDB_TABLE_OBJECT *table = rdb_create_table(name);
    util_require(table != nullptr, "table_object != NULL", __LINE__);
    // The header is an ordinary row, so it has to go in before the data rows.
    table->add_row(rdb_create_row(header));
    return table;
}
} // namespace

// Splits at the first semicolon, then the part before it at commas. "Opt= 5,Flag; a.sof" gives
// file "a.sof" and the rows ("Opt", "5") and ("Flag", " "). Without a semicolon it answers false
// and leaves file as it was, with rows already cleared. Without a comma it succeeds with no rows.
bool asm_split_receipt_line(const std::string &line, std::string &file,
                            std::vector<std::pair<std::string, std::string>> &rows)
{
    rows.clear();
    const size_t semicolon = line.find(';');
    if (semicolon == std::string::npos)
        return false;
    file = after_separator(line, semicolon);
    if (line.find(',') == std::string::npos)
        return true;
    std::string settings = line.substr(0, semicolon);
    while (!settings.empty())
    {
        const size_t comma = settings.find(',');
        const std::string item = settings.substr(0, comma);
        // The last item has no comma: npos + 1 would wrap to 0, erase nothing and keep the loop
        // running for good.
        settings.erase(0, comma == std::string::npos ? settings.size() : comma + 1);
        const size_t equal = item.find('=');
        if (equal != std::string::npos)
            rows.emplace_back(item.substr(0, equal), after_separator(item, equal));
        else
            rows.emplace_back(item, " ");
    }
    return true;
}

void asm_create_report_tables(CMP_FACADE *cmp, std::vector<std::string> lines, ASM_RPT_DATA_CACHE *,
                              CDB_CHIP_DB_ENTRY *chip)
{
    util_require(cmp != nullptr, "facade != NULL", __LINE__);
    util_require(chip != nullptr, "chip != NULL", __LINE__);
    RDB_REPORT *report = cmp->get_report();
    util_require(report != nullptr, "report != NULL", __LINE__);
    // A report whose current folder is not set yet takes the tables in its
    // main folder.
    RDB_FOLDER_OBJECT *folder =
        report->get_current_folder() != nullptr ? report->get_current_folder() : report->get_main_folder();
    asm_debug_print(2, " Creating the asm.rpt tables...");

    RDB_TABLE_OBJECT *files = new_table(RDB_ASSEMBLER_FILES_TABLE_NAME, {RDB_ASSEMBLER_FILENAME});
    std::string file;
    std::vector<std::pair<std::string, std::string>> rows;
    for (const std::string &line : lines)
    {
        // A line that does not split is passed over here; the second loop raises the internal
        // error for it.
        if (asm_split_receipt_line(line, file, rows))
            files->add_row(rdb_create_row({file}));
    }
    files->set_creator_module("ASM");
    folder->add_object_to_list(files);

    for (const std::string &line : lines)
    {
        if (!asm_split_receipt_line(line, file, rows))
        {
            asm_debug_print(2, "Oops: %s ", line.c_str());
            MSG_INTERNAL_ERROR::report("Unhandled report data", k_util_module, __FILE__, __LINE__);
        }
        // The same comma test as in the splitter: such a line has no rows, so its file gets no
        // settings table.
        if (line.find(',') == std::string::npos)
            continue;
        // Either kind of slash ends the folder part: "out/a.sof" gives "a.sof".
        const size_t slash = file.find_last_of("\\/");
        const std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
        RDB_TABLE_OBJECT *table =
            new_table(std::string(RDB_ASSEMBLER_FILE_SETTINGS) + name, {RDB_OPTION, RDB_SETTING});
        for (const auto &[option, setting] : rows)
            table->add_row(rdb_create_row({option, setting}));
        table->set_creator_module("ASM");
        folder->add_object_to_list(table);
    }
}

// ------------------------------------------------------------ output files

std::string asm_revision_file_name(const std::string &revision, const std::string &extension)
{
    const std::string name = fio_revision_file_name(revision, extension);
    // An empty name is the caller's sign of refusal, with the error already posted.
    if (name.empty())
        asm_post_message(asm_msg_EASM_ASM_REVISION_NAME_NOT_FILE_NAME(revision), true);
    return name;
}

bool asm_write_output_file(const std::string &path, std::string_view bytes)
{
    FIO_WRITE_FAILURE failure;
    if (fio_write_file_replacing(FIO_PATH(path), bytes, &failure))
        return true;
    asm_post_write_error(path, failure.reason);
    return false;
}

bool asm_land_output_files(FIO_REPLACING_SET &files)
{
    if (files.commit())
        return true;
    asm_post_write_error(files.failed_path(), files.reason());
    return false;
}

void asm_post_write_error(const std::string &path, const std::string &reason)
{
    asm_post_message(asm_msg_EASM_ASM_CANNOT_WRITE_FILE(path, reason), true);
}

void asm_post_read_error(const std::string &path, const std::error_code &error)
{
    asm_post_message(asm_msg_EASM_ASM_CANNOT_READ_FILE(path, error.message()), true);
}

bool ASM_OUTPUT_WRITER::write()
{
    std::vector<STEP> steps;
    // Taking the steps out of the member means a second call does not run them again.
    steps.swap(m_steps);
    // Every file the steps write lands with the others or not at all: each
    // is held under its temporary name until the last step has run.
    FIO_REPLACING_SET files;
    for (const STEP &step : steps)
    {
        // A step may answer true and still have posted an error, so the mark is read before each
        // step.
        if (m_run.any())
        {
            asm_debug_print(2, "ASM posted errors: no file of the run is written");
            return false;
        }
        if (!step())
            return false;
    }
    // Repeats the check for errors from the last step, which no further loop pass would see,
    // before anything is committed.
    return !m_run.any() && asm_land_output_files(files);
}
