# Run by cpack once the packages are made (CPACK_POST_BUILD_SCRIPTS). CPack gives a package
# with a shared library maintainer scripts that call ldconfig; Debian refreshes the linker
# cache through the ldconfig trigger instead, which the library package has, and lintian
# warns about the calls. This takes those scripts out of the library package again.
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  get_filename_component(name "${deb}" NAME)
  if(name MATCHES "^${CPACK_DEBIAN_LIBRARY_PACKAGE_NAME}_")
    set(tree "${CPACK_TOPLEVEL_DIRECTORY}/rebuild-${name}")
    file(REMOVE_RECURSE "${tree}")
    execute_process(COMMAND dpkg-deb -R "${deb}" "${tree}" COMMAND_ERROR_IS_FATAL ANY)
    file(REMOVE "${tree}/DEBIAN/postinst" "${tree}/DEBIAN/postrm")
    execute_process(COMMAND dpkg-deb --root-owner-group -b "${tree}" "${deb}" OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
    file(REMOVE_RECURSE "${tree}")
  endif()
endforeach()
