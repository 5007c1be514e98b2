# The label-printing station of reports_test_etiquetas_concorrentes, which runs two copies at
# once; its path reaches the test as VANTIRO_LABEL_PRINTER. Included from tests/CMakeLists.txt
# after the test targets.
add_executable(label_printer ${CMAKE_CURRENT_LIST_DIR}/label_printer.cpp)
target_link_libraries(label_printer PRIVATE vantiro_reports vantiro_data Qt6::Widgets)
target_include_directories(label_printer PRIVATE ${CMAKE_SOURCE_DIR})
vantiro_warnings(label_printer)
target_compile_definitions(reports_test_etiquetas_concorrentes PRIVATE
  VANTIRO_LABEL_PRINTER="$<TARGET_FILE:label_printer>")
add_dependencies(reports_test_etiquetas_concorrentes label_printer)
