# Font files embedded whole into an engine library, read in place at run time.
# Every font comes from a Debian package (scripts/install-deps.sh installs it):
#   fonts-roboto-unhinted  Roboto Condensed Bold and Regular, the UI faces
#   fonts-proggy           the small pixel font of the scene UI's font atlas
# Nothing of them is copied into the sources.

set(KE_UI_FONT_BOLD_FILE /usr/share/fonts/truetype/roboto/unhinted/RobotoCondensed-Bold.ttf
  CACHE FILEPATH "Bold UI face embedded into the core library")
set(KE_UI_FONT_REGULAR_FILE /usr/share/fonts/truetype/roboto/unhinted/RobotoCondensed-Regular.ttf
  CACHE FILEPATH "Regular UI face embedded into the core library")
set(KE_ATLAS_FONT_FILE /usr/share/fonts/truetype/proggy/ProggyTiny.ttf
  CACHE FILEPATH "Pixel font of the scene UI's built-in font atlas")

# ke_embed_font(TARGET SYMBOL FILE): adds a generated source to TARGET that
# defines the hidden C symbols SYMBOL and SYMBOL_end around the file's bytes.
# The file's hash stands in the source so that ccache sees a changed font.
function(ke_embed_font target symbol file)
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "The font ${file} is missing — run scripts/install-deps.sh")
  endif()
  file(SHA256 ${file} digest)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
  if(file MATCHES "[\"\\\\]")
    message(FATAL_ERROR "The font path ${file} holds a quote or a backslash, which .incbin cannot take")
  endif()
  set(out ${CMAKE_CURRENT_BINARY_DIR}/generated/${symbol}.cpp)
  file(CONFIGURE OUTPUT ${out} CONTENT "// Generated at configure time: embeds ${file}
// (sha256 ${digest}).

extern \"C\" {
__attribute__((visibility(\"hidden\"))) extern const unsigned char ${symbol}[];
__attribute__((visibility(\"hidden\"))) extern const unsigned char ${symbol}_end[];
}

asm(\".pushsection .rodata.${symbol}, \\\"a\\\", @progbits\\n\"
    \".balign 16\\n\"
    \".globl ${symbol}\\n\"
    \".hidden ${symbol}\\n\"
    \"${symbol}:\\n\"
    \".incbin \\\"${file}\\\"\\n\"
    \".globl ${symbol}_end\\n\"
    \".hidden ${symbol}_end\\n\"
    \"${symbol}_end:\\n\"
    \".popsection\\n\");
" @ONLY)
  # The font enters the object through .incbin, which no dependency scanner sees.
  set_source_files_properties(${out} PROPERTIES OBJECT_DEPENDS ${file})
  target_sources(${target} PRIVATE ${out})
endfunction()
