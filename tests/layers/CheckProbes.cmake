# Builds the layer probes: run as
#   cmake -DBUILD_DIR=... -DMUST_FAIL=a;b -DMUST_BUILD=c -P CheckProbes.cmake
# A probe is one file compiled as a layer's own files are. Each MUST_FAIL probe includes a
# header that its layer must not see, and its build must fail because that header is not
# found; each MUST_BUILD probe includes what the layer may see, and shows that the probes'
# setting is sound.
cmake_minimum_required(VERSION 3.20)

foreach(probe IN LISTS MUST_BUILD MUST_FAIL)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${probe}
                  RESULT_VARIABLE code OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(probe IN_LIST MUST_BUILD)
    if(NOT code EQUAL 0)
      message(FATAL_ERROR "${probe} should build, and does not:\n${output}")
    endif()
  elseif(code EQUAL 0)
    message(FATAL_ERROR "${probe} builds: its layer sees a header it must not see")
  elseif(NOT output MATCHES "backends/[a-z]+/[A-Za-z]+\\.h: No such file or directory")
    message(FATAL_ERROR "${probe} fails for another reason than a header not found:\n${output}")
  else()
    message(STATUS "${probe}: refused, as it should be")
  endif()
endforeach()
