# Flow script of the sample project: loads the platform package and the
# libraries, requires the fitter package, opens the sample project (a copy in a temporary folder, so
# that its database stays out of the sources), builds its design, shows the
# partition tree, loads a stored design, commits one at the next snapshot and
# loads it back, exports its partition "core" as a partition database file,
# and closes the project; imports that file twice into a fresh copy of the
# project and loads the design with it; then runs the fitter flow
# (fitter_flow.tcl) on another copy, its report prepared before the run and
# committed after it through the tool framework's package, and shows its
# placement, routes, the block import (its listed flows in bits mode with
# their trace and JSON netlist), stored snapshots and reports (with the delay-chain,
# I/O bank, device option and operating condition rows of the stage reports),
# runs the assembler on the fitted design; then fits and assembles the SoC revision "sample_soc" in the
# same folder and prints its decoded device option, PR option and HPS hand-off records; and shows
# what was posted.
if {![info exists env(KORVANE_LIB_DIR)]} {
    puts stderr "flow.tcl: set KORVANE_LIB_DIR to the folder of the built libraries"
    exit 2
}
lappend auto_path $env(KORVANE_LIB_DIR)
package require korvane::platform

foreach lib {partreconf hierdesign toolfacade toolframe fitreport assembler blockimport} {
    if {[catch {::korvane::load_library $lib} err]} {
        puts stderr "Cannot load $lib: $err"
        exit 1
    }
    puts "Loaded $lib"
}

# The fitter's commands come as a Tcl package.
puts "Fitter package version [package require ::korvane::fitter]"
puts "Fitter commands: [llength [info commands ::korvane::fitter::*]]"
set here [file dirname [file normalize [info script]]]
# Prints a step's lines under its title and, when the checks name a file in
# the environment variable, keeps them there.
proc show_lines {title lines var} {
    puts $title
    foreach line $lines { puts "  $line" }
    if {[info exists ::env($var)]} {
        set out [open $::env($var) w]
        puts $out [join $lines \n]
        close $out
    }
}
# The sample part's device comes from its device-data file.
set env(KORVANE_DDB_ROOT) [file join $here ddb]
set ksf [open [file join $here sample.ksf]]
regexp -line {^set_global_assignment -name FAMILY (\S+)} [read $ksf] -> family
close $ksf
puts "Tcl fitter flow supported for $family: [fit_supports_tcl_fitter_flow -fam $family]"

# The demo's own command (::korvane::design_tree) comes with this library.
::korvane::load_library kvdemo

puts "Memory pools registered: [join [::korvane::memory_pools] {, }]"
puts "Message ids registered: [::korvane::message_id_count]"

set here [file dirname [file normalize [info script]]]
set tmp [expr {[info exists env(TMPDIR)] ? $env(TMPDIR) : "/tmp"}]
set work [file join $tmp korvane_sample_[pid]]
file mkdir $work
set exchange [file join $tmp korvane_exchange_[pid]]
file mkdir $exchange
foreach f {sample.kpf sample.ksf sample.sdc core.sdc core_helpers.tcl} {
    file copy -force [file join $here $f] $work
}

set status 0
if {[catch {
    puts "Opened project revision [::korvane::project_open $work]"
    puts "Partition tree:"
    foreach line [::korvane::design_tree] {
        puts "  $line"
    }
    puts "SDC read order:"
    foreach line [::korvane::sdc_read_order] {
        puts "  $line"
    }
    puts "Stored design loaded at snapshot final:"
    foreach line [::korvane::stored_design_load final] {
        puts "  $line"
    }
    puts "Stored design loaded at snapshot placed, committed at routed, unloaded and loaded at routed:"
    foreach line [::korvane::stored_design_commit placed] {
        puts "  $line"
    }
    # Block exchange, export side: the stored design's child partition "core"
    # written as a partition database file with its project information.
    set archive [::korvane::block_export core $exchange]
    puts "Exported partition core as [file tail $archive]:"
    foreach member [::korvane::archive_members $archive] {
        puts "  $member"
    }
    ::korvane::project_close
    puts "Closed project"
} err]} {
    puts stderr "Error: $err"
    set status 1
}
file delete -force $work

# Block exchange, import side: the archive imported into a fresh copy of the
# project in place of its block "core" (a partition of the same design),
# the design loaded with it; then imported again over the first import.
set fresh [file join $tmp korvane_fresh_[pid]]
file mkdir $fresh
foreach f {sample.kpf sample.ksf sample.sdc core.sdc core_helpers.tcl} {
    file copy -force [file join $here $f] $fresh
}
# The import stages the archive in the current folder: the fresh copy's.
set before_exchange [pwd]
if {[catch {
    cd $fresh
    ::korvane::project_open $fresh
    foreach round {first second} {
        puts "Imported core.kdb into a fresh project ($round import), loaded at final:"
        foreach line [::korvane::block_import $archive core] {
            puts "  $line"
        }
    }
    puts "Metadata files of core.kdb (not restored by an import):"
    foreach member [::korvane::archive_members $archive] {
        if {[string match "*metadata*" $member]} {
            puts "  $member"
        }
    }
    ::korvane::project_close
} err]} {
    puts stderr "Error: $err"
    set status 1
}
cd $before_exchange
file delete -force $fresh $exchange

# The fitter flow, on a fresh copy: the synthesized snapshot comes from the
# sample's text netlist, and the fitter's frame object stands in for the
# fitter executable. The fitter works in the project folder.
set fitwork [file join $tmp korvane_fit_[pid]]
file mkdir $fitwork
foreach f {sample.kpf sample.ksf sample_soc.ksf korvane.ini sample.sdc core.sdc core_helpers.tcl
           xcvr_attributes.csv} {
    file copy -force [file join $here $f] $fitwork
}
set home [pwd]
if {[catch {
    cd $fitwork
    ::korvane::project_open $fitwork
    # The shell stands for the fitter executable. The flow script prepares
    # the report of its fitter run in the revision's flow report first.
    ::korvane::module_executable korvane_fit
    puts "Tool framework package version [package require ::korvane::kcu]"
    kcu_report_framework -app_name fit_flow -prepare
    ::korvane::fitter_setup [file join $here sample_netlist.txt]
    source [file join $here fitter_flow.tcl]
    puts "== fitter flow"
    run_fitter_flow {
        puts "  fitter design after the load:"
        foreach line [::korvane::design_tree] { puts "    $line" }
    }
    puts "Atom locations:"
    foreach line [::korvane::fitter_placement] { puts "  $line" }
    puts "Route lengths:"
    foreach line [::korvane::fitter_routes] { puts "  $line" }
    puts "Route-element networks (nodes):"
    foreach line [::korvane::fitter_networks] { puts "  $line" }
    # The block import on the design the fitter holds: the sample part is
    # current already, so nothing is created.
    set block_import [::korvane::block_import_summary DRV45F1152I5]
    # A developer's FCL checks of the sample device's connectivity file (one
    # connection disagrees on purpose) and its first block's FCL ports.
    lappend block_import {*}[::korvane::block_import_fcl DRV45F1152I5 \
        [file join $here sample.fcl] lab_x1_y1 lab_x3_y1]
    show_lines "Block import:" $block_import KORVANE_DEMO_BLOCK_IMPORT_FILE
    # ---- Block import, listed flows in bits mode (the import's whole call
    # order on the same design): the DSP blocks from their attributes and
    # the SoC's secure device manager with its firmware bits ("bcm"), then
    # every other type with its assembler bits ("bits"); the blocks are the
    # LABs of the core logic, the DSP block and the I/O block beside them
    # and the SDM (LABs or I/O blocks as a type would bring in the LVDS,
    # transceiver and pad atoms, whose ports the stand-ins do not map). The
    # trace, the nodes per type and flow type, the routing graph around the
    # pad side of io_x0_y1 (on to lab_x4_y1 through the I/O filler), whether
    # its tied-off padout is used, and the atoms of lab_x6_y1 (the top
    # partition's, which the dump reads) and the netlist written as JSON.
    set listed [::korvane::block_import_listed_flows DRV45F1152I5 $fitwork \
        -bcm {dsp_block soc_sdm} \
        -instances {lab_x1_y1 lab_x2_y1 lab_x3_y1 lab_x4_y1 lab_x5_y1 dsp_x7_y1 io_x0_y1
                    soc_sdm_x15_y11} \
        -dump_port io_x0_y1:padin -used_port {io_x0_y1 padout} -atom_block lab_x6_y1]
    # Requests that name what the device or the netlist lacks are refused,
    # each with its reason, and the design is released as after a run.
    foreach request {
        {-bits {no_such_type}}
        {-instances {lab_x99_y99}}
        {-dump_port lab_x1_y1}
        {-dump_port lab_x1_y1:nothing}
        {-dump_port lab_x1_y1:datain(n)[0]}
        {-instances {lab_x1_y1} -used_port {lab_x1_y1 nothing}}
        {-used_port {lab_x6_y1 dataout}}
        {-used_port {lab_x1_y1}}
        {-colour red}
    } {
        if {[catch {::korvane::block_import_listed_flows DRV45F1152I5 $fitwork {*}$request} err]} {
            lappend listed "refused $request: $err"
        } else {
            lappend listed "not refused: $request"
        }
    }
    if {[catch {::korvane::block_import_listed_flows DRV45F1152I5 [file join $fitwork none]} err]} {
        lappend listed "refused a missing folder: [string map [list $fitwork <folder>] $err]"
    }
    show_lines "Block import, listed flows:" $listed KORVANE_DEMO_LISTED_FLOWS_FILE
    if {[info exists env(KORVANE_DEMO_BLOCK_NETLIST_FILE)]} {
        file copy -force [file join $fitwork block_netlist.json] $env(KORVANE_DEMO_BLOCK_NETLIST_FILE)
    }
    # ---- end of the listed flows
    puts "Stored snapshots per partition:"
    foreach line [::korvane::stored_snapshots] { puts "  $line" }
    # The run's own report, written before the fitter releases its databases
    # (and with them the flow report).
    kcu_report_framework -app_name fit_flow -commit -status
    puts "Fitter flow report committed"
    # A developer's routing-element dump of the routed design the fitter
    # still holds: the file's name and its header and first records.
    set dump [::korvane::dump_re_network 10]
    puts "Routing-element dump [lindex $dump 0]:"
    foreach line [lrange $dump 1 end] { puts "  $line" }
    delete_fitter_netlist
    ::korvane::fitter_teardown
    puts "Report files:"
    foreach f [lsort [glob -nocomplain -tails -directory $fitwork *.rpt *.pin]] { puts "  $f" }
    set rpt [open [file join $fitwork sample.fit.rpt]]
    set lines [split [read $rpt] \n]
    close $rpt
    puts "Final report sample.fit.rpt:"
    puts "  [lindex $lines 0]"
    set first [lsearch -exact $lines "Table of Contents"]
    set last [lsearch -exact -start $first $lines ""]
    foreach line [lrange $lines $first [expr {$last - 1}]] { puts "  $line" }
    # The rows of a table of a stage report, header first.
    proc print_table_rows {file title heading} {
        set rpt [open $file]
        set lines [split [read $rpt] \n]
        close $rpt
        puts $heading
        set at [lsearch -glob $lines "*/$title ;"]
        if {$at >= 0} {
            foreach line [lrange $lines [expr {$at + 2}] end] {
                if {$line eq ""} break
                if {[string match "+*" $line]} continue
                puts "  $line"
            }
        }
    }
    # The route stage's report lists the pins' delay chains (the sample's
    # part reports them).
    print_table_rows [file join $fitwork sample.fit.route.rpt] "Delay Chain" \
        "Delay chains in sample.fit.route.rpt:"
    # The clocking: the IOPLL's block with its used counters, the DLL and DQ
    # records of the synthesis journal and the clock delay control in the
    # plan stage's report, the IOPLL's delay chain in the route stage's.
    set plan [file join $fitwork sample.fit.plan.rpt]
    print_table_rows $plan "PLL And Counter Summary" "PLL and counter summary in sample.fit.plan.rpt:"
    print_table_rows $plan "DLL Summary" "DLL summary in sample.fit.plan.rpt:"
    print_table_rows $plan "Dq Summary" "DQ summary in sample.fit.plan.rpt:"
    print_table_rows $plan "Clk Delay Ctrl" "Clock delay controls in sample.fit.plan.rpt:"
    print_table_rows [file join $fitwork sample.fit.route.rpt] "PLL Delay Chain" \
        "PLL delay chain in sample.fit.route.rpt:"
    # The LVDS channels of the plan stage's report, and the trace delays to
    # add to their pins against the package's skew.
    print_table_rows $plan "LVDS RX" "LVDS receivers in sample.fit.plan.rpt:"
    print_table_rows $plan "LVDS RX Dpa" "LVDS DPA receivers in sample.fit.plan.rpt:"
    print_table_rows $plan "LVDS TX" "LVDS transmitters in sample.fit.plan.rpt:"
    print_table_rows $plan "LVDS RX Pkg Skew Compensation" \
        "LVDS receiver package skew in sample.fit.plan.rpt:"
    print_table_rows $plan "LVDS TX Pkg Skew Compensation" \
        "LVDS transmitter package skew in sample.fit.plan.rpt:"
    # The plan stage's report: the I/O banks of the part, the device options
    # and the operating conditions of the fitted chip.
    set plan [file join $fitwork sample.fit.plan.rpt]
    print_table_rows $plan "IO Bank Usage" "I/O bank usage in sample.fit.plan.rpt:"
    print_table_rows $plan "Fitter Device Specific Info" "Device options in sample.fit.plan.rpt:"
    print_table_rows $plan "Operating Settings And Conditions" "Operating conditions in sample.fit.plan.rpt:"
    # The place stage files the resource usage summary (the final report
    # rewrites its register rows in place).
    print_table_rows [file join $fitwork sample.fit.place.rpt] "Fitter Resource Usage Summary" \
        "Resource usage summary in sample.fit.place.rpt:"
    # The place stage's summaries of the partitions (by hierarchy path, their
    # atoms counted) and of the PR partitions beside the top; the route
    # stage's use of the router's wires.
    print_table_rows [file join $fitwork sample.fit.place.rpt] "Fitter Partition Stats" \
        "Partition summary in sample.fit.place.rpt:"
    print_table_rows [file join $fitwork sample.fit.place.rpt] \
        "Partial Reconfiguration and Periphery Reuse Statistics" "PR summary in sample.fit.place.rpt:"
    print_table_rows [file join $fitwork sample.fit.place.rpt] "Fitter Resource Utilization by Entity" \
        "Entity utilization in sample.fit.place.rpt:"
    print_table_rows [file join $fitwork sample.fit.route.rpt] "Routing Usage Summary" \
        "Routing usage in sample.fit.route.rpt:"
    # The place stage's memories: every logical RAM (the initialised RAM
    # split over two blocks, the dual-port RAM and the LUTRAM) and the least
    # used RAM blocks; the final report's initial content of the initialised
    # RAM, one line per word (its first and last words here).
    print_table_rows [file join $fitwork sample.fit.place.rpt] "Fitter Memory Table Name" \
        "Logical memories in sample.fit.place.rpt:"
    print_table_rows [file join $fitwork sample.fit.place.rpt] "Fitter Physical RAM Information" \
        "Physical RAM blocks in sample.fit.place.rpt:"
    set rpt [open [file join $fitwork sample.fit.finalize.rpt]]
    set lines [split [read $rpt] \n]
    close $rpt
    puts "Memory content in sample.fit.finalize.rpt:"
    set at [lsearch -glob $lines "*/init_ram*"]
    if {$at >= 0} {
        set words [lsearch -all -inline -regexp [lrange $lines $at end] {^[0-9A-Fa-f]+: [01]+$}]
        puts "  [lindex $lines $at]"
        foreach line [concat [lrange $words 0 3] [list ...] [lrange $words end-1 end]] { puts "  $line" }
    }
    # The transceivers' blocks and reconfiguration cells in the plan stage's
    # report, the projected soft-error rates in the finalize stage's, and
    # the route stage's PR crosstalk statistics file.
    print_table_rows $plan "Ovx CDR RX" "Transceiver receivers in sample.fit.plan.rpt:"
    print_table_rows $plan "Ovx CDR TX" "Transceiver transmitters in sample.fit.plan.rpt:"
    print_table_rows $plan "Vr3 Xcvr" "VR3 transceivers in sample.fit.plan.rpt:"
    print_table_rows $plan "Ovx XCB Cmu PLL" "Transceiver PLLs in sample.fit.plan.rpt:"
    print_table_rows $plan "HSSI Reconfig" "Transceiver reconfiguration in sample.fit.plan.rpt:"
    set finalize [file join $fitwork sample.fit.finalize.rpt]
    print_table_rows $finalize "SEU FIT Parameters" "SEU FIT parameters in sample.fit.finalize.rpt:"
    print_table_rows $finalize "Projected SEU FIT by Component Usage" \
        "Projected SEU FIT in sample.fit.finalize.rpt:"
    foreach stats [lsort [glob -nocomplain -tails -directory $fitwork pr_xtalk_stats_*.txt]] {
        puts "PR crosstalk statistics $stats:"
        set in [open [file join $fitwork $stats]]
        foreach line [split [string trimright [read $in] \n] \n] { puts "  $line" }
        close $in
    }
    # The plan stage writes the pin-out file beside the stage reports: its
    # chip line and the line of the pin d_in is placed on.
    set pin [open [file join $fitwork sample.pin]]
    set lines [split [read $pin] \n]
    close $pin
    puts "Pin-out file sample.pin:"
    puts "  [lindex $lines [lsearch -glob $lines {CHIP  *}]]"
    puts "  [lindex $lines [lsearch -regexp $lines {^\S+ +: PIN_3 }]]"
    # The assembler runs on the fitted design, as the assembler tool would.
    puts "== assembler"
    set asm [::korvane::assemble]
    foreach {key title} {debug "ASM debug lines" registry "Model registry" findings "Checker findings"
                         tags "Version tags"} {
        puts "  $title:"
        foreach line [dict get $asm $key] { puts "    $line" }
    }
    puts "  Assembler result: [dict get $asm result]"
    ::korvane::project_close

    # The SoC revision of the same project, fitted after "sample" and
    # assembled: its Pellish part stores the device option record.
    puts "Opened project revision [::korvane::project_open $fitwork -revision sample_soc]"
    kcu_report_framework -app_name fit_flow -prepare
    ::korvane::fitter_setup [file join $here sample_netlist.txt]
    puts "== fitter flow of sample_soc"
    run_fitter_flow
    kcu_report_framework -app_name fit_flow -commit -status
    # ---- Block import, routing mode on the SoC revision's design (family
    # Pellish, which the routing FCL pass serves): the device's borrowed bit
    # nets are written into a copy of the device data (whose tie-off rule
    # folder the block importer reads), then the listed flows run in routing
    # mode on the routed design, with the single blocks given, and the
    # routing clean-up; the trace with the routing recipe and the net counts.
    set ddb_copy [file join $fitwork ddb]
    file delete -force $ddb_copy
    file copy [file join $here ddb] $ddb_copy
    set env(KORVANE_DDB_ROOT) $ddb_copy
    set routing [::korvane::block_import_routing PLH040F1152C1 \
        -instances {lab_x1_y1 lab_x2_y1} \
        -borrowed {{lab_x2_y1 datain[1] lab_x1_y1 dataout} {lab_x1_y1 datain[2] io_x0_y1 padin}}]
    # Requests naming what the device lacks are refused.
    foreach request {
        {-instances {lab_x99_y99}}
        {-borrowed {{lab_x2_y1 datain[1] lab_x99_y99 dataout}}}
        {-borrowed {{lab_x2_y1 datain[1]}}}
        {-colour red}
    } {
        if {[catch {::korvane::block_import_routing PLH040F1152C1 {*}$request} err]} {
            lappend routing "refused $request: $err"
        } else {
            lappend routing "not refused: $request"
        }
    }
    set env(KORVANE_DDB_ROOT) [file join $here ddb]
    file delete -force $ddb_copy
    show_lines "Block import, routing mode:" $routing KORVANE_DEMO_ROUTING_FLOW_FILE
    # ---- end of the routing mode
    delete_fitter_netlist
    ::korvane::fitter_teardown
    puts "== assembler of sample_soc"
    set asm [::korvane::assemble -debug_files]
    puts "  SOF index: [dict get $asm result]"
    puts "  Debug files of partition [dict get $asm debug_partition] embedded; packets of the SOF's tag data:"
    foreach line [dict get $asm packets] { puts "    $line" }
    puts "  Receipts (Assembler Files):"
    foreach line [dict get $asm receipts] { puts "    [file tail $line]" }
    puts "  Output folder: [file tail [dict get $asm output_folder]]"
    puts "  Report file: [dict get $asm report_file]"
    puts "  Device option record (OPTIONS):"
    foreach line [split [string trimright [dict get $asm options] \n] \n] { puts "    $line" }
    # The reconfigurable partition's record, with its PR programming-file id.
    puts "  PR option record (PR_OPTIONS):"
    foreach line [split [string trimright [dict get $asm pr_options] \n] \n] { puts "    $line" }
    puts "  HPS hand-off record (HANDOFF):"
    foreach line [split [string trimright [dict get $asm handoff] \n] \n] { puts "    $line" }
    ::korvane::project_close
} err]} {
    puts stderr "Error: $err"
    set status 1
}
cd $home
file delete -force $fitwork

set posted [::korvane::messages]
puts "Messages posted: [llength $posted]"
foreach line $posted {
    puts $line
}
exit $status
