# One library per product folder, made from every source in the folder, so a
# new file needs no edit here.
function(velmora_library name)
    # GUI: the program opens windows; the test script runs such programs
    # again under load (ctest -L gui).
    cmake_parse_arguments(ARG "GUI" "" "DEPS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    if(sources)
        add_library(${name} STATIC ${sources})
        target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    else()
        add_library(${name} INTERFACE)
        target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    endif()
endfunction()

# One test program per test folder: every *_test.cpp in it, linked with the
# given libraries and the shared test support.
function(velmora_test_folder name)
    # GUI: the program opens windows; the test script runs such programs
    # again under load (ctest -L gui).
    cmake_parse_arguments(ARG "GUI" "" "DEPS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    if(NOT sources)
        return()
    endif()
    add_executable(${name}_tests ${sources})
    target_link_libraries(${name}_tests PRIVATE ${ARG_DEPS} test_support GTest::gmock)
    set(labels LABELS none)
    if(ARG_GUI)
        set(labels LABELS gui)
    endif()
    # One variable only: a list here reaches the tests' properties split
    # into separate arguments. The test main fixes the locale itself.
    gtest_discover_tests(${name}_tests
        DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" ${labels})
endfunction()
