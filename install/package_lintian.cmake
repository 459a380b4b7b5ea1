# cmake -DCPACK=<cpack> -DBUILD_DIR=<build folder> -DOUT=<folder> -DVERSION=<version>
#   -P package_lintian.cmake
# Makes the Debian package of the build folder in OUT (emptied first) as cpack -G DEB does, checks
# that it carries the project's version, and runs lintian on it: any error or warning fails.
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
execute_process(COMMAND ${CPACK} -G DEB --config ${BUILD_DIR}/CPackConfig.cmake -B ${OUT}
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cpack failed (${result}):\n${output}")
endif()
file(GLOB packages ${OUT}/*.deb)
list(LENGTH packages count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "cpack made ${count} packages instead of one: ${packages}\n${output}")
endif()

execute_process(COMMAND dpkg-deb --field ${packages} Version
  OUTPUT_VARIABLE package_version OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
if(NOT package_version STREQUAL VERSION)
  message(FATAL_ERROR "the package has version ${package_version}, the project ${VERSION}")
endif()

# Every tag lintian shows from warnings up is printed; only errors and warnings fail.
execute_process(COMMAND lintian --fail-on error,warning --display-level ">=warning"
    --tag-display-limit 0 ${packages}
  RESULT_VARIABLE result OUTPUT_VARIABLE tags ERROR_VARIABLE tags)
message("lintian ${packages}:\n${tags}")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "lintian finds errors or warnings in ${packages} (status ${result})")
endif()
file(REMOVE_RECURSE ${OUT})
