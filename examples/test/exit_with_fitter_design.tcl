# `exit` while the fitter holds a loaded design: the fitter shuts down at the
# shell's exit and the process ends with the script's exit code.
lappend auto_path $env(KORVANE_LIB_DIR)
package require korvane::platform
foreach lib {partreconf hierdesign toolfacade toolframe fitreport} { ::korvane::load_library $lib }
package require ::korvane::fitter
::korvane::load_library kvdemo

set sample [file join [file dirname [file dirname [file normalize [info script]]]] sample]
set tmp [expr {[info exists env(TMPDIR)] ? $env(TMPDIR) : "/tmp"}]
set work [file join $tmp korvane_exit_[pid]]
file mkdir $work
foreach f {sample.kpf sample.ksf sample.sdc core.sdc core_helpers.tcl} { file copy -force [file join $sample $f] $work }
cd $work
::korvane::project_open $work
::korvane::module_executable korvane_fit
::korvane::fitter_setup [file join $sample sample_netlist.txt]
source [file join $sample fitter_flow.tcl]
fit_plan
fit_place_init
puts "exiting with the design loaded"
cd $tmp
file delete -force $work
exit 0
