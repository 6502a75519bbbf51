# Makes <folder> (a path from the source root) includable as "<folder>/X.h"
# by the target and by whatever links it, and by nothing else. Each target
# gets an include root of its own that holds only a link to its folder, so a
# header of a library the target does not link cannot be found: a lower
# library that reaches for a higher one's header does not build.
function(velmora_include_root target folder)
    set(root ${CMAKE_BINARY_DIR}/include/${target})
    get_filename_component(parent ${root}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
        target_include_directories(${target} INTERFACE ${root})
    elseif(type STREQUAL "EXECUTABLE" OR type STREQUAL "MODULE_LIBRARY")
        target_include_directories(${target} PRIVATE ${root})
    else()
        target_include_directories(${target} PUBLIC ${root})
    endif()
endfunction()

# One library per folder, made from every source in the folder, so a new
# file needs no edit here. DEPS names the libraries whose headers the
# library's own headers include: whatever links it sees them too. USES names
# the libraries only its sources use: they are linked, but their headers stay
# hidden from whatever links it, so code that needs one names it itself.
# ALIAS gives it a name with "::", which CMake checks is a target wherever it
# is linked; EXCLUDE names sources that are not the library's, SOURCES the
# only ones that are (for a second library in the same folder).
function(velmora_library name)
    cmake_parse_arguments(ARG "" "ALIAS" "DEPS;USES;EXCLUDE;SOURCES" ${ARGN})
    if(ARG_SOURCES)
        list(TRANSFORM ARG_SOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ OUTPUT_VARIABLE sources)
    else()
        file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    endif()
    foreach(excluded ${ARG_EXCLUDE})
        list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
    endforeach()
    if(sources)
        add_library(${name} STATIC ${sources})
        target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_USES})
    else()
        add_library(${name} INTERFACE)
        target_link_libraries(${name} INTERFACE ${ARG_DEPS} ${ARG_USES})
    endif()
    file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    velmora_include_root(${name} ${folder})
    if(ARG_ALIAS)
        add_library(${ARG_ALIAS} ALIAS ${name})
    endif()
endfunction()

# Test code is built to build quickly: -Og with line tables still names file
# and line in a backtrace, keeps the warnings that need the optimiser's view
# of the code, and GCC compiles it in about 70% of the time of -O1, while the
# code under test keeps the build's own optimisation. A program's sources are
# compiled together, a few to a unit, so the headers of gtest, gmock and Qt
# that every test includes are parsed once per unit rather than once per
# source: the names a test source keeps to itself must therefore differ from
# those of the program's other sources.
#
# Under the sanitizers the test code is not optimised at all: they find at
# -O0 all they find at -O1, and clang compiles the instrumented test code in
# a third of the time, which is most of those builds.
function(velmora_test_code target)
    set(level -Og)
    if(VELMORA_SANITIZE OR VELMORA_FUZZ OR VELMORA_TSAN)
        set(level -O0)
    endif()
    target_compile_options(${target} PRIVATE "$<$<CONFIG:RelWithDebInfo>:${level};-g1>")
    # Compiled together, a source is an included file to GCC, which then
    # takes a test of a fixture in an unnamed namespace for a header's.
    target_compile_options(${target} PRIVATE "$<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>")
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON)
endfunction()

# One test program: every *.cpp of the folder but those EXCLUDEd, or the
# SOURCES named, linked with DEPS and the part of the test support its kind
# needs. APP names the application object its main starts: none for plain
# code, core for code that needs Qt's event loop, widgets for code that makes
# widgets. WINDOWS: its tests open windows, so it carries the ctest label
# gui, and the test script runs it again under load (ctest -L gui); a
# program whose tests open none is not run there.
function(velmora_test_program name)
    cmake_parse_arguments(ARG "WINDOWS" "APP" "SOURCES;EXCLUDE;DEPS" ${ARGN})
    if(ARG_SOURCES)
        list(TRANSFORM ARG_SOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ OUTPUT_VARIABLE sources)
    else()
        file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
        foreach(excluded ${ARG_EXCLUDE})
            list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
        endforeach()
    endif()
    if(NOT sources)
        return()
    endif()
    if(ARG_APP STREQUAL "none")
        set(support test_support test_main_none)
    elseif(ARG_APP STREQUAL "core")
        set(support test_support_core test_main_core)
    elseif(ARG_APP STREQUAL "widgets")
        set(support test_support_widgets test_main_widgets)
    else()
        message(FATAL_ERROR "${name}: APP must be none, core or widgets, not '${ARG_APP}'")
    endif()
    add_executable(${name}_tests ${sources})
    target_link_libraries(${name}_tests PRIVATE ${ARG_DEPS} ${support} GTest::gmock)
    velmora_test_code(${name}_tests)
    file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    velmora_include_root(${name}_tests ${folder})
    set(labels LABELS none)
    if(ARG_WINDOWS)
        set(labels LABELS gui)
    endif()
    # The tests are listed when ctest first runs rather than after each link,
    # so the build does not wait for every program to start, which under the
    # sanitizers is slow. One variable only: a list here reaches the tests'
    # properties split into separate arguments. The test main fixes the
    # locale itself.
    gtest_discover_tests(${name}_tests
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" ${labels})
endfunction()
