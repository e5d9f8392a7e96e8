#!/bin/sh
# Runs a test's command and adds its exit status as the last line of the
# output: "exit status: N". A CTest entry that checks the output with a
# PASS_REGULAR_EXPRESSION ignores the command's status; one whose expression
# ends with the line for status 0 also fails when the command crashes, or
# when a sanitizer's report after the last expected line ends the process
# with another status.
#   check_exit_status.sh command [arguments...]
"$@"
status=$?
echo "exit status: $status"
exit "$status"
