# Test executables, one line each.
