# One static library per subsystem folder; its link line is the list of layers it may use.
set(LUMORA_WARNINGS -Wall -Wextra)

function(lumora_subsystem target folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.h)
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${target} PRIVATE ${LUMORA_WARNINGS})
  target_compile_definitions(${target} PUBLIC QT_NO_KEYWORDS
      LUMORA_VERSION="${PROJECT_VERSION}"
      LUMORA_SOURCE_DATA_DIR="${PROJECT_SOURCE_DIR}/data")
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
endfunction()

# One test executable per subsystem: every .cpp under tests/<folder>.
function(lumora_test_suite name folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.h)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_compile_options(${name} PRIVATE ${LUMORA_WARNINGS})
  target_link_libraries(${name} PRIVATE lumora_test_support ${ARG_DEPS})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LUMORA_SHARED_DATA=${PROJECT_SOURCE_DIR}/data;LUMORA_TEST_SHOTS=${PROJECT_BINARY_DIR}/test-shots"
      TIMEOUT 600)
endfunction()
