# Test executables, one line each.
qn_test(test_scan test_scan.cpp)
qn_test(test_memofile test_memofile.cpp)
qn_test(test_guard test_guard.cpp)
qn_test(test_ini test_ini.cpp)
qn_test(test_settings test_settings.cpp)
qn_test(test_cp932 test_cp932.cpp)
qn_test(test_pzconv test_pzconv.cpp)
qn_test(test_addrbook test_addrbook.cpp)
