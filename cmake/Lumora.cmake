# One static library per subsystem folder; its link line is the list of layers it may use.
set(LUMORA_WARNINGS -Wall -Wextra)

# The Qt, standard and library headers nearly every file parses, precompiled once for all
# libraries (on lumora_platform) and once for all test suites (on lumora_test_support).
# Angle brackets only: the generated header then names no folder of this clone.
set(LUMORA_PCH_HEADERS
  <QString> <QByteArray> <QVariant> <QVariantMap> <QVariantList> <QDir> <QFile> <QFileInfo>
  <QImage> <QObject> <QWidget>
  <algorithm> <atomic> <cmath> <functional> <map> <memory> <mutex> <optional> <string> <vector>
  <platform/BuildPaths.h>)

function(lumora_precompiled target base)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # Lets the compiler cache hash the precompiled header instead of refusing the call.
    target_compile_options(${target} PRIVATE -fpch-preprocess)
  endif()
  if(target STREQUAL base)
    target_precompile_headers(${target} PRIVATE ${ARGN})
  else()
    target_precompile_headers(${target} REUSE_FROM ${base})
  endif()
endfunction()

# moc's step depends only on the headers it already knows (CMake 3.25, Ninja): a header added to
# the glob would go unprocessed in an incremental build. When a target's source list changes, its
# step's stamp is removed so the next build re-runs it.
function(lumora_autogen_follows_sources target)
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_sources.txt)
  list(SORT ARGN)
  string(REPLACE ";" "\n" content "${ARGN}")
  set(old_content "")
  if(EXISTS ${list_file})
    file(READ ${list_file} old_content)
  endif()
  if(NOT old_content STREQUAL "${content}\n")
    file(WRITE ${list_file} "${content}\n")
    file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
  endif()
endfunction()

function(lumora_subsystem target folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.h)
  add_library(${target} STATIC ${sources} ${ARG_UNPARSED_ARGUMENTS})
  lumora_autogen_follows_sources(${target} ${sources})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${target} PRIVATE ${LUMORA_WARNINGS})
  target_compile_definitions(${target} PUBLIC QT_NO_KEYWORDS LUMORA_VERSION="${PROJECT_VERSION}")
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  lumora_precompiled(${target} lumora_platform ${LUMORA_PCH_HEADERS})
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
  lumora_autogen_follows_sources(${name} ${sources})
  target_compile_options(${name} PRIVATE ${LUMORA_WARNINGS})
  target_link_libraries(${name} PRIVATE lumora_test_support ${ARG_DEPS})
  lumora_precompiled(${name} lumora_test_support)
  add_test(NAME ${name} COMMAND ${name})
  # A sanitizer slows the suites several times over (ThreadSanitizer most): the same tests, more time.
  if(LUMORA_SANITIZE)
    set(timeout 1800)
  else()
    set(timeout 600)
  endif()
  set_tests_properties(${name} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LUMORA_SHARED_DATA=${PROJECT_SOURCE_DIR}/data;LUMORA_TEST_SHOTS=${PROJECT_BINARY_DIR}/test-shots"
      TIMEOUT ${timeout})
endfunction()
