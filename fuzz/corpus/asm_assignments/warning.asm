<!DOCTYPE assembler_assignments [
<!ATTLIST asm_assignments cmp CDATA #IMPLIED>
]>
<assembler_assignments><asm_assignments/></assembler_assignments>
