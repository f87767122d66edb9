# Build helpers shared by every folder. Folders glob their own sources so that
# adding a file never means editing a CMakeLists.txt elsewhere.

# Adds every immediate subfolder of the current folder that has a CMakeLists.txt,
# in the order given first (dependencies before users), then the rest alphabetically.
function(nx_add_subdirs)
  set(done "")
  foreach(d ${ARGN})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${d}/CMakeLists.txt)
      add_subdirectory(${d})
      list(APPEND done ${d})
    endif()
  endforeach()
  file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(d ${children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${d}
       AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${d}/CMakeLists.txt
       AND NOT d IN_LIST done)
      add_subdirectory(${d})
    endif()
  endforeach()
endfunction()

# nx_library(name [DEPS targets...]): one static library from the folder's *.cpp/*.c.
# Headers are included from the top of the tree ("nxset/nxset.h" for lib/,
# "platform/core/..." for the rest).
function(nx_library name)
  cmake_parse_arguments(A "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/lib ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${A_DEPS} PRIVATE ${A_PRIVATE_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/lib ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${A_DEPS})
  endif()
endfunction()

# The test programs' own files are big (a test per case, every case expanded
# from GoogleTest's macros) and never timed: they compile at -O0, the code
# under test, in the libraries, keeping the build's own optimisation. Their
# compile is most of the build's: a batch of eight test files takes about a
# fifth less CPU at -O0 than at -O1, and a third less than at -O2, with the
# precompiled header made at the same level (it is only used at the level it
# was made at).
# Where a level above -O0 is asked for, GCC 12 inlines libstdc++'s string
# concatenation so that its -Warray-bounds and -Wstringop-overflow report
# copies past the short-string buffer that never happen (a known false
# positive of that release), on every test that builds a message with
# operator+. The sanitizers check real bounds at run time.
# In the sanitizer build they compile at its -Og, as the code under test
# does, so that its object-size checks see the tests' own code too.
function(nx_test_code_options target)
  if(NX_SANITIZE)
    target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo>:-Og>)
  else()
    target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo>:-O0>)
  endif()
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo>:-Wno-array-bounds>
                                             $<$<CONFIG:RelWithDebInfo>:-Wno-stringop-overflow>)
  endif()
endfunction()

# The bound of a test that gives none of its own: the GoogleTest programs'
# tests and the commands registered one by one (add_test: the fuzz corpora's
# replays, the area checks, the cipher's paths), which CTest would otherwise
# let run for its own default of ten million seconds.
set(NX_TEST_TIMEOUT 300)

# nx_test(name LIBS targets... [COST seconds] [TIMEOUT seconds]): one
# GoogleTest program from the folder's *.cpp, registered with CTest test by
# test. COST, the seconds one of its tests takes, lets CTest start a program
# of long tests first in a build that has not run its tests yet (later runs go
# by the times measured), so that they do not run alone at the end. TIMEOUT
# (300 unless given) ends a test that hangs; a program whose tests take long
# on a slow machine (a sweep state under the sanitizers) gives a bound of its
# own, so that it never fails by chance. Every test carries the program's name
# as its label (ctest -L). Tests run with the folder's fixtures at
# NX_FIXTURES and Qt on its offscreen platform; pictures they save and the
# test server they start are found under NX_TEST_BINARY_DIR, the build folder
# (tests/private_runtime.cpp sets it).
function(nx_test name)
  cmake_parse_arguments(A "" "COST;TIMEOUT" "LIBS" ${ARGN})
  if(NOT A_COST)
    set(A_COST 0)
  endif()
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT ${NX_TEST_TIMEOUT})
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  # Most of a test file's compile is parsing GoogleTest and the headers under
  # test, the same for every file of the program: a batch of eight files is
  # one compile that parses them once, about half the time of eight. Helpers
  # in a test file's anonymous namespace therefore need names of their own
  # within the program (shared ones go in the folder's support headers).
  # -DNX_TEST_UNITY=OFF compiles file by file, for a compiler message that
  # names one file's own compile.
  if(NX_TEST_UNITY)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    # A batch includes its files, so GCC takes every file but the batch's own
    # as a header and reports each test of a file-local fixture as a class
    # of a header with a base of the anonymous namespace: true only of the
    # batch, never of the file.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
  set_property(GLOBAL APPEND PROPERTY NX_TEST_PROGRAMS ${name})
  nx_test_code_options(${name})
  if(NX_SANITIZE)
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/sanitizer_defaults.cpp)
  endif()
  # A runtime folder (and so a bus between programs) of the program's own.
  target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/private_runtime.cpp)
  set_source_files_properties(${PROJECT_SOURCE_DIR}/tests/private_runtime.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/lib ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE
    NX_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures"
    NX_BINARY_DIR="${CMAKE_BINARY_DIR}")
  # A suite named ...Child is no test: it is the entry point a test starts
  # again in a process of its own (with --gtest_filter naming it), and it
  # skips when run otherwise. It stays out of CTest's list.
  # The properties are one flat list of names and values, passed on through
  # two CMake scripts: a value that is itself a list (two ENVIRONMENT entries)
  # is split there, shifts every name after it, and CTest drops them all. So
  # each value here is a single word; what else the tests' environment needs
  # is set by the program itself (tests/private_runtime.cpp).
  # CTest gives properties by the test's name, to every test of that name:
  # a test name two programs share would carry the later program's label,
  # time-out and folder on the earlier program's copy too. So no two test
  # programs have a test of the same name (each program's suites are named
  # for it where the same check runs in several; the test of CTest's
  # properties, tests/scripts, fails on a name taken twice).
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    TEST_FILTER "-*Child.*"
    PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen
               LABELS ${name}
               TIMEOUT ${A_TIMEOUT}
               COST ${A_COST})
endfunction()

# Precompiled headers. Most of a compile here is parsing: the standard library
# in every file, GoogleTest in every test file, Qt's widget headers in every
# file of the Qt-facing layer. Each set is parsed once per build instead:
#   - every static library reuses one precompiled set of standard headers;
#   - every test program (nx_test) reuses one set of the same plus GoogleTest;
#   - the two Qt-facing libraries each precompile their Qt headers.
# Only standard and third-party headers go in, never our own, so that editing
# a header of ours does not rebuild everything. Configure with
# -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON to build without them.
set(NX_PCH_STD
  <algorithm> <cstdint> <cstdio> <cstdlib> <cstring> <functional> <map> <memory>
  <mutex> <string> <string_view> <unordered_map> <unordered_set> <utility> <vector>)
# No test uses GoogleMock: its headers would add a fifth to the precompiled
# header that every test batch loads, for nothing.
set(NX_PCH_TEST ${NX_PCH_STD} <filesystem> <fstream> <sstream> <gtest/gtest.h>)
set(NX_PCH_QT
  <QApplication> <QGuiApplication> <QWidget> <QImage> <QPainter> <QPointer>
  <QMouseEvent> <QKeyEvent> <QScreen> <QLineEdit> <QStyle> <QScrollBar> <QLabel>
  <QFontMetrics> <QComboBox>)

# Every build-system target under dir, its subfolders' included.
function(nx_targets_below out dir)
  get_property(found DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    nx_targets_below(below ${sub})
    list(APPEND found ${below})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# C++ headers only: a C file of the target compiles without them.
function(nx_pch_headers target)
  set(headers "")
  foreach(h ${ARGN})
    list(APPEND headers "$<$<COMPILE_LANGUAGE:CXX>:${h}>")
  endforeach()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# Gives every target of the tree its precompiled headers; called once, after
# every folder has added its targets. A precompiled header is only usable
# with the code model it was made with, so the libraries (position-independent
# code) and the test programs (position-independent executables) each get a
# donor of their own kind.
function(nx_precompile_headers)
  if(CMAKE_DISABLE_PRECOMPILE_HEADERS)
    return()
  endif()
  set(lib_src ${CMAKE_BINARY_DIR}/nx_pch_lib.cpp)
  set(test_src ${CMAKE_BINARY_DIR}/nx_pch_test.cpp)
  if(NOT EXISTS ${lib_src})
    file(WRITE ${lib_src} "// Only makes the libraries' precompiled header.\nint nx_pch_lib_donor;\n")
  endif()
  if(NOT EXISTS ${test_src})
    file(WRITE ${test_src} "// Only makes the test programs' precompiled header.\nint main() { return 0; }\n")
  endif()
  add_library(nx_pch_lib STATIC EXCLUDE_FROM_ALL ${lib_src})
  nx_pch_headers(nx_pch_lib ${NX_PCH_STD})
  add_executable(nx_pch_test EXCLUDE_FROM_ALL ${test_src})
  target_link_libraries(nx_pch_test PRIVATE GTest::gtest Threads::Threads)
  nx_test_code_options(nx_pch_test)
  # Qt's targets make their users position-independent code (-fPIC), so test
  # programs that link Qt themselves need a donor made the same way.
  if(TARGET Qt6::Core)
    add_executable(nx_pch_test_qt EXCLUDE_FROM_ALL ${test_src})
    target_link_libraries(nx_pch_test_qt PRIVATE GTest::gtest Threads::Threads Qt6::Core)
    nx_test_code_options(nx_pch_test_qt)
    nx_pch_headers(nx_pch_test_qt ${NX_PCH_TEST})
  endif()
  nx_pch_headers(nx_pch_test ${NX_PCH_TEST})

  get_property(tests GLOBAL PROPERTY NX_TEST_PROGRAMS)
  nx_targets_below(targets ${PROJECT_SOURCE_DIR})
  foreach(t ${targets})
    if(t MATCHES "^nx_pch_(lib|test|test_qt)$")
      continue()
    endif()
    get_target_property(type ${t} TYPE)
    get_target_property(automoc ${t} AUTOMOC)
    get_target_property(own ${t} PRECOMPILE_HEADERS)
    if(own)
      continue()
    endif()
    get_target_property(libs ${t} LINK_LIBRARIES)
    if(t IN_LIST tests AND TARGET nx_pch_test_qt AND libs MATCHES "Qt6::")
      target_precompile_headers(${t} REUSE_FROM nx_pch_test_qt)
    elseif(t IN_LIST tests)
      target_precompile_headers(${t} REUSE_FROM nx_pch_test)
    elseif(type STREQUAL "STATIC_LIBRARY" AND automoc)
      set(headers ${NX_PCH_STD} ${NX_PCH_QT})
      if("GTest::gtest" IN_LIST libs)
        list(APPEND headers <gtest/gtest.h>)
      endif()
      nx_pch_headers(${t} ${headers})
    elseif(type STREQUAL "STATIC_LIBRARY")
      target_precompile_headers(${t} REUSE_FROM nx_pch_lib)
    endif()
  endforeach()
endfunction()

# The libraries' and programs' own files compile in batches of sixteen (the
# test programs' in eights): most of such a file's compile is parsing the
# headers it includes (ours, which no precompiled header holds), and a batch
# parses them once; eight files of common/ take a quarter to a half of their
# CPU time compiled one by one, at -O2 as at -O0. A file that shares a
# file-local name with another file of its library goes in batches apart
# from it (cmake/NxUnityLanes.cmake). A file left out of every batch there
# compiles on its own. -DNX_CODE_UNITY=OFF compiles file by file.
include(${CMAKE_CURRENT_LIST_DIR}/NxUnityLanes.cmake)
function(nx_unity_program_code)
  if(NOT NX_CODE_UNITY)
    return()
  endif()
  get_property(tests GLOBAL PROPERTY NX_TEST_PROGRAMS)
  nx_targets_below(targets ${PROJECT_SOURCE_DIR})
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if(t IN_LIST tests OR t MATCHES "^nx_pch_" OR NOT type MATCHES "^(STATIC_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    get_target_property(unity ${t} UNITY_BUILD)
    if(unity)
      continue()
    endif()
    set_target_properties(${t} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
    # As for the test programs: GCC takes every file of a batch but its own
    # as a header, and warns of a class of it that uses a file-local type.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${t} PRIVATE -Wno-subobject-linkage)
    endif()
    get_target_property(dir ${t} SOURCE_DIR)
    get_target_property(srcs ${t} SOURCES)
    foreach(src ${srcs})
      if(NOT src MATCHES "\\.(cpp|c)$")
        continue()
      endif()
      if(NOT IS_ABSOLUTE ${src})
        set(src ${dir}/${src})
      endif()
      file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${src})
      if(rel IN_LIST NX_UNITY_ALONE)
        continue()
      endif()
      set(lane 0)
      foreach(l ${NX_UNITY_LANES})
        if(rel IN_LIST NX_UNITY_LANE_${l})
          set(lane ${l})
        endif()
      endforeach()
      if(NOT DEFINED count_${lane})
        set(count_${lane} 0)
      endif()
      math(EXPR batch "${count_${lane}} / 16")
      math(EXPR count_${lane} "${count_${lane}} + 1")
      set_source_files_properties(${src} DIRECTORY ${dir} PROPERTIES UNITY_GROUP "lane${lane}_${batch}")
    endforeach()
    foreach(l 0 ${NX_UNITY_LANES})
      unset(count_${l})
    endforeach()
  endforeach()
endfunction()
