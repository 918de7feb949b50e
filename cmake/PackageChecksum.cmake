# Run by CPack after it made the zip: writes <zip>.sha256 beside it, one line
# "<hash>  <file name>", which `sha256sum -c` checks from that folder.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
    file(SHA256 ${package} hash)
    get_filename_component(name ${package} NAME)
    # The zip is still in CPack's work folder here; it lands in the package
    # directory next.
    file(WRITE ${CPACK_PACKAGE_DIRECTORY}/${name}.sha256 "${hash}  ${name}\n")
    message(STATUS "checksum: ${CPACK_PACKAGE_DIRECTORY}/${name}.sha256")
endforeach()
