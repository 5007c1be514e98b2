# The delivery writer that app_test_gravarsaida_queda kills with SIGKILL; its path reaches the
# test as VANTIRO_DELIVERY_WRITER. Included from tests/CMakeLists.txt once vantiro_app exists.
add_executable(delivery_writer ${CMAKE_CURRENT_LIST_DIR}/delivery_writer.cpp)
target_link_libraries(delivery_writer PRIVATE vantiro_deliveries Qt6::Core)
target_include_directories(delivery_writer PRIVATE ${CMAKE_SOURCE_DIR})
if(TARGET app_test_gravarsaida_queda)
  target_compile_definitions(app_test_gravarsaida_queda PRIVATE
    VANTIRO_DELIVERY_WRITER="$<TARGET_FILE:delivery_writer>")
  add_dependencies(app_test_gravarsaida_queda delivery_writer)
endif()
if(TARGET app_test_backupconcorrente)
  target_compile_definitions(app_test_backupconcorrente PRIVATE
    VANTIRO_DELIVERY_WRITER="$<TARGET_FILE:delivery_writer>")
  add_dependencies(app_test_backupconcorrente delivery_writer)
endif()
