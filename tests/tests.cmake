# Test executables, one line each.
qn_test(test_scan test_scan.cpp)
