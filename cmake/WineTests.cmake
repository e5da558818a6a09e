# Test executables run under Wine. A configured wrapper (the crosscompiling
# emulator) gives every run the project's Wine environment. Every CTest entry
# has a Wine session of its own (KV_WINE_SESSION: its own prefix, registry,
# C:\kvbin, Xvfb display with openbox, wineserver and local game service on a
# free port), started and stopped by the wrapper around the entry, so entries
# share no state and `ctest -j` runs them side by side.
set(KV_WINE_WRAPPER ${CMAKE_BINARY_DIR}/wine-emulator)
file(WRITE ${KV_WINE_WRAPPER}
  "#!/bin/sh\nexec \"${CMAKE_SOURCE_DIR}/scripts/wine-emulator\" --build-dir \"${CMAKE_BINARY_DIR}\" \"$@\"\n")
file(CHMOD ${KV_WINE_WRAPPER} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${KV_WINE_WRAPPER})

set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# The fixture: the prefix template every session's prefix is copied from, made
# once before the entries start; at the end any session an entry left behind
# (one killed at its timeout) is stopped.
add_test(NAME wine_prefix_template COMMAND ${KV_WINE_WRAPPER} --template)
add_test(NAME wine_sessions_stop COMMAND ${KV_WINE_WRAPPER} --stop-all)
set_tests_properties(wine_prefix_template PROPERTIES FIXTURES_SETUP wine_session TIMEOUT 300)
set_tests_properties(wine_sessions_stop PROPERTIES FIXTURES_CLEANUP wine_session TIMEOUT 120)

# kv_wine_test(name): marks a CTest entry that runs under Wine; it gets a
# session of its own named after it.
function(kv_wine_test name)
  set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT KV_WINE_SESSION=${name})
  set_property(TEST ${name} APPEND PROPERTY FIXTURES_REQUIRED wine_session)
endfunction()

file(GLOB KV_TEST_COMMON CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/common/*.cpp)

# kv_test_executable(name folder libs...): one GoogleTest executable from the
# sources in tests/<folder>; nothing when the folder has none yet.
function(kv_test_executable name folder)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${folder}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources} ${KV_TEST_COMMON} ${KV_RESOURCE_SCRIPT})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  # The tests' own requests to the local service call WinINet directly.
  target_link_libraries(${name} PRIVATE ${ARGN} gmock gtest wininet)
  add_dependencies(${name} KVGameDownloader kv_skin_package)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT 1200)
  kv_wine_test(${name})
endfunction()

# kv_code_page_test(name filter): the tests of one executable that touch
# paths, the log and the registry documents run once more under a Western
# ANSI code page (1252, from LC_ALL=en_US.UTF-8, which the wrapper takes from
# KV_WINE_LOCALE). The filter keeps the run short.
function(kv_code_page_test name filter)
  if(NOT TARGET ${name})
    return()
  endif()
  add_test(NAME ${name}_cp1252 COMMAND ${KV_WINE_WRAPPER} $<TARGET_FILE:${name}> --gtest_filter=${filter})
  set_tests_properties(${name}_cp1252 PROPERTIES TIMEOUT 1200 ENVIRONMENT KV_WINE_LOCALE=en_US.UTF-8)
  kv_wine_test(${name}_cp1252)
endfunction()
