# Checks what two test programs and the program were linked with: run as
#   cmake -DENGINE_TESTS=path -DAPP_TESTS=path -DPROGRAM=path -P CheckLinks.cmake
# The engine's tests need no shared library of a backend (SDL, X11, SQLite, libmosquitto) and
# hold no code of the app, of a backend or of the script driver; the app's tests need no SDL
# and no X11; the program needs neither libmosquitto nor the TLS libraries, which it loads only
# when live scores start, nor flite, loaded when the umpire's call is first said. readelf lists the shared libraries a program needs, nm the code it
# holds.
cmake_minimum_required(VERSION 3.20)

function(needed program out)
  execute_process(COMMAND readelf --dynamic ${program} RESULT_VARIABLE code OUTPUT_VARIABLE dynamic
                  ERROR_VARIABLE dynamic)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "readelf cannot read ${program}:\n${dynamic}")
  endif()
  string(REGEX MATCHALL "Shared library: \\[[^]]+\\]" entries "${dynamic}")
  list(TRANSFORM entries REPLACE "Shared library: \\[([^]]+)\\]" "\\1")
  set(${out} "${entries}" PARENT_SCOPE)
endfunction()

function(refuse program libraries pattern what)
  foreach(library IN LISTS libraries)
    if(library MATCHES "${pattern}")
      message(FATAL_ERROR "${program} needs ${library}: ${what}")
    endif()
  endforeach()
endfunction()

needed(${ENGINE_TESTS} engine_libraries)
refuse(${ENGINE_TESTS} "${engine_libraries}" "SDL2|X11|sqlite3|mosquitto" "the engine's tests link a backend")
needed(${APP_TESTS} app_libraries)
refuse(${APP_TESTS} "${app_libraries}" "SDL2|X11" "the app's tests link the desktop backend")
needed(${PROGRAM} program_libraries)
refuse(${PROGRAM} "${program_libraries}" "mosquitto|libssl|libcrypto|flite"
       "the program links the live feed's or the spoken call's libraries, which it loads only when used")

# Code the engine's tests define, by namespace; the engine's own and the platform's are theirs.
execute_process(COMMAND nm --demangle --defined-only ${ENGINE_TESTS} RESULT_VARIABLE code
                OUTPUT_VARIABLE symbols ERROR_VARIABLE symbols)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "nm cannot read ${ENGINE_TESTS}:\n${symbols}")
endif()
string(REGEX MATCHALL "\n[0-9a-f]+ [TtWw] (app|programs|sim|desktop|shared|mqtt|web)::[^\n]*"
       foreign "${symbols}")
if(foreign)
  list(GET foreign 0 first)
  list(LENGTH foreign count)
  string(STRIP "${first}" first)
  message(FATAL_ERROR "${ENGINE_TESTS} holds ${count} functions of other layers, the first:\n${first}")
endif()
message(STATUS "the engine's tests link the engine alone; the app's tests link no SDL; the program no libmosquitto")
