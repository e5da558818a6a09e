# Third-party code is installed on the machine, never vendored: jsoncpp from
# Debian's source package, zlib from libz-mingw-w64-dev, stb from libstb-dev,
# GoogleTest from /usr/src/googletest.

if(NOT EXISTS "${JSONCPP_SOURCE_DIR}/src/lib_json/json_value.cpp")
  message(FATAL_ERROR "jsoncpp sources not found in ${JSONCPP_SOURCE_DIR}; run scripts/deps first")
endif()
add_library(jsoncpp_static STATIC
  ${JSONCPP_SOURCE_DIR}/src/lib_json/json_reader.cpp
  ${JSONCPP_SOURCE_DIR}/src/lib_json/json_value.cpp
  ${JSONCPP_SOURCE_DIR}/src/lib_json/json_writer.cpp)
target_include_directories(jsoncpp_static SYSTEM PUBLIC ${JSONCPP_SOURCE_DIR}/include)
target_include_directories(jsoncpp_static PRIVATE ${JSONCPP_SOURCE_DIR}/src/lib_json)

find_library(KV_ZLIB_LIBRARY NAMES libz.a z REQUIRED)
find_path(KV_ZLIB_INCLUDE zlib.h REQUIRED)
add_library(kv_zlib INTERFACE)
target_link_libraries(kv_zlib INTERFACE ${KV_ZLIB_LIBRARY})
target_include_directories(kv_zlib SYSTEM INTERFACE ${KV_ZLIB_INCLUDE})

# Only stb's own folder goes on the include path, never all of /usr/include.
if(NOT EXISTS /usr/include/stb/stb_image.h)
  message(FATAL_ERROR "stb_image.h not found; install libstb-dev")
endif()
add_library(kv_stb INTERFACE)
target_include_directories(kv_stb SYSTEM INTERFACE /usr/include/stb)

# Only the system's known DLLs, which Windows always takes from the system
# folder: a DLL named in the import table and not among them would be looked
# for in the program's folder first. WinINet is loaded from the system folder
# at run time instead (base/WinInetApi.h), and GdiAlphaBlend (gdi32) stands
# for msimg32's AlphaBlend.
add_library(kv_system_libs INTERFACE)
target_link_libraries(kv_system_libs INTERFACE
  shell32 shlwapi ole32 oleaut32 uuid advapi32 user32 gdi32 comdlg32)
