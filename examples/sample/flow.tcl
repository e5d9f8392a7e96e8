# Flow script of the sample project: loads the platform package and the
# eight libraries, then shows what they registered and what was posted.
if {![info exists env(KORVANE_LIB_DIR)]} {
    puts stderr "flow.tcl: set KORVANE_LIB_DIR to the folder of the built libraries"
    exit 2
}
lappend auto_path $env(KORVANE_LIB_DIR)
package require korvane::platform

foreach lib {partreconf hierdesign toolfacade toolframe fitreport fitterenv assembler blockimport} {
    if {[catch {::korvane::load_library $lib} err]} {
        puts stderr "Cannot load $lib: $err"
        exit 1
    }
    puts "Loaded $lib"
}

puts "Memory pools registered: [join [::korvane::memory_pools] {, }]"
puts "Message ids registered: [::korvane::message_id_count]"

set posted [::korvane::messages]
puts "Messages posted: [llength $posted]"
foreach line $posted {
    puts $line
}
