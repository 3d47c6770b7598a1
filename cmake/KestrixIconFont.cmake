# The icon font embedded into the core library. Both inputs come from Debian's
# fonts-material-design-icons-iconfont: the Material Icons font and its
# name-to-code-point list (a Sass map). A small host tool joins them at build
# time into a sorted name table, keeping only names whose glyph the font has,
# and embeds the font file verbatim. Nothing of it is copied into the sources.

set(KE_ICON_FONT_FILE /usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf
  CACHE FILEPATH "Material Icons font embedded into the core library")
set(KE_ICON_CODEPOINTS_FILE /usr/share/fonts-material-design-icons-iconfont/scss/_variables.scss
  CACHE FILEPATH "Material Icons name-to-code-point list")
foreach(input KE_ICON_FONT_FILE KE_ICON_CODEPOINTS_FILE)
  if(NOT EXISTS ${${input}})
    message(FATAL_ERROR "The icon font input ${${input}} is missing — run scripts/install-deps.sh")
  endif()
endforeach()

add_executable(ke_icon_table_gen ${CMAKE_CURRENT_LIST_DIR}/GenerateIconTable.cpp)
target_link_libraries(ke_icon_table_gen PRIVATE PkgConfig::STB)
# A build tool only: keep it out of bin/, where the libraries and programs land.
set_target_properties(ke_icon_table_gen PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)

# ke_embed_icon_font(TARGET): adds the generated table and font to TARGET.
function(ke_embed_icon_font target)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/generated/IconFontData.cpp)
  add_custom_command(OUTPUT ${out}
    COMMAND ke_icon_table_gen ${KE_ICON_CODEPOINTS_FILE} ${KE_ICON_FONT_FILE} ${out}
    DEPENDS ke_icon_table_gen ${KE_ICON_CODEPOINTS_FILE} ${KE_ICON_FONT_FILE}
    COMMENT "Generating the icon table and embedding the icon font"
    VERBATIM)
  # The font enters the object through .incbin, which no dependency scanner sees.
  set_source_files_properties(${out} PROPERTIES OBJECT_DEPENDS ${KE_ICON_FONT_FILE})
  target_sources(${target} PRIVATE ${out})
endfunction()
