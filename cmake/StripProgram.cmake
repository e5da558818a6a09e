# The executable a player downloads goes out without symbols; its unstripped
# twin stays beside it in the build folder (<name>.unstripped.exe) for
# reading crash addresses.
function(kv_strip_program target)
  if(NOT CMAKE_STRIP)
    message(WARNING "no strip tool: ${target} keeps its symbols")
    return()
  endif()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${target}>
            $<TARGET_FILE_DIR:${target}>/$<TARGET_FILE_BASE_NAME:${target}>.unstripped.exe
    COMMAND ${CMAKE_STRIP} --strip-all $<TARGET_FILE:${target}>
    COMMENT "Stripping ${target} (unstripped twin kept)"
    VERBATIM)
endfunction()
