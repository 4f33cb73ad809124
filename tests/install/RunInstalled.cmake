# kelvara_run_installed(PREFIX): runs PREFIX/bin/kelvara headless for 10 frames with a fresh data
# folder and without KELVARA_CONTENT, so it must find the content beside itself; then breaks the
# main scene of that content and checks that the same run now fails on that file.
function(kelvara_run_installed prefix)
  set(run ${CMAKE_COMMAND} -E env --unset=KELVARA_CONTENT --unset=DISPLAY --unset=WAYLAND_DISPLAY
    ${prefix}/bin/kelvara --headless --frames 10 --data-dir ${prefix}/data)
  execute_process(COMMAND ${run} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the installed kelvara failed (${status}):\n${output}${errors}")
  endif()

  set(scene ${prefix}/share/kelvara/content/scenes/main.json)
  file(WRITE ${scene} "{ broken")
  execute_process(COMMAND ${run} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  if(status EQUAL 0)
    message(FATAL_ERROR "the installed kelvara ran with its own main scene broken, so it read other content")
  endif()
  string(FIND "${errors}" "${prefix}/share/kelvara/content" named)
  if(named EQUAL -1)
    message(FATAL_ERROR "the installed kelvara did not name its own content in the failure:\n${errors}")
  endif()
endfunction()

function(kelvara_require_files root)
  foreach(file IN LISTS ARGN)
    if(NOT EXISTS ${root}/${file})
      message(FATAL_ERROR "missing from the installed tree: ${file}")
    endif()
  endforeach()
endfunction()

# kelvara_require_stripped(ROOT FILE...): the executables carry no symbol table and no debug
# information (an unstripped install is several times the size).
function(kelvara_require_stripped root)
  foreach(file IN LISTS ARGN)
    file(STRINGS ${root}/${file} sections REGEX "^\\.(symtab|debug_info)$")
    if(sections)
      message(FATAL_ERROR "${file} is installed unstripped (it has ${sections})")
    endif()
  endforeach()
endfunction()

set(KELVARA_INSTALLED_EXECUTABLES bin/kelvara bin/kelvara-records bin/kelvara-players-server)
set(KELVARA_INSTALLED_FILES
  ${KELVARA_INSTALLED_EXECUTABLES}
  share/kelvara/content/settings.json share/kelvara/content/scenes/main.json
  # The spoken set is made by the build, not kept in git: it must be installed all the same.
  share/kelvara/content/sounds/voice/en/breath.wav share/kelvara/content/sounds/voice/ru/one.wav
  share/applications/kelvara.desktop share/icons/hicolor/scalable/apps/kelvara.svg
  share/doc/kelvara/copyright)
