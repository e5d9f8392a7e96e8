<?xml version="1.0" encoding="UTF-8"?>
<assembler_assignments>
  <include path="c.asm"/>
  <asm_assignments device="SRN110F1517C2">
    <token_file filename="b"/>
    <include path="never_followed.asm"/>
  </asm_assignments>
</assembler_assignments>
