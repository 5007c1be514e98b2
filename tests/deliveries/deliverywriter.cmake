# The delivery writer that app_test_gravarsaida_queda kills with SIGKILL, that
# app_test_backupconcorrente runs during a backup, and of which
# deliveries_test_gravarsaida_concorrente runs four copies at once; its path reaches those tests as
# VANTIRO_DELIVERY_WRITER. Included from tests/CMakeLists.txt after the test targets.
add_executable(delivery_writer ${CMAKE_CURRENT_LIST_DIR}/delivery_writer.cpp)
target_link_libraries(delivery_writer PRIVATE vantiro_deliveries Qt6::Core)
target_include_directories(delivery_writer PRIVATE ${CMAKE_SOURCE_DIR})
vantiro_warnings(delivery_writer)
foreach(_writer_test app_test_gravarsaida_queda app_test_backupconcorrente deliveries_test_gravarsaida_concorrente)
  target_compile_definitions(${_writer_test} PRIVATE
    VANTIRO_DELIVERY_WRITER="$<TARGET_FILE:delivery_writer>")
  add_dependencies(${_writer_test} delivery_writer)
endforeach()
