# cmake -DSOURCE=<gnome-extension folder> -DFLAVOUR=43|45 -DOUT=<folder> -P assemble.cmake
foreach(name metadata.json extension.js)
  configure_file(${SOURCE}/${FLAVOUR}/${name} ${OUT}/${name} COPYONLY)
endforeach()
configure_file(${SOURCE}/org.torebina.ShellRecorder.xml ${OUT}/org.torebina.ShellRecorder.xml
               COPYONLY)
file(READ ${SOURCE}/recorder.js core)
if(FLAVOUR STREQUAL "45")
  string(APPEND core "\nexport {BUS_NAME, OBJECT_PATH, INTERFACE, Recorder, ShellDesktop};\n")
endif()
file(WRITE ${OUT}/recorder.js "${core}")
