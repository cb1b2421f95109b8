# The game draws with its own font: the front page and a round frame come out the same,
# byte for byte, with the system's fonts, with a fontconfig that offers only Noto Sans CJK
# and with one that offers no font at all. A control keeps the test from passing for
# nothing: where Noto is installed, the game told to take it from fontconfig (--font)
# draws a different frame.
#   cmake -DTUMBLE=... -DTOUCHES=tests/data/rounds/first-round.txt -DOUT=dir -P same_frames_whatever_fonts.cmake
set(noto_dir /usr/share/fonts/opentype/noto)
file(REMOVE_RECURSE "${OUT}")
foreach(fonts noto none)
  set(dirs "")
  if(fonts STREQUAL "noto")
    set(dirs "  <dir>${noto_dir}</dir>\n")
  endif()
  file(WRITE "${OUT}/${fonts}/fonts.conf"
    "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
    "${dirs}  <cachedir>${OUT}/${fonts}/cache</cachedir>\n</fontconfig>\n")
endforeach()

# shot name, fonts (system, noto, none), extra arguments; sets the picture's path in `png`.
function(draw shot fonts)
  if(fonts STREQUAL "system")
    set(env --unset=FONTCONFIG_FILE)
  else()
    set(env FONTCONFIG_FILE=${OUT}/${fonts}/fonts.conf)
  endif()
  if(shot STREQUAL "front")
    set(args --scene front --frames 5)
  else()
    set(args --scene 0 --frames 140 --touches ${TOUCHES})
  endif()
  string(JOIN "_" name ${shot} ${fonts} ${ARGN})
  string(MAKE_C_IDENTIFIER "${name}" name)
  set(png "${OUT}/${name}.png" PARENT_SCOPE)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env ${env} SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
            --unset=TUMBLE_AD_MEDIA_KEY --unset=TUMBLE_AD_CLIENT_ID --unset=TUMBLE_AD_SECRETS_FILE
            ${TUMBLE} ${args} --seed 7 --frame-time 0.0166666667 --data ${OUT}/data-${name}
            --screenshot ${OUT}/${name}.png ${ARGN}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "the ${shot} shot with the ${fonts} fonts failed (${result}): ${output}")
  endif()
endfunction()

foreach(shot front round)
  draw(${shot} system)
  set(reference "${png}")
  foreach(fonts noto none)
    draw(${shot} ${fonts})
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${reference}" "${png}"
                    RESULT_VARIABLE differs)
    if(NOT differs EQUAL 0)
      message(FATAL_ERROR "the ${shot} frame with the ${fonts} fonts (${png}) is not the one "
                          "with the system's fonts (${reference})")
    endif()
  endforeach()
  message(STATUS "the ${shot} frame is the same with the system's fonts, only Noto and none")
endforeach()

if(EXISTS "${noto_dir}/NotoSansCJK-Regular.ttc")
  draw(round noto --font "Noto Sans CJK SC")
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${reference}" "${png}"
                  RESULT_VARIABLE differs)
  if(differs EQUAL 0)
    message(FATAL_ERROR "the round drawn with Noto Sans CJK is the same frame as with the "
                        "game's own font: the fontconfig of this test offers nothing else")
  endif()
  message(STATUS "with Noto Sans CJK named, the round frame differs, as it should")
endif()
