# Run by CPack on the staged package tree before the .deb is made: what a
# Debian package holds beyond `make install`. The binaries lose their symbols
# and the compilers' .comment notes, the manual pages are compressed, and the
# copyright, the changelog and the lintian overrides go where Debian keeps
# them. gzip -n keeps timestamps out, so the same tree packs the same bytes.
set(root ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr)
set(doc ${root}/share/doc/${CPACK_PACKAGE_NAME})
set(files ${CPACK_OV5_SOURCE_DIR}/cmake/debian)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "failed: ${ARGN}")
  endif()
endfunction()

file(GLOB programs ${root}/bin/*)
foreach(program ${programs})
  run(${CPACK_OV5_STRIP} --strip-unneeded --remove-section=.comment --remove-section=.note
      ${program})
endforeach()

file(GLOB pages ${root}/share/man/man1/*.1)
foreach(page ${pages})
  run(gzip -9nf ${page})
endforeach()

file(MAKE_DIRECTORY ${doc} ${root}/share/lintian/overrides)
file(COPY_FILE ${files}/copyright ${doc}/copyright)
file(COPY_FILE ${files}/changelog ${doc}/changelog)
run(gzip -9nf ${doc}/changelog)
file(COPY_FILE ${files}/lintian-overrides ${root}/share/lintian/overrides/${CPACK_PACKAGE_NAME})
file(CHMOD ${doc}/copyright ${doc}/changelog.gz
     ${root}/share/lintian/overrides/${CPACK_PACKAGE_NAME}
     PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
file(CHMOD ${doc} ${root}/share/doc ${root}/share/lintian ${root}/share/lintian/overrides
     PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                 WORLD_EXECUTE)
