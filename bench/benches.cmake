# Benchmark executables, one line each.
qn_bench(bench_scan bench_scan.cpp)
