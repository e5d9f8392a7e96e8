#pragma once
// Writes report objects as a plain-text report file.
//
// Layout (every line ends with "\n"; nothing depends on time or addresses, so
// the same objects always give the same bytes):
//
//   <title>
//   <"=" repeated to the title's length>
//   <blank line>
//   Table of Contents                      only when asked for and there are
//     1. <path of entry 1>                 entries; one line per entry, in
//     2. <path of entry 2>                 the order they were added,
//   <blank line>                           then a blank line
//
// Then the objects: the table-of-contents entries in their order, then the
// generator's own object (unless set to write the entries only); each object
// is written once (an entry that lies inside an object already written, or an
// object already written as an entry, is skipped). A folder is written as
//
//   == <path> ==
//   <blank line>
//   <its objects, depth first in list order>
//
// and a table (path: the names of its enclosing folders and its own, joined
// by "/") as
//
//   +<"-" * (path length + 2)>+
//   ; <path> ;
//   <header text>                              only when the table has one
//   +<"-" * (w1 + 2)>+<"-" * (w2 + 2)>+...     w: widest text of the column
//   ; <header 1, padded to w1> ; <header 2> ;  (missing cells are blank)
//   +--...--+--...--+                          rule under the header
//   ; <cell>             ; <cell>           ;  one line per further row
//   +--...--+--...--+                          closing rule (when rows follow
//                                              the header)
//   <footer text>                              only when the table is set to
//                                              print its footer and has one
//   <blank line>
//
// Hidden columns are left out (their cells stay in the table). A table
// without rows, or whose columns are all hidden, shows its title box alone.
// Lengths and widths count UTF-8 characters (bytes that do not continue a
// sequence), so texts of several-byte characters line up. Texts are written
// whole, as they are; a cell holding a line end breaks the box, which no
// caller relies on.
//
// The text is made as it is written into one stream buffer (the replacing
// writer's for a file, which hands it on in buffer-sized pieces): each table
// is measured, then its rows go out one by one, so a report never lies whole
// in memory.
#include <streambuf>
#include <string>
#include <vector>

#include "reportstore/rdb_table.h"

struct FIO_WRITE_FAILURE;

class RDB_REPORT_GEN
{
public:
    // The object is not owned; it must outlive the generator's writes.
    RDB_REPORT_GEN(const RDB_OBJECT *object, std::string title) : m_object(object), m_title(std::move(title)) {}

    // A table-of-contents entry; a null object is ignored.
    void add_toc_entry(const RDB_OBJECT *object);
    // Writes the report file at path (through a temporary file renamed into
    // place, so a failed write leaves an earlier file as it was). With
    // with_toc the table of contents is written. False when the file could
    // not be written (*failure, when given, says why); a cell whose text
    // throws leaves the earlier file too.
    bool write_report_files(const std::string &path, bool with_toc, FIO_WRITE_FAILURE *failure = nullptr) const;
    // With toc_only the file holds the table-of-contents entries alone, not
    // the rest of the generator's own object.
    void set_toc_only(bool on) { m_toc_only = on; }
    // The text that write_report_files writes, whole (for stored models).
    std::string render(bool with_toc) const;

private:
    // Puts the report's text into stream; false once the stream refused a
    // byte (nothing more is made then).
    bool write(bool with_toc, std::streambuf &stream) const;

    const RDB_OBJECT *m_object;
    std::string m_title;
    std::vector<const RDB_OBJECT *> m_toc;
    bool m_toc_only = false;
};
