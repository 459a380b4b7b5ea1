# File manager documents: the model scan against a plain read of the same bytes, and the three
# document loads (RGM, SSF, RGD) against libxml2 parsing the same file alone. Prints ratios; the
# goals are never asserted.
if(TARGET filemanager_rgm AND TARGET filemanager_ssf AND TARGET filemanager_rgd)
  find_package(LibXml2 REQUIRED)
  add_executable(fm_docs_bench ${CMAKE_CURRENT_LIST_DIR}/fm_docs_bench.cpp)
  target_link_libraries(fm_docs_bench PRIVATE filemanager_rgm filemanager_ssf filemanager_rgd
                                              filemanager_common LibXml2::LibXml2)
endif()

# The editors' unsaved-work check on the largest RGM document, the former file form against the
# in-memory comparison.
if(TARGET filemanager_rgm)
  add_executable(fm_unsaved_bench ${CMAKE_CURRENT_LIST_DIR}/fm_unsaved_bench.cpp)
  target_link_libraries(fm_unsaved_bench PRIVATE filemanager_rgm filemanager_common)
endif()
