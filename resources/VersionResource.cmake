# The version resource: one description (version/quillora-version.json) turned into the binary
# resource by version/make-version-resource.py, stored after linking in the ELF section that
# the reader looks for. The section is not loaded into memory: the program reads it back from
# its file on disk. On Windows the same description becomes a VERSIONINFO resource script,
# compiled into the file by the resource compiler (windres).
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(QUILLORA_VERSION_DESCRIPTION ${CMAKE_CURRENT_LIST_DIR}/version/quillora-version.json)
set(QUILLORA_VERSION_GENERATOR ${CMAKE_CURRENT_LIST_DIR}/version/make-version-resource.py)
set(QUILLORA_VERSION_SECTION .quillora.version)

# quillora_version_resource(<output> [DESCRIPTION <json>] [ICON <ico>] [ARGS options...])
# Writes the binary resource to <output> (relative to the current binary folder); ARGS are
# passed to the generator, so tests can drop a string or the translation. On Windows it also
# writes <output>.rc, the same resource as a script for the resource compiler (with the icon,
# when one is named).
function(quillora_version_resource output)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "DESCRIPTION;ICON" "ARGS")
  if(NOT arg_DESCRIPTION)
    set(arg_DESCRIPTION ${QUILLORA_VERSION_DESCRIPTION})
  endif()
  cmake_path(ABSOLUTE_PATH output BASE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  # Ninja creates an output's folder, the Makefile generators do not.
  cmake_path(GET output PARENT_PATH output_dir)
  file(MAKE_DIRECTORY ${output_dir})
  set(outputs ${output})
  set(script_command)
  if(WIN32)
    list(APPEND outputs ${output}.rc)
    set(icon_args)
    if(arg_ICON)
      set(icon_args --icon ${arg_ICON})
    endif()
    set(script_command COMMAND Python3::Interpreter ${QUILLORA_VERSION_GENERATOR}
        ${arg_DESCRIPTION} ${output}.rc --rc ${icon_args} ${arg_ARGS})
  endif()
  add_custom_command(
    OUTPUT ${outputs}
    COMMAND Python3::Interpreter ${QUILLORA_VERSION_GENERATOR} ${arg_DESCRIPTION}
            ${output} ${arg_ARGS}
    ${script_command}
    DEPENDS ${QUILLORA_VERSION_GENERATOR} ${arg_DESCRIPTION} ${arg_ICON}
    COMMENT "Writing version resource ${output}"
    VERBATIM)
endfunction()

# quillora_embed_version(<target> <resource>)
# Adds the resource as a section of the target's file after every link. The target relinks
# when the resource changes, so the section never goes stale.
# On Windows the resource compiler turns the script into a real resource of the target.
function(quillora_embed_version target resource)
  cmake_path(ABSOLUTE_PATH resource BASE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  if(WIN32)
    target_sources(${target} PRIVATE ${resource}.rc)
    return()
  endif()
  string(MAKE_C_IDENTIFIER "${target}_version_resource" generate)
  add_custom_target(${generate} DEPENDS ${resource})
  add_dependencies(${target} ${generate})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${resource})
  add_custom_command(
    TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} --add-section ${QUILLORA_VERSION_SECTION}=${resource}
            --set-section-flags ${QUILLORA_VERSION_SECTION}=noload,readonly
            $<TARGET_FILE:${target}>
    COMMENT "Storing the version resource in ${target}"
    VERBATIM)
endfunction()
