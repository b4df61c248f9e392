# The program's icon is drawn once, as data/sumbra.svg; every bitmap of it (the installed icon
# theme sizes, the window icon built into the program) is rendered from that drawing.
#
# sumbra_render_icons(OUT_VAR DIR SIZE...) adds the build rules for DIR/SIZE/org.sumbra.Sumbra.png
# and sets OUT_VAR to the list of those files, smallest first.
function(sumbra_render_icons out_var dir)
  set(svg ${CMAKE_SOURCE_DIR}/data/sumbra.svg)
  set(files)
  foreach(size ${ARGN})
    set(png ${dir}/${size}/org.sumbra.Sumbra.png)
    add_custom_command(
      OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}/${size}
      COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${svg}
      DEPENDS ${svg}
      VERBATIM)
    list(APPEND files ${png})
  endforeach()
  set(${out_var} ${files} PARENT_SCOPE)
endfunction()
