# The resources of TolmExport.exe (resources/windows/TolmExport.rc.in): the
# icon, the version information and the application manifest, configured
# from the project's version. Needs TOLM_ICON_FILE (cmake/ProgramIcon.cmake).
enable_language(RC)

# Windows writes a file's version as four numbers.
set(TOLM_FILE_VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})
foreach(part PATCH TWEAK)
  if("${PROJECT_VERSION_${part}}" STREQUAL "")
    string(APPEND TOLM_FILE_VERSION .0)
  else()
    string(APPEND TOLM_FILE_VERSION .${PROJECT_VERSION_${part}})
  endif()
endforeach()
string(REPLACE . , TOLM_FILE_VERSION_COMMAS ${TOLM_FILE_VERSION})

set(TOLM_MANIFEST_FILE ${CMAKE_CURRENT_BINARY_DIR}/TolmExport.manifest)
configure_file(resources/windows/TolmExport.manifest.in ${TOLM_MANIFEST_FILE} @ONLY)
configure_file(resources/windows/TolmExport.rc.in ${CMAKE_CURRENT_BINARY_DIR}/TolmExport.rc @ONLY)
target_sources(tolm-export PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/TolmExport.rc)
# windres reads the files the .rc names; CMake does not see them.
set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/TolmExport.rc PROPERTIES
  OBJECT_DEPENDS "${TOLM_ICON_FILE};${TOLM_MANIFEST_FILE}")

# Where the toolchain links mingw-w64's default manifest
# (windows-default-manifest), ld drops it for the program's own.
