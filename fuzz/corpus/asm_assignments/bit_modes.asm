<?xml version="1.0" encoding="UTF-8"?>
<assembler_assignments>
  <asm_assignments>
    <token_file filename="bits.tok"/>
    <bit_settings action="override">
      <cram><address_1d addr="0:3" value="A" desc="low"/><token_1d name="T1" value="5"/></cram>
      <cff><address_1d addr="12" value="1"/></cff>
      <option_register index="3" value="1"/>
      <archgroups>
        <element_index index="1" block_type="lab"><select arch_type="mux" arg="2"/></element_index>
        <all_elements block_type="clock"><select arch_type="clock_select" arg="1" array_index="1"/></all_elements>
      </archgroups>
      <debug_mode value="true" filename="d.txt" cram_style="2-d"/>
    </bit_settings>
    <bit_settings action="compare">
      <cram><address_2d row="0:1" column="0:1" value="F"/></cram>
      <option_register index="5" value="1"/>
      <jtag_user_code value="0"/>
      <debug_mode value="1" filename="c.txt"/>
    </bit_settings>
    <bit_settings action="read">
      <expanded_option_register><address_1d addr="2:3" value="0"/></expanded_option_register>
      <debug_mode value="true" filename="r.txt"/>
    </bit_settings>
  </asm_assignments>
</assembler_assignments>
