# The RGD editor window (Qt Widgets); included when GANTRIX_GUI is on.
find_package(Qt6 REQUIRED COMPONENTS Widgets Test)
gantrix_library(filemanager_rgd_ui
  SOURCES frm_main_rgd.cpp
  LIBS filemanager_rgd filemanager_common_ui Qt6::Widgets)
set_target_properties(filemanager_rgd_ui PROPERTIES AUTOMOC ON)

fm_window_test(frm_main_rgd_test
  SOURCES frm_main_rgd_test.cpp
  LIBS filemanager_rgd_ui)
