# The file manager's shared window code: the modal-interaction interface, window helpers, document
# commands and the window-test support. Included by this folder's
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
  gantrix_folder_label(folder_label)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS ${folder_label} TIMEOUT 120 ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

gantrix_library(filemanager_common_ui
  SOURCES modal_ui.cpp pixel_layout.cpp window_helpers.cpp document_commands.cpp number_box.cpp
    unsaved_work.cpp
  LIBS filemanager_common Qt6::Widgets)

gantrix_library(filemanager_ui_testing
  SOURCES testing/scripted_modal_ui.cpp testing/window_test_support.cpp
  LIBS filemanager_common_ui GTest::gtest)

fm_window_test(document_commands_test
  SOURCES document_commands_test.cpp
  LIBS filemanager_common_ui)
