# Flags every target of the project shares, through one interface target.
add_library(quillora_cfg INTERFACE)
add_library(quillora::cfg ALIAS quillora_cfg)
target_compile_features(quillora_cfg INTERFACE cxx_std_20)
target_compile_options(quillora_cfg INTERFACE
  -Wall -Wextra -Wpedantic
  $<$<CONFIG:Debug>:-D_GLIBCXX_ASSERTIONS>)

# Stricter warnings for the targets with the property QUILLORA_STRICT_WARNINGS: the program and
# the component, whose index and length arithmetic they keep honest (set per folder with
# quillora_strict_warnings). Tests and benchmarks go without.
set(strict_c -Wshadow -Wconversion -Wsign-conversion -Wcast-qual)
set(strict_cxx ${strict_c} -Wold-style-cast -Wnon-virtual-dtor -Woverloaded-virtual)
set(strict "$<BOOL:$<TARGET_PROPERTY:QUILLORA_STRICT_WARNINGS>>")
target_compile_options(quillora_cfg INTERFACE
  "$<${strict}:$<$<COMPILE_LANGUAGE:C>:${strict_c}>>"
  "$<${strict}:$<$<COMPILE_LANGUAGE:CXX>:${strict_cxx}>>")

# quillora_strict_warnings(<folder>): every target defined in the folder and below it.
function(quillora_strict_warnings dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  if(targets)
    set_property(TARGET ${targets} PROPERTY QUILLORA_STRICT_WARNINGS ON)
  endif()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    quillora_strict_warnings(${subdir})
  endforeach()
endfunction()

if(QUILLORA_WERROR)
  target_compile_options(quillora_cfg INTERFACE -Werror)
endif()

if(QUILLORA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer -D_GLIBCXX_ASSERTIONS)
  add_link_options(-fsanitize=address,undefined)
endif()
if(QUILLORA_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
if(QUILLORA_UNSIGNED_CHAR)
  add_compile_options(-funsigned-char)
endif()
