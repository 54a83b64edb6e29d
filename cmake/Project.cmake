# Helpers shared by every CMakeLists.txt of the project.

set(VT_WARNINGS -Wall -Wextra -Wpedantic -Wno-unused-parameter)

# Adds every direct sub-folder of DIR that has a CMakeLists.txt.
function(vt_add_module_dirs DIR)
  file(GLOB children LIST_DIRECTORIES true ${CMAKE_SOURCE_DIR}/${DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# Adds tests/<area>/<module>/ folders (and tests/<area>/ itself when it has a CMakeLists.txt).
function(vt_add_test_dirs)
  file(GLOB areas LIST_DIRECTORIES true ${CMAKE_SOURCE_DIR}/tests/*)
  list(SORT areas)
  foreach(area ${areas})
    get_filename_component(name ${area} NAME)
    if(NOT IS_DIRECTORY ${area} OR name STREQUAL "support")
      continue()
    endif()
    if(EXISTS ${area}/CMakeLists.txt)
      add_subdirectory(${area})
    else()
      file(GLOB modules LIST_DIRECTORIES true ${area}/*)
      list(SORT modules)
      foreach(module ${modules})
        if(IS_DIRECTORY ${module} AND EXISTS ${module}/CMakeLists.txt)
          add_subdirectory(${module})
        endif()
      endforeach()
    endif()
  endforeach()
endfunction()

# A library made of every .cpp (and .h for moc) of its folder and sub-folders.
#   vt_library(NAME <target> [SHARED] [DIRS <dirs relative to the current folder>] LIBS <deps...>)
function(vt_library)
  cmake_parse_arguments(A "SHARED;QT" "NAME" "DIRS;LIBS;EXCLUDE" ${ARGN})
  if(NOT A_DIRS)
    set(A_DIRS .)
  endif()
  set(sources)
  foreach(d ${A_DIRS})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
         ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.h)
    list(APPEND sources ${found})
  endforeach()
  foreach(ex ${A_EXCLUDE})
    list(FILTER sources EXCLUDE REGEX "${ex}")
  endforeach()
  if(A_SHARED)
    add_library(${A_NAME} SHARED ${sources})
  else()
    add_library(${A_NAME} STATIC ${sources})
  endif()
  target_compile_options(${A_NAME} PRIVATE ${VT_WARNINGS})
  target_link_libraries(${A_NAME} PUBLIC ${A_LIBS})
  if(A_QT)
    set_target_properties(${A_NAME} PROPERTIES AUTOMOC ON)
  endif()
endfunction()

# One test executable per area or module, registered as one CTest test with a label.
#   vt_test(NAME <name> LABEL <area> [QT] LIBS <deps...> [DIRS <dirs>] [SOURCES <files>] [ENV <VAR=value...>])
# The test runs headless with its own temporary settings, registry and program folder.
function(vt_test)
  cmake_parse_arguments(A "QT" "NAME;LABEL;TIMEOUT" "LIBS;DIRS;ENV;SOURCES" ${ARGN})
  if(NOT A_DIRS)
    set(A_DIRS .)
  endif()
  set(sources ${A_SOURCES})
  foreach(d ${A_DIRS})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  add_executable(${A_NAME} ${sources})
  target_compile_options(${A_NAME} PRIVATE ${VT_WARNINGS})
  set_target_properties(${A_NAME} PROPERTIES AUTOMOC ON)
  target_link_libraries(${A_NAME} PRIVATE ${A_LIBS} GTest::gmock GTest::gtest Threads::Threads)
  # vt_test_main gives every test process a temporary home, settings and registry;
  # vt_qt_test_main also starts a headless QApplication.
  if(A_QT)
    target_link_libraries(${A_NAME} PRIVATE vt_qt_test_main)
  else()
    target_link_libraries(${A_NAME} PRIVATE vt_test_main)
  endif()
  add_test(NAME ${A_NAME} COMMAND ${A_NAME})
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 300)
  endif()
  set_tests_properties(${A_NAME} PROPERTIES
    LABELS ${A_LABEL}
    TIMEOUT ${A_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;VT_SOURCE_DIR=${CMAKE_SOURCE_DIR};VT_PROGRAM_DIR=${VT_PROGRAM_DIR};${A_ENV}")
endfunction()

# A test executable that runs on a private X server (tests/support/xserver), registered once
# per variant "<wm>:<WIDTH>x<HEIGHT>" (wm: bare or openbox) as <name>_<wm>_<WIDTH>x<HEIGHT>.
#   vt_x_test(NAME <name> LABEL <area> VARIANTS <variants...> LIBS <deps...> [DIRS <dirs>] [SOURCES <files>]
#             [ENV <VAR=value...>] [TIMEOUT <s>])
# Each variant is skipped, with the reason, only where no X server can start.
function(vt_x_test)
  cmake_parse_arguments(A "" "NAME;LABEL;TIMEOUT" "LIBS;DIRS;ENV;SOURCES;VARIANTS" ${ARGN})
  if(NOT A_DIRS)
    set(A_DIRS .)
  endif()
  set(sources ${A_SOURCES})
  foreach(d ${A_DIRS})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  add_executable(${A_NAME} ${sources})
  target_compile_options(${A_NAME} PRIVATE ${VT_WARNINGS})
  set_target_properties(${A_NAME} PROPERTIES AUTOMOC ON)
  target_link_libraries(${A_NAME} PRIVATE ${A_LIBS} vt_x_test_main GTest::gmock GTest::gtest Threads::Threads)
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 300)
  endif()
  foreach(variant ${A_VARIANTS})
    string(REPLACE ":" ";" parts "${variant}")
    list(GET parts 0 wm)
    list(GET parts 1 screen)
    set(test_name ${A_NAME}_${wm}_${screen})
    add_test(NAME ${test_name} COMMAND ${A_NAME})
    set_tests_properties(${test_name} PROPERTIES
      LABELS ${A_LABEL}
      TIMEOUT ${A_TIMEOUT}
      SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]"
      ENVIRONMENT "VT_X_WM=${wm};VT_X_SCREEN=${screen};VT_SOURCE_DIR=${CMAKE_SOURCE_DIR};VT_PROGRAM_DIR=${VT_PROGRAM_DIR};${A_ENV}")
  endforeach()
endfunction()

# libFuzzer targets, built with clang apart from the project's compiler.
#   vt_fuzzer(NAME <target> BINARY <file name> SOURCES <files...> [INCLUDES <dirs...>]
#             [INCLUDE_TARGETS <targets whose include folders are used>] [FLAGS <compiler flags...>]
#             [LIBS <link arguments...>])
# Each source is compiled on its own (through ccache when there is one, its header
# dependencies followed) with the fuzzer, address and undefined-behaviour instrumentation,
# then linked into BINARY in the current binary folder. The target is part of the default
# build, so a fuzzer that stops compiling or linking fails the build. Sets <NAME>_BINARY (the
# full path) in the caller's scope. Without a clang that has libFuzzer and the sanitizer
# runtimes it says so and adds nothing (<NAME>_BINARY stays empty).
function(vt_fuzzer)
  cmake_parse_arguments(A "" "NAME;BINARY" "SOURCES;INCLUDES;INCLUDE_TARGETS;FLAGS;LIBS" ${ARGN})
  set(${A_NAME}_BINARY "" PARENT_SCOPE)
  if(NOT DEFINED CACHE{VT_FUZZ_CLANGXX_WORKS})
    find_program(VT_FUZZ_CLANGXX NAMES clang++ clang++-14)
    set(works OFF)
    if(VT_FUZZ_CLANGXX)
      set(probe_dir ${CMAKE_BINARY_DIR}/fuzz-probe)
      file(MAKE_DIRECTORY ${probe_dir})
      file(WRITE ${probe_dir}/probe.cpp
        "#include <fuzzer/FuzzedDataProvider.h>\nextern \"C\" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n")
      execute_process(
        COMMAND ${VT_FUZZ_CLANGXX} -std=c++20 -fsanitize=fuzzer,address,undefined ${probe_dir}/probe.cpp -o ${probe_dir}/probe
        RESULT_VARIABLE probe_result OUTPUT_QUIET ERROR_QUIET)
      if(probe_result EQUAL 0)
        set(works ON)
      endif()
    endif()
    set(VT_FUZZ_CLANGXX_WORKS ${works} CACHE INTERNAL "clang++ builds libFuzzer targets")
  endif()
  if(NOT VT_FUZZ_CLANGXX_WORKS)
    message(STATUS "No clang++ with libFuzzer and the sanitizer runtimes: ${A_NAME} is not built")
    return()
  endif()

  set(flags -std=c++20 -g -O1 -fPIC -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined ${A_FLAGS})
  set(includes)
  foreach(dir ${A_INCLUDES})
    list(APPEND includes "-I${dir}")
  endforeach()
  foreach(target ${A_INCLUDE_TARGETS})
    set(dirs "$<TARGET_PROPERTY:${target},INTERFACE_INCLUDE_DIRECTORIES>")
    list(APPEND includes "$<$<BOOL:${dirs}>:-I$<JOIN:${dirs},$<SEMICOLON>-I>>")
  endforeach()
  set(launcher)
  if(CCACHE_PROGRAM)
    set(launcher ${CCACHE_PROGRAM})
  endif()
  set(object_dir ${CMAKE_CURRENT_BINARY_DIR}/${A_NAME}.objects)
  file(MAKE_DIRECTORY ${object_dir})
  set(objects)
  foreach(source ${A_SOURCES})
    file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${source})
    string(MAKE_C_IDENTIFIER ${relative} stem)
    set(object ${object_dir}/${stem}.o)
    add_custom_command(
      OUTPUT ${object}
      COMMAND ${launcher} ${VT_FUZZ_CLANGXX} ${flags} ${includes} -MD -MF ${object}.d -c ${source} -o ${object}
      DEPENDS ${source}
      DEPFILE ${object}.d
      COMMAND_EXPAND_LISTS
      COMMENT "Compiling ${relative} for ${A_NAME}"
      VERBATIM)
    list(APPEND objects ${object})
  endforeach()
  set(binary ${CMAKE_CURRENT_BINARY_DIR}/${A_BINARY})
  add_custom_command(
    OUTPUT ${binary}
    COMMAND ${VT_FUZZ_CLANGXX} ${flags} ${objects} -o ${binary} ${A_LIBS}
    DEPENDS ${objects}
    COMMAND_EXPAND_LISTS
    COMMENT "Linking ${A_BINARY}"
    VERBATIM)
  add_custom_target(${A_NAME} ALL DEPENDS ${binary})
  set(${A_NAME}_BINARY ${binary} PARENT_SCOPE)
endfunction()
