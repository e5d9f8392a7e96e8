<?xml version="1.0" encoding="UTF-8"?>
<assembler_assignments>
  <asm_assignments>
    <netlist_spec source_netlist="early_timing_estimate" prewired_periphery="off">
      <bcm_transform_set list_type="inclusive">
        <block_name>lab</block_name>
        <block_name>io</block_name>
      </bcm_transform_set>
    </netlist_spec>
  </asm_assignments>
</assembler_assignments>
