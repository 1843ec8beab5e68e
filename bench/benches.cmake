# Benchmark executables, one line each.
qn_bench(bench_scan bench_scan.cpp)
qn_bench(bench_cp932 bench_cp932.cpp)
qn_bench(bench_pzconv bench_pzconv.cpp)
qn_bench(bench_status bench_status.cpp)
qn_bench(bench_open bench_open.cpp)
qn_bench(bench_filter bench_filter.cpp)
qn_bench(bench_watch bench_watch.cpp)
qn_bench(bench_typing bench_typing.cpp)
qn_bench(bench_wrap bench_wrap.cpp)
# Start-up runs the program and a bare Qt program of the same shape as processes.
qn_bench(bare_app bare_app.cpp)
qn_bench(bench_startup bench_startup.cpp)
target_compile_definitions(bench_startup PRIVATE QN_PROGRAM="$<TARGET_FILE:Quellnote2>"
                                                 QN_BARE_APP="$<TARGET_FILE:bare_app>")
add_dependencies(bench_startup Quellnote2 bare_app)
qn_bench(bench_rename bench_rename.cpp)
qn_bench(bench_next bench_next.cpp)
qn_bench(bench_bigopen bench_bigopen.cpp)
qn_bench(bench_endtyping bench_endtyping.cpp)
# Memory with a 10 MB memo open: the program and other editors as processes on a display.
qn_bench(bench_memory bench_memory.cpp)
target_compile_definitions(bench_memory PRIVATE QN_PROGRAM="$<TARGET_FILE:Quellnote2>")
add_dependencies(bench_memory Quellnote2)
