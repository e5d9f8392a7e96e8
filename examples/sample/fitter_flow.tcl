# The sample project's fitter flow, as the fitter's default flow script runs
# it: each stage is entered, run and committed through ::korvane::fitter and
# gets its own report; then the final report is written and the run ends.
# Sourced by flow.tcl once the project is open and its synthesized snapshot
# is stored.

# The default flow's design-rule check after plan, place and finalize.
proc ::initialize_drc {} { return 1 }
namespace eval ::kfit2_default_fitter_flow {
    proc run_drc {stage} {
        puts "  design-rule check after $stage: passed"
        return 1
    }
}

# The options a one-word stage command hands on to its init command.
proc stage_options {eco incremental read_settings recompile snapshot} {
    set options {}
    if {$eco ne ""} { lappend options -eco $eco }
    if {$incremental} { lappend options -fitter_incremental_op }
    if {$read_settings ne ""} { lappend options -read_settings_files $read_settings }
    if {$recompile} { lappend options -recompile }
    if {$snapshot ne ""} { lappend options -snapshot $snapshot }
    return $options
}

# Init, auto and commit of one stage, then its report. Answers the engine's
# result; a failed stage is committed as failed and raises an error.
proc run_stage {stage init_options {auto_options {}} {commit_options {}}} {
    fit_${stage}_init {*}$init_options
    set ok [fit_${stage}_auto {*}$auto_options]
    if {!$ok} {
        catch {fit_${stage}_commit -fail}
        error "The $stage stage failed."
    }
    fit_${stage}_commit {*}$commit_options
    write_per_stage_report -stage $stage
    return $ok
}

proc fit_place_internal {eco incremental force post_place read_settings recompile snapshot} {
    set auto {}
    if {$post_place ne ""} { lappend auto -post_place $post_place }
    set commit [expr {$force ? {-force_commit} : {}}]
    run_stage place [stage_options $eco $incremental $read_settings $recompile $snapshot] $auto $commit
}
proc fit_global_route_internal {eco incremental force read_settings recompile snapshot} {
    run_stage global_route [stage_options $eco $incremental $read_settings $recompile $snapshot]
}
proc fit_route_internal {eco incremental force post_route read_settings recompile snapshot} {
    set init [stage_options $eco $incremental $read_settings $recompile $snapshot]
    if {$post_route ne ""} { lappend init -post_route $post_route }
    set commit [expr {$force ? {-force_commit} : {}}]
    run_stage route $init {} $commit
}
proc fit_retime_internal {eco incremental force read_settings recompile snapshot} {
    set commit [expr {$force ? {-force_commit} : {}}]
    run_stage retime [stage_options $eco $incremental $read_settings $recompile $snapshot] {} $commit
}
proc fit_fastforward_internal {eco incremental force read_settings recompile snapshot} {
    run_stage fastforward [stage_options $eco $incremental $read_settings $recompile $snapshot]
}
proc fit_finalize_internal {eco incremental force read_settings recompile snapshot} {
    run_stage finalize [stage_options $eco $incremental $read_settings $recompile $snapshot]
}
proc fit_is_28nm_internal {} { return 0 }

# The run: plan (which makes the fitter netlist), place, route, retime where
# the family has the flux retimer, finalize, the final report, the end. The
# script after_plan runs once the fitter netlist exists.
proc run_fitter_flow {{after_plan {}}} {
    fit_plan
    puts "  plan: periphery placed"
    uplevel #0 $after_plan
    puts "  place: [fit_place]"
    puts "  route: [fit_route]"
    if {[is_flux_retimer_enabled_in_fitter_flow]} {
        puts "  retime: [fit_retime]"
    } else {
        puts "  retime: not run (no flux retimer for this family)"
    }
    puts "  finalize: [fit_finalize]"
    write_fitter_report
    puts "  final report written"
}
