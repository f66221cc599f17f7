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

# Unity builds: each target's sources compile in batches, one file per batch including them.
# CMake's own batch files name the sources by absolute path, which would give every clone its own
# compiler-cache entries; these name them relative to the batch file. A source with its own flags,
# or with file-local names another source of its target also defines, is marked
# SKIP_UNITY_BUILD_INCLUSION and compiles alone.
option(LUMORA_UNITY_BUILD "Compile each target's sources in batches" ON)
set(LUMORA_UNITY_BATCH_SIZE 8 CACHE STRING "Sources per batch of a unity build")

function(lumora_unity_batches target)
  if(NOT LUMORA_UNITY_BUILD)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  set(members "")
  foreach(source IN LISTS sources)
    # Only the clone's own sources: generated ones (in the build folder) name its folders.
    string(FIND "${source}" "${PROJECT_SOURCE_DIR}/" in_source)
    string(FIND "${source}" "${PROJECT_BINARY_DIR}/" in_build)
    if(source MATCHES "\\.cpp$" AND in_source EQUAL 0 AND NOT in_build EQUAL 0)
      get_source_file_property(skip ${source} SKIP_UNITY_BUILD_INCLUSION)
      get_source_file_property(own_options ${source} COMPILE_OPTIONS)
      get_source_file_property(own_definitions ${source} COMPILE_DEFINITIONS)
      get_source_file_property(own_header ${source} SKIP_PRECOMPILE_HEADERS)
      if(NOT skip AND NOT own_options AND NOT own_definitions AND NOT own_header)
        list(APPEND members ${source})
      endif()
    endif()
  endforeach()
  list(LENGTH members count)
  if(count LESS 2)
    return()
  endif()
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_unity)
  set(batches "")
  set(index 0)
  while(count GREATER 0)
    set(content "")
    set(batch "")
    foreach(n RANGE 1 ${LUMORA_UNITY_BATCH_SIZE})
      if(count EQUAL 0)
        break()
      endif()
      list(POP_FRONT members member)
      math(EXPR count "${count} - 1")
      list(APPEND batch ${member})
      file(RELATIVE_PATH relative ${dir} ${member})
      string(APPEND content "#include \"${relative}\"\n")
    endforeach()
    set(file ${dir}/unity_${index}.cpp)
    # Rewritten only when its list changes, so a new configure recompiles nothing.
    file(CONFIGURE OUTPUT ${file} CONTENT "${content}" @ONLY)
    set_source_files_properties(${batch} PROPERTIES HEADER_FILE_ONLY ON)
    list(APPEND batches ${file})
    math(EXPR index "${index} + 1")
  endwhile()
  set_source_files_properties(${batches} PROPERTIES SKIP_AUTOGEN ON)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC takes a batch's sources for headers: a class with a member of a file-local type would
    # be flagged as if every file that includes it got its own copy.
    set_source_files_properties(${batches} PROPERTIES COMPILE_OPTIONS -Wno-subobject-linkage)
  endif()
  target_sources(${target} PRIVATE ${batches})
endfunction()

# Batches a target once its folder has set its sources' properties.
function(lumora_unity target)
  cmake_language(EVAL CODE "cmake_language(DEFER CALL lumora_unity_batches [[${target}]])")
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
  lumora_unity(${target})
endfunction()

# The tests and their support compile at -O1: about 40 % less compile time than -O2 for about the
# same run time, since the code under test is in the libraries, still at -O2. Their precompiled
# header is built with the same flags.
set(LUMORA_TEST_OPTIMIZE $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-O1>)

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
  target_compile_options(${name} PRIVATE ${LUMORA_WARNINGS} ${LUMORA_TEST_OPTIMIZE})
  target_link_libraries(${name} PRIVATE lumora_test_support ${ARG_DEPS})
  lumora_precompiled(${name} lumora_test_support)
  lumora_unity(${name})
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
