# Timing constraints of the whole sample design.
create_clock -name clk -period 4.000 [get_ports clk]
derive_clock_uncertainty
