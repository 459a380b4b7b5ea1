# cmake -DBUILD_DIR=<build folder> -DPREFIX=<folder> -P install_into_prefix.cmake
# Installs the build folder into PREFIX, emptied first. cmake --install writes its list of
# installed files into the build folder: the list of a real installation there is kept.
file(REMOVE_RECURSE ${PREFIX})
set(manifest ${BUILD_DIR}/install_manifest.txt)
if(EXISTS ${manifest})
  file(READ ${manifest} kept_manifest)
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
  RESULT_VARIABLE result)
if(DEFINED kept_manifest)
  file(WRITE ${manifest} "${kept_manifest}")
else()
  file(REMOVE ${manifest})
endif()
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install ${BUILD_DIR} --prefix ${PREFIX} failed: ${result}")
endif()
