# Fails when a file includes a header it must not know. Run by the build in one of two forms:
# - an application module (kelvara_module in app/CMakeLists.txt) includes headers of app/ modules
#   it does not declare it builds on:
#   cmake -DMODULE=training -DALLOWED="core;store" -DFILES="a.cpp;b.h" -DSTAMP=file -P CheckModuleIncludes.cmake
# - a part of the tree outside app/ includes headers of a folder it must not know (the runtime
#   knows neither the application nor the players server; the server does not know the application):
#   cmake -DTREE=engine -DFORBIDDEN="app;server" -DFILES="a.cpp;b.h" -DSTAMP=file -P CheckModuleIncludes.cmake
# Either form takes -DFILES_FROM=list-file (one file a line) in place of FILES.
cmake_minimum_required(VERSION 3.25)
set(errors "")
set(undeclared "")
if(DEFINED FILES_FROM)
  file(STRINGS "${FILES_FROM}" FILES)
endif()

if(DEFINED TREE)
  string(REPLACE ";" "|" forbidden_pattern "${FORBIDDEN}")
  foreach(file IN LISTS FILES)
    file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<](${forbidden_pattern})/")
    foreach(line IN LISTS lines)
      string(REGEX MATCH "[\"<](${forbidden_pattern})/" used "${line}")
      list(APPEND undeclared "${CMAKE_MATCH_1}/")
      string(STRIP "${line}" line)
      string(APPEND errors "  ${file}: ${line}\n")
    endforeach()
  endforeach()
  if(errors)
    list(REMOVE_DUPLICATES undeclared)
    string(REPLACE ";" ", " undeclared "${undeclared}")
    string(REPLACE ";" "/, " forbidden "${FORBIDDEN}")
    message(FATAL_ERROR "${TREE}/ includes headers of ${undeclared}, which it must not know "
      "(nothing of ${forbidden}/ is included from ${TREE}/):\n${errors}")
  endif()
  file(TOUCH "${STAMP}")
  return()
endif()

foreach(file IN LISTS FILES)
  file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"app/")
  foreach(line IN LISTS lines)
    if(line MATCHES "\"app/([^/\"]+)/")
      set(used "${CMAKE_MATCH_1}")
      if(NOT used STREQUAL MODULE AND NOT used IN_LIST ALLOWED)
        string(STRIP "${line}" line)
        string(APPEND errors "  ${file}: ${line}\n")
        list(APPEND undeclared ${used})
      endif()
    endif()
  endforeach()
endforeach()
if(errors)
  list(REMOVE_DUPLICATES undeclared)
  string(REPLACE ";" ", " undeclared "${undeclared}")
  string(REPLACE ";" ", " allowed "${ALLOWED}")
  if(NOT allowed)
    set(allowed "none")
  endif()
  message(FATAL_ERROR "module '${MODULE}' includes headers of modules it does not build on (${undeclared}); "
    "it builds on: ${allowed}. Declare the dependency in app/CMakeLists.txt if the module graph allows it:\n${errors}")
endif()
file(TOUCH "${STAMP}")
