# Every score in assets/sound renders to a WAV in the build tree, which lame encodes to the
# packaged path the game plays: assets/sound/<kind>/NAME.score -> generated_assets/音频/NAME.mp3.
# Each file depends on its score and on the synthesiser, so only what changed renders again.
function(veltmar_sound_targets)
  find_program(LAME_PROGRAM lame)
  if(NOT LAME_PROGRAM)
    message(WARNING "lame not found (scripts/setup installs it): the game will be silent")
    return()
  endif()
  set(wav_dir ${CMAKE_BINARY_DIR}/sound_render)
  set(out_dir ${VELTMAR_GENERATED_ASSETS}/音频)
  file(MAKE_DIRECTORY ${wav_dir} ${out_dir})
  # Music: joint stereo, variable rate around 130 kbit/s; effects a little finer.
  set(lame_music -V5 -q2)
  set(lame_effects -V4 -q2)
  set(outputs)
  foreach(kind music effects)
    file(GLOB scores CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/sound/${kind}/*.score)
    foreach(score ${scores})
      get_filename_component(name ${score} NAME_WLE)
      set(wav ${wav_dir}/${name}.wav)
      set(mp3 ${out_dir}/${name}.mp3)
      add_custom_command(OUTPUT ${wav}
        COMMAND veltmar_synth ${score} ${wav}
        DEPENDS ${score} veltmar_synth
        COMMENT "Rendering ${name}"
        VERBATIM)
      add_custom_command(OUTPUT ${mp3}
        COMMAND ${LAME_PROGRAM} --quiet --noreplaygain ${lame_${kind}} ${wav} ${mp3}
        DEPENDS ${wav}
        COMMENT "Encoding 音频/${name}.mp3"
        VERBATIM)
      list(APPEND outputs ${mp3})
    endforeach()
  endforeach()
  add_custom_target(veltmar_sound ALL DEPENDS ${outputs})
endfunction()
