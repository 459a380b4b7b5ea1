# Warnings and sanitizers for every target of the project.
add_compile_options(-Wall -Wextra)

if(GANTRIX_SANITIZE)
  set(_san_flags -fsanitize=${GANTRIX_SANITIZE} -fno-omit-frame-pointer -g)
  if(GANTRIX_SANITIZE MATCHES "undefined")
    list(APPEND _san_flags -fno-sanitize-recover=undefined)
  endif()
  add_compile_options(${_san_flags})
  add_link_options(-fsanitize=${GANTRIX_SANITIZE})
endif()

# Every library of the project includes its headers by their path from the repository root
# ("controller/engine/mapping_table.h"), so names never collide between the two programs.
function(gantrix_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
endfunction()
