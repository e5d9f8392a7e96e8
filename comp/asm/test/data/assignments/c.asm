<?xml version="1.0" encoding="UTF-8"?>
<assembler_assignments>
  <include path="a.asm"/>
  <asm_assignments cmp="proj" keyword="kw">
    <token_file filename="c"/>
  </asm_assignments>
</assembler_assignments>
