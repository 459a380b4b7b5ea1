# The controller's pictures, drawn by a small program of ours (Qt's painter, no screen needed):
# the visualisation pictures of "graphics/joystick/" are made at build time next to the gantrix
# program, where it finds them when they are not below the current directory. The program's own
# resource pictures (data/graphics/) are made by the same program with
#   gantrix-make-pictures resources data/graphics
# and kept in the repository.
if(GANTRIX_GUI)
  find_package(Qt6 REQUIRED COMPONENTS Gui)
  add_executable(gantrix-make-pictures make_pictures.cpp)
  target_link_libraries(gantrix-make-pictures PRIVATE Qt6::Gui)

  set(_joystick_pictures joy-but-0.bmp)
  foreach(n RANGE 1 8)
    list(APPEND _joystick_pictures joy-but-${n}.bmp)
  endforeach()
  list(APPEND _joystick_pictures joy-x-axis.bmp joy-y-axis.bmp joy-z-axis.bmp joy-hx-axis.bmp
       joy-hy-axis.bmp joy-slider.bmp)
  foreach(n RANGE 0 16)
    list(APPEND _joystick_pictures midi${n}.bmp)
  endforeach()

  if(TARGET gantrix)
    set(_pictures_dir ${PROJECT_BINARY_DIR}/controller/app/graphics/joystick)
  else()
    set(_pictures_dir ${PROJECT_BINARY_DIR}/graphics/joystick)
  endif()
  list(TRANSFORM _joystick_pictures PREPEND ${_pictures_dir}/ OUTPUT_VARIABLE _picture_files)
  add_custom_command(
    OUTPUT ${_picture_files}
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
            $<TARGET_FILE:gantrix-make-pictures> joystick ${_pictures_dir}
    DEPENDS gantrix-make-pictures
    COMMENT "Drawing the controller pictures"
    VERBATIM)
  add_custom_target(gantrix_pictures ALL DEPENDS ${_picture_files})
  # The program, and the window tests that load pictures from the program's folder.
  foreach(_user gantrix model_mappings_test main_window_test)
    if(TARGET ${_user})
      add_dependencies(${_user} gantrix_pictures)
    endif()
  endforeach()
endif()
