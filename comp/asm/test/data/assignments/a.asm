<?xml version="1.0" encoding="UTF-8"?>
<assembler_assignments>
  <include path="c.asm"/>
  <asm_assignments>
    <token_file filename="a"/>
  </asm_assignments>
</assembler_assignments>
