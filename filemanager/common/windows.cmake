# The file manager's windows: the modal-interaction interface, shared window helpers, the keeper
# of the three editor windows and the toblinsfilemanager program. Included by this folder's
# CMakeLists.txt when GANTRIX_GUI is on; the documents themselves build without Qt.
find_package(Qt6 REQUIRED COMPONENTS Widgets Test)

# fm_window_test(<name> SOURCES <files...> LIBS <libs...>): a window test program. Like
# gantrix_test, but with its own main that creates the one QApplication the windows need (on the
# offscreen platform), instead of gtest_main.
function(fm_window_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES}
    ${PROJECT_SOURCE_DIR}/filemanager/common/testing/qt_test_main.cpp)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} filemanager_ui_testing
    GTest::gtest GTest::gmock Qt6::Test)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS fm-ui TIMEOUT 120 ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

gantrix_library(filemanager_common_ui
  SOURCES modal_ui.cpp pixel_layout.cpp window_helpers.cpp document_commands.cpp number_box.cpp
  LIBS filemanager_common Qt6::Widgets)

# The keeper of the three windows needs all three editors; it is its own library so that the
# editors can depend on filemanager_common_ui without a cycle.
gantrix_library(filemanager_app_ui
  SOURCES file_manager.cpp
  LIBS filemanager_rgm_ui filemanager_ssf_ui filemanager_rgd_ui)

add_executable(toblinsfilemanager toblins_file_manager_main.cpp)
target_link_libraries(toblinsfilemanager PRIVATE filemanager_app_ui)

gantrix_library(filemanager_ui_testing
  SOURCES testing/scripted_modal_ui.cpp testing/window_test_support.cpp
  LIBS filemanager_common_ui GTest::gtest)

fm_window_test(document_commands_test
  SOURCES document_commands_test.cpp
  LIBS filemanager_common_ui)

fm_window_test(file_manager_test
  SOURCES file_manager_test.cpp
  LIBS filemanager_app_ui)

# Files written through the windows, read by the controller's own readers. Only this test links
# both programs' code; it is left out of a tree without the controller's readers.
if(TARGET controller_files)
  fm_window_test(windows_to_controller_test
    SOURCES windows_to_controller_test.cpp
    LIBS filemanager_app_ui controller_files)
endif()

# Writes the demo show's files and takes the windows' screenshots (tools/fm-screenshots.sh).
add_executable(fm_demo_show fm_demo_show.cpp)
target_link_libraries(fm_demo_show PRIVATE filemanager_app_ui)
