# The Windows build: the tool on the win32/ platform layer, statically linked into qrelnvm.exe, and the unit tests
# that need no simulated machine (run under Wine by ctest, through the toolchain's CMAKE_CROSSCOMPILING_EMULATOR).
# tools/windows-build.sh makes the dependency prefix and calls this build.
set(QRELNVM_WINDOWS_DEPS "" CACHE PATH "Prefix holding the Windows builds of libcurl, libtomcrypt and libtommath")
if(NOT QRELNVM_WINDOWS_DEPS)
  message(FATAL_ERROR "QRELNVM_WINDOWS_DEPS must name the prefix made by tools/windows-build.sh")
endif()
list(APPEND CMAKE_FIND_ROOT_PATH "${QRELNVM_WINDOWS_DEPS}")
list(APPEND CMAKE_PREFIX_PATH "${QRELNVM_WINDOWS_DEPS}")
find_package(CURL CONFIG REQUIRED)
find_package(Threads REQUIRED)

foreach(lib tommath tomcrypt)
  add_library(windows_${lib} STATIC IMPORTED)
  set_target_properties(windows_${lib} PROPERTIES
    IMPORTED_LOCATION "${QRELNVM_WINDOWS_DEPS}/lib/lib${lib}.a"
    INTERFACE_INCLUDE_DIRECTORIES "${QRELNVM_WINDOWS_DEPS}/include")
endforeach()
# libtomcrypt's RSA code calls libtommath through its math descriptor.
set_target_properties(windows_tomcrypt PROPERTIES INTERFACE_LINK_LIBRARIES windows_tommath)

include_directories(${CMAKE_SOURCE_DIR})
# The A-suffixed calls are named explicitly; the SDK's defaults stay ANSI. Windows 7 is the oldest target.
# The runtime's re-entrant time conversions (localtime_r, gmtime_r) are declared on request.
add_compile_definitions(_WIN32_WINNT=0x0601 WINVER=0x0601 WIN32_LEAN_AND_MEAN _POSIX_THREAD_SAFE_FUNCTIONS)

file(GLOB QRELNVM_TOOL_SOURCES CONFIGURE_DEPENDS
  common/*.cpp frontend/*.cpp device/*.cpp image/*.cpp update/*.cpp config/*.cpp diag/*.cpp)
list(FILTER QRELNVM_TOOL_SOURCES EXCLUDE REGEX "/frontend/main\\.cpp$")
add_library(qrelnvm_tool STATIC ${QRELNVM_TOOL_SOURCES})
target_link_libraries(qrelnvm_tool PUBLIC windows_tomcrypt windows_tommath CURL::libcurl Threads::Threads)
target_compile_definitions(qrelnvm_tool PUBLIC LTM_DESC USE_LTM)
qrelnvm_embed_public_key("${QRELNVM_PUBLIC_KEY_FILE}" "${CMAKE_BINARY_DIR}/generated/image/builtin_key_data.h")
target_include_directories(qrelnvm_tool PRIVATE "${CMAKE_BINARY_DIR}/generated")

# The Windows implementation of the platform layer.
file(GLOB QRELNVM_WIN32_SOURCES CONFIGURE_DEPENDS win32/*.cpp)
add_library(qrelnvm_win32 STATIC ${QRELNVM_WIN32_SOURCES})
target_link_libraries(qrelnvm_win32 PUBLIC CURL::libcurl setupapi advapi32 ole32 oleaut32 wbemuuid uuid)

# The project's own code builds without a warning; the dependencies' headers are system headers (MinGW's by the
# compiler, the prefix's as imported targets, googletest's below), whose warnings are not shown.
set(QRELNVM_WINDOWS_WARNINGS_AS_ERRORS -Werror)
target_compile_options(qrelnvm_tool PRIVATE ${QRELNVM_WINDOWS_WARNINGS_AS_ERRORS})
target_compile_options(qrelnvm_win32 PRIVATE ${QRELNVM_WINDOWS_WARNINGS_AS_ERRORS})

add_executable(qrelnvm frontend/main.cpp)
target_compile_options(qrelnvm PRIVATE ${QRELNVM_WINDOWS_WARNINGS_AS_ERRORS})
# The platform layer implements the calls the tool makes, so it is linked on both sides of the tool.
target_link_libraries(qrelnvm PRIVATE qrelnvm_tool qrelnvm_win32 qrelnvm_tool)
set(QRELNVM_WINDOWS_STATIC_LINK -static -static-libgcc -static-libstdc++)
target_link_options(qrelnvm PRIVATE ${QRELNVM_WINDOWS_STATIC_LINK})

if(QRELNVM_TESTS)
  enable_testing()
  # The package kit makes the tests' packages and images; its JSON description reader is not needed here.
  file(GLOB kit_sources CONFIGURE_DEPENDS pkgkit/*.cpp)
  list(FILTER kit_sources EXCLUDE REGEX "/pkgkit/description\\.cpp$")
  add_library(qrelnvm_pkgkit STATIC ${kit_sources})
  target_link_libraries(qrelnvm_pkgkit PUBLIC windows_tomcrypt windows_tommath)
  target_compile_options(qrelnvm_pkgkit PRIVATE ${QRELNVM_WINDOWS_WARNINGS_AS_ERRORS})
  target_compile_definitions(qrelnvm_pkgkit PUBLIC LTM_DESC USE_LTM)
  qrelnvm_embed_key_files("${CMAKE_BINARY_DIR}/generated/pkgkit/key_files_data.h" ${QRELNVM_KIT_KEY_FILES})
  target_include_directories(qrelnvm_pkgkit PRIVATE "${CMAKE_BINARY_DIR}/generated")
  set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)
  foreach(lib gtest gtest_main)
    target_compile_options(${lib} PRIVATE -w)
    get_target_property(gtest_includes ${lib} INTERFACE_INCLUDE_DIRECTORIES)
    set_target_properties(${lib} PROPERTIES INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${gtest_includes}")
  endforeach()
  include(GoogleTest)
  # The unit tests of functions that need no simulated machine (nor Linux's process folder).
  file(GLOB unit_sources CONFIGURE_DEPENDS tests/unit/*.cpp)
  set(windows_unit_sources)
  foreach(src ${unit_sources})
    file(READ "${src}" text)
    if(NOT text MATCHES "\"sim/|sim_test_util|support/|sim::|/proc/")
      list(APPEND windows_unit_sources "${src}")
    endif()
  endforeach()
  # With the tests of the Windows platform layer itself.
  file(GLOB win32_test_sources CONFIGURE_DEPENDS tests/windows/*.cpp)
  add_executable(qrelnvm_windows_unit_tests ${windows_unit_sources} ${win32_test_sources})
  target_link_libraries(qrelnvm_windows_unit_tests PRIVATE qrelnvm_tool qrelnvm_win32 qrelnvm_tool qrelnvm_pkgkit
    gtest gtest_main)
  target_compile_definitions(qrelnvm_windows_unit_tests PRIVATE QRELNVM_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  target_compile_options(qrelnvm_windows_unit_tests PRIVATE ${QRELNVM_WINDOWS_WARNINGS_AS_ERRORS})
  target_link_options(qrelnvm_windows_unit_tests PRIVATE ${QRELNVM_WINDOWS_STATIC_LINK})
  gtest_discover_tests(qrelnvm_windows_unit_tests DISCOVERY_TIMEOUT 120)
endif()
