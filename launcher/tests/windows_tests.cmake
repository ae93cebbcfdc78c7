# The suites built for Windows and run under Wine (scripts/windows-test.sh): the portable unit
# tests, and the Windows platform suite. The launcher's integration suite runs on the build
# machine against tormo.exe under Wine instead (it starts processes the POSIX way).

add_executable(portable_tests
  log_test.cpp
  log_file_test.cpp
  options_test.cpp
  startup_line_test.cpp
  ui_logic_test.cpp
  frontend_test.cpp
  proxy_rules_test.cpp
  repeated_lines_test.cpp
  http_date_test.cpp
  browser_args_test.cpp
  runtime_installer_test.cpp
  window_bits_test.cpp
  support/local_http_server.cpp
)
target_include_directories(portable_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(portable_tests PRIVATE tormo_window tormo_startup tormo_ui tormo_no_web GTest::gtest_main
                      ws2_32)
set_target_properties(portable_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# Small programs the platform suite runs as children: see the file.
add_executable(test_child tools/test_child.cpp)
target_link_libraries(test_child PRIVATE tormo_core)
set_target_properties(test_child PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

add_executable(windows_platform_tests
  windows/registry_test.cpp
  windows/process_windows_test.cpp
  windows/installer_windows_test.cpp
  windows/tls_trust_test.cpp
  windows/web_view_folder_test.cpp
  windows/remembered_port_windows_test.cpp
  windows/webview2_vtable_test.cpp
  windows/executable_resources_test.cpp
  support/local_http_server.cpp
)
target_include_directories(windows_platform_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(windows_platform_tests PRIVATE tormo_window tormo_startup tormo_ui tormo_no_web
                      GTest::gtest_main ws2_32 advapi32 shell32 ole32 crypt32 version)
add_dependencies(windows_platform_tests test_child tormo)
set_target_properties(windows_platform_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

add_test(NAME portable_tests COMMAND portable_tests)
add_test(NAME windows_platform_tests COMMAND windows_platform_tests)

# The stand-in WebView2 runtime (see the file), as the installed runtime's library and as the
# loader; the Wine window test (e2e/window/wine_window.test.ts) drives tormo.exe with it.
foreach(role runtime loader)
  add_library(standin_${role} SHARED standin/standin_webview2.cpp standin/standin_support.cpp)
  target_include_directories(standin_${role} PRIVATE ${PROJECT_SOURCE_DIR}/launcher)
  target_link_libraries(standin_${role} PRIVATE ole32 user32 gdi32)
  target_link_options(standin_${role} PRIVATE -static)
  set_target_properties(standin_${role} PROPERTIES PREFIX "" RUNTIME_OUTPUT_DIRECTORY
                        ${CMAKE_BINARY_DIR}/standin-${role})
endforeach()
set_target_properties(standin_runtime PROPERTIES OUTPUT_NAME EmbeddedBrowserWebView)
set_target_properties(standin_loader PROPERTIES OUTPUT_NAME WebView2Loader)
