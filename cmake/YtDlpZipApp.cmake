# Builds the yt-dlp engine's packaged program at build time (cmake -P): the yt_dlp package found at
# PACKAGE, made into a Python zip application at OUTPUT whose interpreter is PYTHON, staged in STAGING.
# Laid out as yt-dlp's own release zip is (its __main__.py at the top), so that yt-dlp knows itself as
# that build and can update itself in place.
foreach(name PYTHON PACKAGE STAGING OUTPUT)
  if(NOT DEFINED ${name})
    message(FATAL_ERROR "YtDlpZipApp.cmake needs -D${name}=...")
  endif()
endforeach()

file(REMOVE_RECURSE ${STAGING})
file(COPY ${PACKAGE}/ DESTINATION ${STAGING}/yt_dlp FILES_MATCHING PATTERN "*.py" PATTERN "__pycache__" EXCLUDE)
file(RENAME ${STAGING}/yt_dlp/__main__.py ${STAGING}/__main__.py)

# Debian marks its build as installed by the package manager, which makes yt-dlp refuse every update.
set(version_file ${STAGING}/yt_dlp/version.py)
file(READ ${version_file} version)
foreach(name VARIANT UPDATE_HINT)
  if(NOT version MATCHES "\n${name} = [^\n]*")
    message(FATAL_ERROR "${PACKAGE}/version.py sets no ${name}")
  endif()
  string(REGEX REPLACE "\n${name} = [^\n]*" "\n${name} = None" version "${version}")
endforeach()
file(WRITE ${version_file} "${version}")

# Compiled beside each module, so that no run compiles the whole package again (it halves a run's start).
# Kept unchecked against their sources, which stay for an interpreter of another version to fall back to.
execute_process(COMMAND ${PYTHON} -I -m compileall -q -b --invalidation-mode unchecked-hash ${STAGING}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "compileall could not compile ${STAGING}")
endif()

get_filename_component(output_dir ${OUTPUT} DIRECTORY)
file(MAKE_DIRECTORY ${output_dir})
execute_process(COMMAND ${PYTHON} -I -m zipapp ${STAGING} --python ${PYTHON} --compress --output ${OUTPUT}.new
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "zipapp could not build ${OUTPUT}")
endif()
file(CHMOD ${OUTPUT}.new PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
file(RENAME ${OUTPUT}.new ${OUTPUT})
file(REMOVE_RECURSE ${STAGING})
