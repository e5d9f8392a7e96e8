# One definition per class: a class, struct or union defined at namespace
# scope in two places that end up in one program is a second definition (the
# linker keeps one, and code compiled against the other reads the wrong
# members). Classes in unnamed namespaces and inside functions or classes are
# each file's own and are left alone.
#
#   tclsh check_class_definitions.tcl <source root>
#
# The programs: the libraries, stand-ins, test support and demo, which one
# process loads together; each test folder (the stand-ins' tests are one
# binary) with them and the fuzz entries; each benchmark with them.

# The text with comments, preprocessor lines and the insides of string and
# character literals blanked; newlines are kept so that offsets give lines.
proc strip_source {text} {
    set out {}
    set n [string length $text]
    set i 0
    while {$i < $n} {
        if {![regexp -start $i -indices {R"([^(\s"\\]*)\(|"|'|//|/\*|(?:^|\n)[ \t]*#} $text hit delim]} {
            append out [string range $text $i end]
            break
        }
        lassign $hit s e
        append out [string range $text $i [expr {$s - 1}]]
        set tok [string range $text $s $e]
        switch -glob -- $tok {
            R* {
                set close ")[string range $text {*}$delim]\""
                set end [string first $close $text [expr {$e + 1}]]
                set end [expr {$end < 0 ? $n - 1 : $end + [string length $close] - 1}]
                set quote 1
            }
            {"} - {'} {
                set re [expr {$tok eq "\"" ? {(?:[^"\\\n]|\\.)*"} : {(?:[^'\\\n]|\\.)*'}}]
                if {[regexp -start [expr {$e + 1}] -indices $re $text body] && [lindex $body 0] == $e + 1} {
                    set end [lindex $body 1]
                } else {
                    set end $e
                }
                set quote 1
            }
            // {
                set end [string first "\n" $text $s]
                set end [expr {$end < 0 ? $n - 1 : $end - 1}]
                set quote 0
            }
            /* {
                set end [string first "*/" $text [expr {$e + 1}]]
                set end [expr {$end < 0 ? $n - 1 : $end + 1}]
                set quote 0
            }
            default {
                # A directive, with its continuation lines; the newline
                # before it stays.
                if {[string index $tok 0] eq "\n"} {
                    append out "\n"
                    incr s
                }
                set end $s
                while {1} {
                    set nl [string first "\n" $text $end]
                    if {$nl < 0} {
                        set end [expr {$n - 1}]
                        break
                    }
                    if {[string index $text [expr {$nl - 1}]] ne "\\"} {
                        set end [expr {$nl - 1}]
                        break
                    }
                    set end [expr {$nl + 1}]
                }
                set quote 0
            }
        }
        set blank [regsub -all {[^\n]} [string range $text $s $end] " "]
        if {$quote && [string length $blank] >= 2} {
            # Keep the quotes, so that a linkage block stays recognisable.
            set blank "\"[string range $blank 1 end-1]\""
        }
        append out $blank
        set i [expr {$end + 1}]
    }
    return $out
}

# Appends "<qualified name> <file>:<line>" for each class defined at
# namespace scope in the file.
proc class_definitions {path} {
    set f [open $path]
    set text [strip_source [read $f]]
    close $f
    # What each opening brace opens: a namespace (named or not), a linkage
    # block, or a class head; any other brace opens a scope of its own.
    array set opens {}
    foreach {m name} [regexp -all -inline -indices {\mnamespace\s+([A-Za-z_][\w:]*)\s*\{} $text] {
        set opens([lindex $m 1]) [list ns [string range $text {*}$name]]
    }
    foreach m [regexp -all -inline -indices {\mnamespace\s*\{} $text] {
        set opens([lindex $m 1]) [list anon]
    }
    foreach m [regexp -all -inline -indices {\mextern\s*"[^"]*"\s*\{} $text] {
        set opens([lindex $m 1]) [list linkage]
    }
    set head {\m(?:class|struct|union)\s+(?:alignas\s*\([^)]*\)\s*)?([A-Za-z_]\w*(?:\s*::\s*[A-Za-z_]\w*)*(?:\s*<[^;{}]*>)?)\s*(?:final\s*)?(?::(?!:)[^;{}]*)?\{}
    foreach {m name} [regexp -all -inline -indices $head $text] {
        set s [lindex $m 0]
        # `enum class` opens an enumeration.
        if {[regexp {\menum\s*$} [string range $text [expr {$s - 16}] [expr {$s - 1}]]]} {
            continue
        }
        set opens([lindex $m 1]) [list class [regsub -all {\s+} [string range $text {*}$name] ""] $s]
    }
    set found {}
    set stack {}
    foreach b [regexp -all -inline -indices {[{}]} $text] {
        set at [lindex $b 0]
        if {[string index $text $at] eq "\}"} {
            set stack [lrange $stack 0 end-1]
            continue
        }
        set kind [expr {[info exists opens($at)] ? $opens($at) : {other}}]
        set at_ns_scope 1
        set scope {}
        foreach k $stack {
            switch -- [lindex $k 0] {
                ns { lappend scope [lindex $k 1] }
                linkage {}
                default { set at_ns_scope 0 }
            }
        }
        if {[lindex $kind 0] eq "class" && $at_ns_scope} {
            set line [expr {[regexp -all "\n" [string range $text 0 [lindex $kind 2]]] + 1}]
            lappend found [join [concat $scope [list [lindex $kind 1]]] ::] "$path:$line"
        }
        lappend stack $kind
    }
    return $found
}

proc sources {dir} {
    set out {}
    foreach entry [lsort [glob -nocomplain -directory $dir *]] {
        if {[file isdirectory $entry]} {
            lappend out {*}[sources $entry]
        } elseif {[regexp {\.(h|cpp)$} $entry]} {
            lappend out $entry
        }
    }
    return $out
}

set root [file normalize [lindex $argv 0]]
set core {}
set tests {}
set platform_tests {}
set benches {}
foreach top {h comp platform testsupport examples} {
    foreach path [sources [file join $root $top]] {
        set rel [string range $path [string length $root]+1 end]
        if {[regexp {^platform/[^/]+/test/} $rel]} {
            lappend platform_tests $rel
        } elseif {[regexp {^(.*/test)/} $rel -> folder]} {
            dict lappend tests $folder $rel
        } else {
            lappend core $rel
        }
    }
}
set entries {}
foreach path [sources [file join $root fuzz entries]] {
    lappend entries [string range $path [string length $root]+1 end]
}
dict set tests platform/test $platform_tests
foreach path [sources [file join $root bench]] {
    set rel [string range $path [string length $root]+1 end]
    if {[string match *.cpp $rel]} {
        lappend benches $rel
    }
}

cd $root
array set defs {}
foreach rel [concat $core $entries [concat {*}[dict values $tests]] $benches] {
    set defs($rel) [class_definitions $rel]
}

# Reports every class with more than one site among the files; each
# duplicate is reported once even when several programs hold it.
array set reported {}
set failures 0
proc check_program {files} {
    global defs reported failures
    array set sites {}
    foreach rel $files {
        foreach {name site} $defs($rel) {
            lappend sites($name) $site
        }
    }
    foreach name [lsort [array names sites]] {
        if {[llength $sites($name)] > 1 && ![info exists reported($name,$sites($name))]} {
            set reported($name,$sites($name)) 1
            puts "class $name is defined [llength $sites($name)] times: [join $sites($name) {, }]"
            incr failures
        }
    }
}

check_program $core
dict for {folder files} $tests {
    check_program [concat $core $entries $files]
}
foreach bench $benches {
    check_program [concat $core $bench]
}
set programs [expr {1 + [dict size $tests] + [llength $benches]}]
if {$failures} {
    puts "$failures classes defined more than once"
    exit 1
}
puts "one definition per class in $programs programs"
