# The RGM editor window and its New dialog (Qt Widgets); included when GANTRIX_GUI is on.
find_package(Qt6 REQUIRED COMPONENTS Widgets Test)
gantrix_library(filemanager_rgm_ui
  SOURCES frm_main_rgm.cpp frm_new_rgm.cpp
  LIBS filemanager_rgm filemanager_common_ui Qt6::Widgets)
set_target_properties(filemanager_rgm_ui PROPERTIES AUTOMOC ON)

fm_window_test(frm_main_rgm_test
  SOURCES frm_main_rgm_test.cpp
  LIBS filemanager_rgm_ui)
