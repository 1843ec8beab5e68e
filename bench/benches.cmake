# Benchmark executables, one line each.
