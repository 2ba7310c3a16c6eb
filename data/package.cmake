# `make package`: a Debian package of the install (prefix /usr). The
# libraries it needs are found by dpkg-shlibdeps; wget, which fetches every
# remote page, and the certificates that an https:// redirect needs are
# run or read, not linked, so no library scan can see them.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME nuva)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "NUVA developers <nuva@nuvabrowser.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small browser for pages written in VEK")
# Debian wants the long description in lines of at most 80 characters.
set(CPACK_PACKAGE_DESCRIPTION "\
NUVA shows pages written in VEK, a line-tagged markup in which every line is
one record: text, line breaks, colours, rules, characters, links, download
links, forms and included fragments. It shows one page at a time in a small
fixed window in 16 colours, draws every text with its own bitmap font,
fetches remote pages with wget and submits forms.
.
nuva-shot renders a page to a PNG file as the window shows it, for page
authors.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "wget, ca-certificates")
# The accessibility bus that screen readers listen on; ATK's bridge, which
# is linked, finds it there when the desktop runs one.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "at-spi2-core")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
