# Helpers that the core entity's constraints source.
proc core_period {} { return 4.000 }
