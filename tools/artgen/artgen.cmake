# Included from the top directory, before the libraries: ninja starts the edges written first,
# and the art generator and its rendering (half a minute) are the build's longest chain.
#
# The art generator and the build's art: authored SVGs (assets/art) and generated ones,
# rasterised by rsvg-convert into generated_assets/美术素材, which the packaged-folder
# lookup searches. Without rsvg-convert the game still builds and draws placeholders.

if(VELTMAR_ASSETS_FROM)
  # The art comes from another build's folder: nothing to render here.
  add_custom_target(art)
  return()
endif()

set(artgen_sources
  artgen_main.cpp
  art_people.cpp
  art_landscapes.cpp
  art_frames.cpp
  art_icons.cpp
  art_sheets.cpp
  art_titles.cpp
  art_sect_home.cpp
  art_features.cpp
  art_battle.cpp
  art_facility_screens.cpp
  art_challenge.cpp
  art_equipment.cpp
  art_creatures.cpp
  art_encounter_unknown.cpp
  art_xunyuan_settings.cpp
  art_xuhai_gear.cpp
  art_xuhai_voyage.cpp
  art_xunyuan_popup.cpp
  art_auto_xunyuan.cpp
  art_item_icons.cpp
  art_tianji.cpp
  art_figures.cpp
  art_xuhai_map.cpp
  art_yunyou.cpp
  gif_writer.cpp
  art_daily.cpp
)
list(TRANSFORM artgen_sources PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
add_executable(artgen ${artgen_sources})
# The docs and by-hand commands run it as build/tools/artgen/artgen.
set_target_properties(artgen PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools/artgen)
# The extra-loot atlas is a WebP: encoded losslessly with libwebp (Debian: libwebp-dev).
pkg_check_modules(WEBP REQUIRED IMPORTED_TARGET libwebp)
target_link_libraries(artgen PRIVATE PkgConfig::SDL2 PkgConfig::WEBP nlohmann_json::nlohmann_json)
# The route maps are painted under their layouts.
target_compile_definitions(artgen PRIVATE VELTMAR_SCENES="${CMAKE_SOURCE_DIR}/assets/scenes")
target_compile_features(artgen PRIVATE cxx_std_20)

find_program(VELTMAR_RSVG_CONVERT rsvg-convert)
set(VELTMAR_ART_OUT ${VELTMAR_GENERATED_ASSETS})
if(VELTMAR_RSVG_CONVERT)
  file(GLOB_RECURSE VELTMAR_HAND_SVGS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/art/*.svg)
  file(GLOB VELTMAR_MAP_LAYOUTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/scenes/xuhai_map_*_layout.json)
  # Programs that must run with the art link after this stamp (LINK_DEPENDS), not compile after it.
  set(VELTMAR_ART_STAMP ${VELTMAR_ART_OUT}/.rendered)
  add_custom_command(
    OUTPUT ${VELTMAR_ART_STAMP}
    COMMAND artgen --hand ${CMAKE_SOURCE_DIR}/assets/art --svg ${CMAKE_BINARY_DIR}/art_svg
            --out ${VELTMAR_ART_OUT} --rsvg ${VELTMAR_RSVG_CONVERT}
    COMMAND ${CMAKE_COMMAND} -E touch ${VELTMAR_ART_STAMP}
    DEPENDS artgen ${VELTMAR_HAND_SVGS} ${VELTMAR_MAP_LAYOUTS}
    COMMENT "Rendering the art"
    VERBATIM)
  add_custom_target(art ALL DEPENDS ${VELTMAR_ART_STAMP})
  # docs/screenshots/art-sheet.png: every picture on one page.
  add_custom_target(art_sheet
    COMMAND artgen --out ${VELTMAR_ART_OUT} --rsvg ${VELTMAR_RSVG_CONVERT}
            --sheet ${CMAKE_SOURCE_DIR}/docs/screenshots/art-sheet.png
    DEPENDS art
    VERBATIM)
else()
  message(WARNING "rsvg-convert not found (Debian: librsvg2-bin): the game's art is not rendered")
  add_custom_target(art)
endif()
