# The preview's model reader: load time and memory per model of the show's own files, and the
# software picture of all of them. Prints the figures; the goals are never asserted.
if(TARGET preview_scene)
  add_executable(preview_model_bench ${CMAKE_CURRENT_LIST_DIR}/preview_model_bench.cpp)
  target_link_libraries(preview_model_bench PRIVATE preview_scene)
  target_compile_definitions(preview_model_bench PRIVATE
    GANTRIX_SHARED_MODELS="${PROJECT_SOURCE_DIR}/../shared/models")
endif()

# The live window: frame time of the nine models in one scene at 960x720 on whatever OpenGL the
# private X server offers (Mesa's software renderer on a machine without a graphics card), packet
# to pixel latency and memory.
if(TARGET preview_app)
  # The window library links these imported targets, which are local to the folder finding them.
  find_package(Qt6 REQUIRED COMPONENTS Widgets OpenGL OpenGLWidgets)
  find_package(OpenGL REQUIRED)
  add_executable(preview_live_bench ${CMAKE_CURRENT_LIST_DIR}/preview_live_bench.cpp)
  target_link_libraries(preview_live_bench PRIVATE preview_app test_services)
  target_compile_definitions(preview_live_bench PRIVATE
    GANTRIX_SHARED_MODELS="${PROJECT_SOURCE_DIR}/../shared/models")
endif()
