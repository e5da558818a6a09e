# The skin package: every file under skin/ packed at build time into one ZIP
# (deflated entries at the archive's root) that the resource script embeds as
# resource "ZIP" 110, beside icons 107 and 108.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
file(GLOB_RECURSE KV_SKIN_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/skin/*)
set(KV_SKIN_ZIP ${CMAKE_BINARY_DIR}/skin.zip)
add_custom_command(OUTPUT ${KV_SKIN_ZIP}
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/pack_skin.py ${CMAKE_SOURCE_DIR}/skin ${KV_SKIN_ZIP}
  DEPENDS ${KV_SKIN_FILES} ${CMAKE_SOURCE_DIR}/tools/pack_skin.py
  COMMENT "Packing skin package")
add_custom_target(kv_skin_package DEPENDS ${KV_SKIN_ZIP})

set(KV_RESOURCE_SCRIPT ${CMAKE_SOURCE_DIR}/app/KVGameDownloader.rc)
set_source_files_properties(${KV_RESOURCE_SCRIPT} PROPERTIES
  OBJECT_DEPENDS "${KV_SKIN_ZIP};${CMAKE_SOURCE_DIR}/app/KVGameDownloader.manifest;${CMAKE_SOURCE_DIR}/app/res/kvgame.ico;${CMAKE_SOURCE_DIR}/app/res/kvgame_small.ico")
set(CMAKE_RC_FLAGS "${CMAKE_RC_FLAGS} -I${CMAKE_BINARY_DIR} -I${CMAKE_SOURCE_DIR}/app")
