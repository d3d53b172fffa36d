# The Debian package (scripts/package.sh runs it): CPack packs what `cmake --install` installs,
# under /usr, stripped; dpkg-shlibdeps finds the libraries the programs and the web-page library
# link (WebEngine's page process comes with WebEngine's own). What they need beyond that is
# named here: a CJK font for the windows' Chinese texts.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvale)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop client of the Corvale net disk")
# Lines of at most 80 columns, as Debian's tools show them.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "Corvale is a file-sharing service that pays its members for the downloads of\n"
       "the files they share. With this client a member signs in, uploads files into\n"
       "the folders of an on-line space, manages files and folders, copies share\n"
       "links, searches shared files, downloads files with an MD5 check, and watches\n"
       "the earnings that downloads bring.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CORVALE_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${CORVALE_HOMEPAGE_URL})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(TARGET corvale_qt)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-noto-cjk | fonts-wqy-microhei | fonts-wqy-zenhei")
endif()
include(CPack)
