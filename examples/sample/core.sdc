# Constraints of the core entity, wherever it is instantiated.
source core_helpers.tcl
set_false_path -from [get_registers *sync_in*]
