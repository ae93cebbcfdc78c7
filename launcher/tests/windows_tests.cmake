# The suites built for Windows and run under Wine (scripts/windows-test.sh): the portable unit
# tests, and the Windows platform suite. The launcher's integration suite runs on the build
# machine against tormo.exe under Wine instead (it starts processes the POSIX way).

add_executable(portable_tests
  log_test.cpp
  options_test.cpp
  ui_logic_test.cpp
  frontend_test.cpp
  proxy_rules_test.cpp
  http_date_test.cpp
  browser_args_test.cpp
  runtime_installer_test.cpp
  window_bits_test.cpp
  support/local_http_server.cpp
)
target_include_directories(portable_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(portable_tests PRIVATE
  TORMO_HARDENING_JS="${PROJECT_SOURCE_DIR}/launcher/resources/hardening.js")
target_link_libraries(portable_tests PRIVATE tormo_window GTest::gtest_main ws2_32)
set_target_properties(portable_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

add_test(NAME portable_tests COMMAND portable_tests)
