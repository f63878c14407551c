# The program's icon, drawn once (resources/tolm-export.svg) and rendered at
# build time with librsvg's rsvg-convert into the PNGs of the window icon, a
# Qt resource of the app layer (":/icons/tolm-export-<size>.png"); on Windows also
# into the .ico of the executable, made with icoutils' icotool.
# Sets TOLM_ICON_FILE to that .ico (Windows only).
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
set(TOLM_ICON_SVG ${CMAKE_CURRENT_SOURCE_DIR}/resources/tolm-export.svg)
set(TOLM_ICON_DIR ${CMAKE_CURRENT_BINARY_DIR}/icon)
# The sizes Windows asks for at 100 % to 400 % scale, in lists, the taskbar,
# Alt+Tab and Explorer's large views.
set(TOLM_ICON_SIZES 16 20 24 32 40 48 64 256)

set(TOLM_ICON_PNGS)
foreach(size IN LISTS TOLM_ICON_SIZES)
  set(png ${TOLM_ICON_DIR}/tolm-export-${size}.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${TOLM_ICON_DIR}
    COMMAND ${RSVG_CONVERT} --width=${size} --height=${size} --output=${png} ${TOLM_ICON_SVG}
    DEPENDS ${TOLM_ICON_SVG}
    COMMENT "Icon ${size} px"
    VERBATIM)
  list(APPEND TOLM_ICON_PNGS ${png})
endforeach()

qt_add_resources(tolm_app program_icon
  PREFIX /icons
  BASE ${TOLM_ICON_DIR}
  FILES ${TOLM_ICON_PNGS})

if(WIN32)
  find_program(ICOTOOL icotool REQUIRED)
  set(TOLM_ICON_FILE ${TOLM_ICON_DIR}/tolm-export.ico)
  # 256 px stays PNG inside the .ico, as Windows Vista and later read it.
  set(small ${TOLM_ICON_PNGS})
  list(REMOVE_ITEM small ${TOLM_ICON_DIR}/tolm-export-256.png)
  add_custom_command(OUTPUT ${TOLM_ICON_FILE}
    COMMAND ${ICOTOOL} --create --output=${TOLM_ICON_FILE} ${small} --raw=${TOLM_ICON_DIR}/tolm-export-256.png
    DEPENDS ${TOLM_ICON_PNGS}
    COMMENT "Icon tolm-export.ico"
    VERBATIM)
endif()
