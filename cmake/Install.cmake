# What `cmake --install` puts under the prefix, and the Debian package CPack makes of it.
# The programs find their resources at ../share/plotvane/resources beside their bin folder and
# their companion libraries in ../lib/plotvane, so the prefix can be anywhere.
include(GNUInstallDirs)
set(PV_SHARE ${CMAKE_INSTALL_DATADIR})

# Manual pages and the changelog go in compressed, as the distribution keeps them: gzip -n, so
# the same page gives the same bytes whenever it is built.
function(pv_gzip source output)
  add_custom_command(OUTPUT ${output}
    COMMAND gzip -9nc ${source} > ${output}
    DEPENDS ${source}
    VERBATIM)
endfunction()
set(PV_PACKED ${CMAKE_BINARY_DIR}/packed)
file(MAKE_DIRECTORY ${PV_PACKED})
configure_file(${CMAKE_SOURCE_DIR}/desktop/changelog.in ${PV_PACKED}/changelog @ONLY)
pv_gzip(${PV_PACKED}/changelog ${PV_PACKED}/changelog.gz)
set(PV_PACKED_FILES ${PV_PACKED}/changelog.gz)
install(FILES ${PV_PACKED}/changelog.gz ${CMAKE_SOURCE_DIR}/desktop/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/plotvane)

if(TARGET plotvane-cli)
  install(TARGETS plotvane-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  pv_gzip(${PV_MANPAGE} ${PV_PACKED}/plotvane-cli.1.gz)
  list(APPEND PV_PACKED_FILES ${PV_PACKED}/plotvane-cli.1.gz)
  install(FILES ${PV_PACKED}/plotvane-cli.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
if(TARGET plotvane)
  install(TARGETS plotvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  pv_gzip(${CMAKE_SOURCE_DIR}/desktop/plotvane.1 ${PV_PACKED}/plotvane.1.gz)
  list(APPEND PV_PACKED_FILES ${PV_PACKED}/plotvane.1.gz)
  install(FILES ${PV_PACKED}/plotvane.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  # What software centres show of the program.
  install(FILES ${CMAKE_SOURCE_DIR}/desktop/com.kelvoworks.Plotvane.metainfo.xml DESTINATION ${PV_SHARE}/metainfo)
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/ DESTINATION ${PV_SHARE}/plotvane/resources)
  install(FILES ${CMAKE_SOURCE_DIR}/desktop/plotvane.desktop DESTINATION ${PV_SHARE}/applications)
  install(FILES ${CMAKE_SOURCE_DIR}/desktop/plotvane-show.xml DESTINATION ${PV_SHARE}/mime/packages
    RENAME plotvane.xml)
  # The same picture names the program and its show files.
  foreach(size 16 22 24 32 48 64 128 256)
    set(icon ${CMAKE_SOURCE_DIR}/desktop/icons/hicolor/${size}x${size}/apps/plotvane.png)
    install(FILES ${icon} DESTINATION ${PV_SHARE}/icons/hicolor/${size}x${size}/apps)
    install(FILES ${icon} DESTINATION ${PV_SHARE}/icons/hicolor/${size}x${size}/mimetypes
      RENAME application-x-plotvane-show.png)
  endforeach()
  set(icon ${CMAKE_SOURCE_DIR}/desktop/icons/hicolor/scalable/apps/plotvane.svg)
  install(FILES ${icon} DESTINATION ${PV_SHARE}/icons/hicolor/scalable/apps)
  install(FILES ${icon} DESTINATION ${PV_SHARE}/icons/hicolor/scalable/mimetypes
    RENAME application-x-plotvane-show.svg)
  # A plain install (not a package being staged) tells the desktop about the new file type at
  # once; the Debian package leaves that to the triggers of shared-mime-info and desktop-file-utils.
  install(CODE "
    if(\"\$ENV{DESTDIR}\" STREQUAL \"\")
      find_program(PV_UPDATE_MIME update-mime-database)
      find_program(PV_UPDATE_DESKTOP update-desktop-database)
      if(PV_UPDATE_MIME)
        execute_process(COMMAND \${PV_UPDATE_MIME} \"\${CMAKE_INSTALL_PREFIX}/${PV_SHARE}/mime\" OUTPUT_QUIET ERROR_QUIET)
      endif()
      if(PV_UPDATE_DESKTOP)
        execute_process(COMMAND \${PV_UPDATE_DESKTOP} \"\${CMAKE_INSTALL_PREFIX}/${PV_SHARE}/applications\" OUTPUT_QUIET ERROR_QUIET)
      endif()
    endif()")
endif()

add_custom_target(packed-files ALL DEPENDS ${PV_PACKED_FILES})
# The manual page of plotvane-cli is written by a target of its own folder.
if(TARGET manpage)
  add_dependencies(packed-files manpage)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME plotvane)
set(CPACK_PACKAGE_VERSION ${PV_VERSION})
set(CPACK_PACKAGE_VENDOR Kelvoworks)
set(CPACK_PACKAGE_CONTACT "Plotvane maintainers <maintainers@plotvane.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "animated 3D charts rendered to movie files, for video producers")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Plotvane turns a small table of numbers into an animated 3D chart
(bars, areas, lines, markers or a pie, with 3D text), placed with keyframes
on a timeline, played live and rendered frame by frame into AVI or QuickTime
movies.
.
plotvane is the desktop program; plotvane-cli makes, inspects and renders
shows from scripts, without a display.")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# The libraries the programs link (Qt 6 widgets, EGL and GL, GLU, FreeType, fontconfig, libav*,
# libjpeg-turbo, libpng) come from dpkg-shlibdeps; Mesa's drivers, Qt's platform plugins and
# the chart's fonts are loaded at run time, so they are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libegl-mesa0, libgl1-mesa-dri, qt6-qpa-plugins, fonts-liberation")
# The desktop's own file dialogs on GTK desktops, and a native window on Wayland.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
  "xdg-utils, shared-mime-info, desktop-file-utils, qt6-gtk-platformtheme, qt6-wayland")
include(CPack)
