# Installation on a Linux desktop and the Debian package.
#
#   cmake --install <build> --prefix /usr/local      # or DESTDIR=... for staging
#   cd <build> && cpack -G DEB                       # quorvane_<version>_<arch>.deb
#   scripts/package-test                             # the package judged and installed
#                                                    # on a clean Debian 12 root
#
# Installed: the programs (those that are built), their manual pages, the udev
# rule that gives the logged-in user access to the receiver, the desktop entry,
# icon and AppStream metadata, the copyright file and changelog, and the stub
# driver's sources with its INF for Windows.
include(GNUInstallDirs)

get_filename_component(QUORVANE_ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
include(${QUORVANE_ROOT}/src/drivers/UsbIds.cmake)
quorvane_receiver_ids()

set(QUORVANE_PACKAGING_OUT ${PROJECT_BINARY_DIR}/packaging)
set(QUORVANE_APPSTREAM_ID org.quorvane.Quorvane)
set(QUORVANE_VERSION ${PROJECT_VERSION})

# One version. project(VERSION) gives the programs' --version and the
# package's version; the About text (major.minor), the changelog's newest entry
# and the AppStream metadata's newest release name it as well and must agree.
function(quorvane_check_version what found wanted)
  if(NOT "${found}" STREQUAL "${wanted}")
    message(FATAL_ERROR "${what} says version '${found}', project(VERSION) says '${wanted}': "
      "bring them together when the version changes")
  endif()
endfunction()
file(STRINGS ${QUORVANE_ROOT}/src/app/Catalogue.cpp quorvane_about REGEX "\"Quorvane Version ")
string(REGEX MATCH "Version ([0-9.]+)" quorvane_about "${quorvane_about}")
quorvane_check_version("The About text in src/app/Catalogue.cpp" "${CMAKE_MATCH_1}"
  "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}")
file(STRINGS ${QUORVANE_ROOT}/packaging/changelog quorvane_entry LIMIT_COUNT 1)
string(REGEX MATCH "^quorvane \\(([^)]+)\\)" quorvane_entry "${quorvane_entry}")
quorvane_check_version("packaging/changelog" "${CMAKE_MATCH_1}" "${PROJECT_VERSION}")
file(STRINGS ${QUORVANE_ROOT}/packaging/${QUORVANE_APPSTREAM_ID}.metainfo.xml.in
  quorvane_release REGEX "<release " LIMIT_COUNT 1)
string(REGEX MATCH "version=\"([^\"]+)\"" quorvane_release "${quorvane_release}")
quorvane_check_version("The newest release in packaging/${QUORVANE_APPSTREAM_ID}.metainfo.xml.in"
  "${CMAKE_MATCH_1}" "${PROJECT_VERSION}")

configure_file(${QUORVANE_ROOT}/packaging/60-quorvane.rules.in
  ${QUORVANE_PACKAGING_OUT}/60-quorvane.rules @ONLY)
configure_file(${QUORVANE_ROOT}/packaging/${QUORVANE_APPSTREAM_ID}.metainfo.xml.in
  ${QUORVANE_PACKAGING_OUT}/${QUORVANE_APPSTREAM_ID}.metainfo.xml @ONLY)

# Manual pages and the changelog, compressed as Debian wants them: gzip -9
# without name and time stamp, so that the same sources give the same bytes.
function(quorvane_gzip source out_var)
  get_filename_component(name "${source}" NAME)
  add_custom_command(OUTPUT ${source}.gz
    COMMAND gzip -9 -n -f -k ${name}
    WORKING_DIRECTORY ${QUORVANE_PACKAGING_OUT}/doc
    DEPENDS ${source}
    COMMENT "Compressing ${name}" VERBATIM)
  set(${out_var} ${source}.gz PARENT_SCOPE)
endfunction()
set(quorvane_man_pages)
foreach(quorvane_program quorvane quorvane-cli quorvane-mount)
  if(TARGET ${quorvane_program})
    configure_file(${QUORVANE_ROOT}/packaging/man/${quorvane_program}.1
      ${QUORVANE_PACKAGING_OUT}/doc/${quorvane_program}.1 @ONLY)
    quorvane_gzip(${QUORVANE_PACKAGING_OUT}/doc/${quorvane_program}.1 quorvane_gz)
    list(APPEND quorvane_man_pages ${quorvane_gz})
  endif()
endforeach()
configure_file(${QUORVANE_ROOT}/packaging/changelog ${QUORVANE_PACKAGING_OUT}/doc/changelog COPYONLY)
quorvane_gzip(${QUORVANE_PACKAGING_OUT}/doc/changelog quorvane_changelog_gz)
add_custom_target(quorvane_docs ALL DEPENDS ${quorvane_man_pages} ${quorvane_changelog_gz})

# Programs and their manual pages.
foreach(quorvane_program quorvane quorvane-cli quorvane-mount)
  if(TARGET ${quorvane_program})
    install(TARGETS ${quorvane_program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()
install(FILES ${quorvane_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# A stripped install (cpack, "cmake --install --strip") also drops the
# compilers' .comment section, as Debian's own packages do.
if(CMAKE_STRIP)
  foreach(quorvane_program quorvane quorvane-cli quorvane-mount)
    if(TARGET ${quorvane_program})
      install(CODE "
        if(CMAKE_INSTALL_DO_STRIP)
          execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment
            \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${quorvane_program}\"
            COMMAND_ERROR_IS_FATAL ANY)
        endif()")
    endif()
  endforeach()
endif()

# udev reads rules from <prefix>/lib/udev/rules.d for /usr and /usr/local
# (never from the multiarch library folder), so the path is fixed.
install(FILES ${QUORVANE_PACKAGING_OUT}/60-quorvane.rules DESTINATION lib/udev/rules.d)

# Desktop entry, icon and AppStream metadata.
install(FILES ${QUORVANE_ROOT}/packaging/quorvane.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
if(EXISTS ${QUORVANE_ROOT}/res/quorvane.svg)
  install(FILES ${QUORVANE_ROOT}/res/quorvane.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endif()
install(FILES ${QUORVANE_PACKAGING_OUT}/${QUORVANE_APPSTREAM_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Copyright (machine-readable) and changelog, where Debian keeps them, and the
# reasons for what lintian may remark.
install(FILES ${QUORVANE_ROOT}/packaging/copyright ${quorvane_changelog_gz}
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quorvane)
install(FILES ${QUORVANE_ROOT}/packaging/lintian-overrides
  DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME quorvane)

# The stub driver for Windows, as sources with its INF and version resource.
set(QUORVANE_DRIVER_DEST ${CMAKE_INSTALL_DATADIR}/quorvane/driver)
get_property(quorvane_driver_generated GLOBAL PROPERTY QUORVANE_DRIVER_GENERATED)
if(quorvane_driver_generated)
  install(FILES ${quorvane_driver_generated} DESTINATION ${QUORVANE_DRIVER_DEST})
endif()
install(DIRECTORY ${QUORVANE_ROOT}/src/drivers/veltrausbst ${QUORVANE_ROOT}/src/drivers/kernel
  DESTINATION ${QUORVANE_DRIVER_DEST}
  FILES_MATCHING PATTERN "*.c" PATTERN "*.h")

# Quick checks of what is installed, run with the test suite: the programs
# answer --version and --help without a display, and the desktop entry and
# AppStream metadata pass their validators (when these are installed).
if(QUORVANE_TESTS)
  if(TARGET quorvane)
    add_test(NAME package.quorvane_version_without_display
      COMMAND sh -c "test \"$(env -u DISPLAY -u WAYLAND_DISPLAY \"$0\" --version)\" = \"quorvane ${PROJECT_VERSION}\""
        $<TARGET_FILE:quorvane>)
    add_test(NAME package.quorvane_help_without_display
      COMMAND sh -c "env -u DISPLAY -u WAYLAND_DISPLAY \"$0\" --help | grep -q -- '--emulate'"
        $<TARGET_FILE:quorvane>)
  endif()
  if(TARGET quorvane-mount)
    add_test(NAME package.quorvane_mount_version
      COMMAND sh -c "test \"$(\"$0\" --version)\" = \"quorvane-mount ${PROJECT_VERSION}\""
        $<TARGET_FILE:quorvane-mount>)
  endif()
  if(TARGET quorvane-cli)
    add_test(NAME package.quorvane_cli_version
      COMMAND sh -c "test \"$(\"$0\" --version)\" = \"quorvane-cli ${PROJECT_VERSION}\""
        $<TARGET_FILE:quorvane-cli>)
  endif()
  find_program(QUORVANE_DESKTOP_FILE_VALIDATE desktop-file-validate)
  if(QUORVANE_DESKTOP_FILE_VALIDATE)
    add_test(NAME package.desktop_entry
      COMMAND sh -c "out=$(\"$0\" \"$1\") && test -z \"$out\" || { echo \"$out\"; exit 1; }"
        ${QUORVANE_DESKTOP_FILE_VALIDATE} ${QUORVANE_ROOT}/packaging/quorvane.desktop)
  endif()
  find_program(QUORVANE_APPSTREAMCLI appstreamcli)
  if(QUORVANE_APPSTREAMCLI)
    add_test(NAME package.appstream_metadata
      COMMAND ${QUORVANE_APPSTREAMCLI} validate --no-net
        ${QUORVANE_PACKAGING_OUT}/${QUORVANE_APPSTREAM_ID}.metainfo.xml)
  endif()
endif()

# Debian package.
execute_process(COMMAND dpkg --print-architecture
  OUTPUT_VARIABLE QUORVANE_DEB_ARCH OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(NOT QUORVANE_DEB_ARCH)
  set(QUORVANE_DEB_ARCH amd64)
endif()
configure_file(${QUORVANE_ROOT}/packaging/postinst.in ${QUORVANE_PACKAGING_OUT}/deb/postinst @ONLY
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                   WORLD_READ WORLD_EXECUTE)
configure_file(${QUORVANE_ROOT}/packaging/postrm.in ${QUORVANE_PACKAGING_OUT}/deb/postrm @ONLY
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                   WORLD_READ WORLD_EXECUTE)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Quorvane authors")
set(CPACK_PACKAGE_CONTACT "Quorvane developers <dev@quorvane.org>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://quorvane.org/")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "file manager for a digital TV receiver on USB")
set(CPACK_PACKAGE_DESCRIPTION "\
Quorvane shows this computer's folders and the receiver's disk side by side
and copies files and whole folder trees between them. A udev rule gives the
user logged in at the desktop access to the receiver, so no root is needed.
The command-line tool quorvane-cli does the same from scripts, and
quorvane-mount shows the receiver's disk as a folder for every program
(FUSE). The sources
and INF of the receiver's stub driver for Windows are included.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_NAME quorvane)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Quorvane developers <dev@quorvane.org>")
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${QUORVANE_DEB_ARCH})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME "quorvane_${PROJECT_VERSION}_${QUORVANE_DEB_ARCH}.deb")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# quorvane-mount mounts and is unmounted through fusermount3.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fuse3")
# A font with Korean letters for the Korean interface.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
  ${QUORVANE_PACKAGING_OUT}/deb/postinst ${QUORVANE_PACKAGING_OUT}/deb/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# "cpack --config CPackSourceConfig.cmake" makes a source tarball without build trees.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\.git/" "/build[^/]*/" "/\\.ci/" "\\.swp$")
include(CPack)
