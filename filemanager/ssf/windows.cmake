# The SSF editor window (Qt Widgets); included when GANTRIX_GUI is on.
find_package(Qt6 REQUIRED COMPONENTS Widgets Test)
gantrix_library(filemanager_ssf_ui
  SOURCES frm_main_ssf.cpp
  LIBS filemanager_ssf filemanager_common_ui Qt6::Widgets)
set_target_properties(filemanager_ssf_ui PROPERTIES AUTOMOC ON)

fm_window_test(frm_main_ssf_test
  SOURCES frm_main_ssf_test.cpp
  LIBS filemanager_ssf_ui)
