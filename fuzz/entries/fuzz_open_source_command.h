#pragma once
// The "Open Source File" command of the synthesis report's source-files
// table: the bytes (NUL bytes left out, as no file name holds one) are a file
// name in the absolute-name column; the command the table makes for that row,
// run in a Tcl interpreter, calls the editor exactly once with the three
// words "Text Editor", "-path" and the name itself, and runs nothing else.
#include <memory>
#include <string>

#include <tcl.h>

#include "fuzz_support.h"
#include "kcu_kis_utility_sys.h"
#include "reportstore/rdb_table.h"
#include "reportstore/rdb_tcl_table.h"

inline int kvfuzz_open_source_command(const uint8_t *data, size_t size)
{
    std::string name;
    for (size_t i = 0; i < size; ++i)
        if (data[i] != 0)
            name += static_cast<char>(data[i]);
    std::unique_ptr<RDB_TCL_TABLE_OBJECT> table(kcu_kis_create_files_read_table(nullptr, "Files"));
    FUZZ_CHECK(table->get_cmd_templates().size() == 1);
    table->add_row(rdb_create_row({"user", "type", name, "", ""}));
    const std::string command = table->get_command_for_row(table->get_cmd_templates()[0], 1);

    Tcl_Interp *interp = Tcl_CreateInterp();
    FUZZ_CHECK(Tcl_Eval(interp, "set calls 0\n"
                                "proc kui_open_editor {args} {incr ::calls; ::_set ::got $args}\n"
                                "foreach c {exit exec open source file puts set} {rename $c ::_$c}\n"
                                "proc unknown {args} {incr ::calls 100}\n") == TCL_OK);
    Tcl_SetVar(interp, "want", name.c_str(), 0);
    const int result = Tcl_Eval(interp, command.c_str());
    FUZZ_CHECK(result == TCL_OK);
    FUZZ_CHECK(Tcl_Eval(interp, "::_set ok [expr {$::calls == 1 && [llength $::got] == 3 && "
                                "[lindex $::got 0] eq {Text Editor} && [lindex $::got 1] eq {-path} && "
                                "[lindex $::got 2] eq $::want}]") == TCL_OK);
    FUZZ_CHECK(std::string(Tcl_GetStringResult(interp)) == "1");
    Tcl_DeleteInterp(interp);
    return 0;
}
