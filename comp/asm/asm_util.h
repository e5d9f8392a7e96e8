#pragma once
// The assembler's report tables: the programming files a compile wrote and
// the settings recorded for each. And the one way the assembler names and
// writes its output files.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "korvane_export.h"

class CDB_CHIP_DB_ENTRY;
class CMP_FACADE;
class FIO_REPLACING_SET;
class MSG_ERROR_MARK;

// What the driver keeps of the compile for its report (the chip entry it
// was made on).
class ASM_API ASM_RPT_DATA_CACHE
{
public:
    explicit ASM_RPT_DATA_CACHE(CDB_CHIP_DB_ENTRY *chip) : m_chip(chip) {}
    CDB_CHIP_DB_ENTRY *get_chip() const { return m_chip; }

private:
    CDB_CHIP_DB_ENTRY *m_chip;
};

// Splits a receipt line: file gets the text two characters after its first
// ";", rows one (name, value) pair per "," item of the text before it (name
// and value of "name = value" items, (item, " ") for the others; a line
// without "," has no rows). False for a line without ";". A cell cut short
// by the line's end is empty.
ASM_API bool asm_split_receipt_line(const std::string &line, std::string &file,
                                    std::vector<std::pair<std::string, std::string>> &rows);

// Adds to the current folder of the facade's report the file-list table
// (one row per receipt line: the path after "; ") and, for each line with
// settings, a settings table named after the file (the path's text after
// its last "\" or "/"), one row per "," item: name and value of "name = value"
// items, (item, " ") for the others. A line without ";" is an internal
// error.
ASM_API void asm_create_report_tables(CMP_FACADE *cmp, std::vector<std::string> lines, ASM_RPT_DATA_CACHE *cache,
                                      CDB_CHIP_DB_ENTRY *chip);

// ---------------------------------------------------------- output files
// Every file the assembler writes goes through these: a file is written
// whole or not at all (FIO_REPLACING_FILE), and a failure is posted naming
// the file, so that the step can fail.

// The name of a file of a revision's output: the extension appended to the
// whole name, so "rev.v2" and "sof" give "rev.v2.sof" and never replace
// revision "rev"'s file. Empty, after posting
// EASM_ASM_REVISION_NAME_NOT_FILE_NAME, when the name cannot name a file
// inside its folder.
ASM_API std::string asm_revision_file_name(const std::string &revision, const std::string &extension);
// Writes the bytes at path; false, after posting EASM_ASM_CANNOT_WRITE_FILE
// with the reason, when the file could not be written whole (its old content
// then stays as it was).
ASM_API bool asm_write_output_file(const std::string &path, std::string_view bytes);
// Lands the files the set holds (FIO_REPLACING_SET::commit); false, after
// posting EASM_ASM_CANNOT_WRITE_FILE naming the file and why, when a name
// was refused at the landing or a rename failed.
ASM_API bool asm_land_output_files(FIO_REPLACING_SET &files);
// Post EASM_ASM_CANNOT_WRITE_FILE naming the file with the writer's reason,
// and EASM_ASM_CANNOT_READ_FILE naming the file with the error code's text.
ASM_API void asm_post_write_error(const std::string &path, const std::string &reason);
ASM_API void asm_post_read_error(const std::string &path, const std::error_code &error);

// ---------------------------------------------------------- the run's files
// The one place that writes a compile's files, in their order, once every
// check that can refuse the run has run. The files land as a set
// (FIO_REPLACING_SET): each step writes its files whole under their
// temporary names, and they are renamed into place only once the last step
// has run and no error was posted in the run; every name is checked again
// just before the first rename. Before each step the writer asks the run's
// error mark (noticeboard's "an error posted fails the step"): once an error
// has been posted, by a check or by a file that could not be written, no
// step runs and no file of the run lands, so that a refused run, or one
// whose write failed half-way, leaves the files of the run before as they
// were. A step reads back what an earlier step wrote (FIO_INPUT_FILE reads
// it as the set will land it).
class ASM_API ASM_OUTPUT_WRITER
{
public:
    // Writes one file or one group of files; false when one could not be
    // written (its error posted).
    using STEP = std::function<bool()>;

    // run was taken when the run began; it outlives the writer.
    explicit ASM_OUTPUT_WRITER(const MSG_ERROR_MARK &run) : m_run(run) {}
    ASM_OUTPUT_WRITER(const ASM_OUTPUT_WRITER &) = delete;
    ASM_OUTPUT_WRITER &operator=(const ASM_OUTPUT_WRITER &) = delete;

    // Steps run in the order they were added.
    void add(STEP step) { m_steps.push_back(std::move(step)); }
    // Runs the steps, each only while no error has been posted in the run,
    // and forgets them; then lands their files. True when every step ran,
    // answered true, no error was posted and every file is in place; a
    // check or rename that fails at the landing is posted
    // (EASM_ASM_CANNOT_WRITE_FILE naming the file).
    bool write();

private:
    const MSG_ERROR_MARK &m_run;
    std::vector<STEP> m_steps;
};
