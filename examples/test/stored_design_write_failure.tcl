# A stored design the database cannot take: the demo's command fails with an
# error naming the state folder the store could not make and the system's
# reason (a plain file stands where the blocks' vendor folder should be).
lappend auto_path $env(KORVANE_LIB_DIR)
package require korvane::platform
foreach lib {partreconf hierdesign toolfacade toolframe fitreport assembler blockimport} { ::korvane::load_library $lib }
package require ::korvane::fitter
::korvane::load_library kvdemo

set sample [file join [file dirname [file dirname [file normalize [info script]]]] sample]
set tmp [expr {[info exists env(TMPDIR)] ? $env(TMPDIR) : "/tmp"}]
set work [file join $tmp korvane_store_failure_[pid]]
file mkdir $work
foreach f {sample.kpf sample.ksf sample.sdc core.sdc core_helpers.tcl} { file copy -force [file join $sample $f] $work }
::korvane::project_open $work
file delete -force [file join $work kdb user]
close [open [file join $work kdb user] w]
set failed [catch {::korvane::stored_design_load final} err]
set expected "ERROR: The stored design could not be written: [file join $work kdb user sample sample 1.0 final 1]:\
 Not a directory"
::korvane::project_close
file delete -force $work
if {!$failed || $err ne $expected} {
    puts "unexpected answer ($failed): $err"
    exit 1
}
puts "stored design refused: $err"
exit 0
