# Benchmark executables, one line each.
qn_bench(bench_scan bench_scan.cpp)
qn_bench(bench_cp932 bench_cp932.cpp)
qn_bench(bench_pzconv bench_pzconv.cpp)
qn_bench(bench_status bench_status.cpp)
qn_bench(bench_open bench_open.cpp)
qn_bench(bench_filter bench_filter.cpp)
qn_bench(bench_watch bench_watch.cpp)
qn_bench(bench_rename bench_rename.cpp)
