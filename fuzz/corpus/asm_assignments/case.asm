<?xml version="1.0" encoding="UTF-8"?>
<assembler_assignments>
  <include path="Sub/Opts.asm"/>
</assembler_assignments>
