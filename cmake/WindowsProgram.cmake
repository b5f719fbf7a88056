# The Windows program's folder (bin/): the conversion component and the help file, compiled from
# help/ by the same compiler as on Linux and named as the program looks for it, the executable's
# name with the extension ".CHM".
find_program(QUILLORA_CHMCMD chmcmd REQUIRED)
find_program(QUILLORA_ICONV iconv REQUIRED)
set(help_sources index.html drop.html naming.html charset.html questions.html overwrite.html
    style.css toc.hhc quillora.hhp)
list(TRANSFORM help_sources PREPEND ${PROJECT_SOURCE_DIR}/help/)
set(QUILLORA_WINDOWS_HELP_FILE ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/quillora.CHM)
set(help_work ${CMAKE_BINARY_DIR}/help)
file(MAKE_DIRECTORY ${help_work})
add_custom_command(
  OUTPUT ${QUILLORA_WINDOWS_HELP_FILE}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${help_work}/quillora.CHM
  COMMAND ${CMAKE_COMMAND} -E copy ${help_sources} ${help_work}
  # The title and the contents' names in the viewer's code page; the pages keep UTF-8, which
  # they declare.
  COMMAND ${CMAKE_COMMAND} -DINPUT=${PROJECT_SOURCE_DIR}/help/quillora.hhp
          -DOUTPUT=${help_work}/quillora.hhp -DICONV=${QUILLORA_ICONV}
          -P ${PROJECT_SOURCE_DIR}/cmake/HelpCodePage932.cmake
  COMMAND ${CMAKE_COMMAND} -DINPUT=${PROJECT_SOURCE_DIR}/help/toc.hhc
          -DOUTPUT=${help_work}/toc.hhc -DICONV=${QUILLORA_ICONV}
          -P ${PROJECT_SOURCE_DIR}/cmake/HelpCodePage932.cmake
  COMMAND ${QUILLORA_CHMCMD} --no-html-scan quillora.hhp
  COMMAND ${CMAKE_COMMAND} -E copy ${help_work}/quillora.CHM ${QUILLORA_WINDOWS_HELP_FILE}
  WORKING_DIRECTORY ${help_work}
  DEPENDS ${help_sources} ${PROJECT_SOURCE_DIR}/cmake/HelpCodePage932.cmake
  COMMENT "Compiling the help file"
  VERBATIM)
add_custom_target(quillora_windows_help ALL DEPENDS ${QUILLORA_WINDOWS_HELP_FILE})

# The same pages as HTML in help/ beside the program: the About box's link opens them in the
# user's browser.
set(QUILLORA_WINDOWS_HELP_PAGES index.html drop.html naming.html charset.html questions.html
    overwrite.html style.css)
set(help_pages_sources ${QUILLORA_WINDOWS_HELP_PAGES})
list(TRANSFORM help_pages_sources PREPEND ${PROJECT_SOURCE_DIR}/help/)
set(QUILLORA_WINDOWS_HELP_PAGE_FILES ${QUILLORA_WINDOWS_HELP_PAGES})
list(TRANSFORM QUILLORA_WINDOWS_HELP_PAGE_FILES PREPEND ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/help/)
add_custom_command(
  OUTPUT ${QUILLORA_WINDOWS_HELP_PAGE_FILES}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/help
  COMMAND ${CMAKE_COMMAND} -E copy ${help_pages_sources} ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/help
  DEPENDS ${help_pages_sources}
  COMMENT "Copying the help pages"
  VERBATIM)
add_custom_target(quillora_windows_help_pages ALL DEPENDS ${QUILLORA_WINDOWS_HELP_PAGE_FILES})

# The program's icon for its Windows resources, made from the same images as on Linux:
# QUILLORA_WINDOWS_ICON names it, for quillora_version_resource(... ICON ...).
set(QUILLORA_WINDOWS_ICON ${CMAKE_BINARY_DIR}/resources/quillora.ico)
set(icon_images)
foreach(size 16 24 32 48 64 128 256)
  list(APPEND icon_images ${PROJECT_SOURCE_DIR}/resources/icons/quillora-${size}.png)
endforeach()
add_custom_command(
  OUTPUT ${QUILLORA_WINDOWS_ICON}
  COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/resources/icons/make-ico.py
          ${QUILLORA_WINDOWS_ICON} ${icon_images}
  DEPENDS ${PROJECT_SOURCE_DIR}/resources/icons/make-ico.py ${icon_images}
  COMMENT "Writing the Windows icon"
  VERBATIM)
add_custom_target(quillora_windows_icon DEPENDS ${QUILLORA_WINDOWS_ICON})
