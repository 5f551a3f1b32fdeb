# Installation and manual pages, on the build (label package). The Debian
# package itself is installed by install_test.sh, which test.sh runs.
set(pkg_dir ${CMAKE_CURRENT_LIST_DIR})
foreach(entry "ulvenrak|man6/ulvenrak.6" "modplay|man1/modplay.1" "ulvenrak-capture|man1/ulvenrak-capture.1")
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 prog)
  list(GET parts 1 page)
  get_filename_component(name ${page} NAME)
  add_test(NAME package.manpage.${prog}
    COMMAND bash ${pkg_dir}/manpage_test.sh $<TARGET_FILE:${prog}> ${CMAKE_BINARY_DIR}/packaging/man/${name}.gz)
  set_tests_properties(package.manpage.${prog} PROPERTIES LABELS package)
endforeach()
add_test(NAME package.install_tree COMMAND bash ${pkg_dir}/install_tree_test.sh ${CMAKE_BINARY_DIR})
set_tests_properties(package.install_tree PROPERTIES LABELS "package;e2e")
