<?xml version="1.0" encoding="UTF-8"?>
<assembler_assignments>
  <include path="a.asm"/>
  <include path="b.asm"/>
  <asm_assignments cmp="proj">
    <token_file filename="top"/>
  </asm_assignments>
  <asm_assignments cmp="other">
    <token_file filename="dropped"/>
  </asm_assignments>
  <asm_assignments keyword="kw">
    <token_file filename="top2"/>
  </asm_assignments>
</assembler_assignments>
