<?xml version="1.0" encoding="UTF-8"?>
<assembler_assignments>
  <asm_assignments cmp="proj">
    <address_package name="P" bit_type="cram">
      <address_1d addr="1:2" value="3" desc="pair"/>
    </address_package>
    <bit_settings action="override">
      <cram>
        <address_2d row="1:2" column="0:1" value="9"/>
        <base_address_1d addr="10"><address_reference name="P"/></base_address_1d>
      </cram>
      <option_register index="3" value="1"/>
      <jtag_user_code value="FFFF0000"/>
      <debug_mode value="true" filename="[project]_bits.txt" cram_style="2-d"/>
    </bit_settings>
  </asm_assignments>
</assembler_assignments>
