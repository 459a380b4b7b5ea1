# The preview's model reader: load time and memory per model of the show's own files, and the
# software picture of all of them. Prints the figures; the goals are never asserted.
if(TARGET preview_scene)
  add_executable(preview_model_bench ${CMAKE_CURRENT_LIST_DIR}/preview_model_bench.cpp)
  target_link_libraries(preview_model_bench PRIVATE preview_scene)
  target_compile_definitions(preview_model_bench PRIVATE
    GANTRIX_SHARED_MODELS="${PROJECT_SOURCE_DIR}/../shared/models")
endif()
