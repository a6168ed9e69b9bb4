# The local DTD folder "http/" beside the built and the installed programs, laid
# out at build time from Debian's w3c-sgml-lib package by DossierDTDConstruire.cmake.
#
#   marbelune_dossier_dtd(<target>... [SI_PRESENTES <target>...])
# gives each target the folder beside its executable; the targets after
# SI_PRESENTES are skipped when they are not defined (optional parts of the build).

set(MARBELUNE_W3C_CATALOGUE "/etc/xml/w3c-sgml-lib.xml" CACHE FILEPATH
    "XML catalog of Debian's w3c-sgml-lib package, source of the local DTD folder")

# The catalogs that the package's catalog delegates to are read at build time:
# check them now, so that a missing package stops the configure step.
set(_marbelune_catalogues_dtd "${MARBELUNE_W3C_CATALOGUE}")
if(EXISTS "${MARBELUNE_W3C_CATALOGUE}")
  file(READ "${MARBELUNE_W3C_CATALOGUE}" _marbelune_texte_catalogue)
  string(REGEX MATCHALL "catalog=\"file://[^\"]*\"" _marbelune_delegues "${_marbelune_texte_catalogue}")
  foreach(_marbelune_delegue IN LISTS _marbelune_delegues)
    string(REGEX REPLACE "^catalog=\"file://([^\"]*)\"$" "\\1" _marbelune_delegue "${_marbelune_delegue}")
    list(APPEND _marbelune_catalogues_dtd "${_marbelune_delegue}")
  endforeach()
  list(REMOVE_DUPLICATES _marbelune_catalogues_dtd)
endif()
foreach(_marbelune_catalogue IN LISTS _marbelune_catalogues_dtd)
  if(NOT EXISTS "${_marbelune_catalogue}")
    message(FATAL_ERROR
      "The local DTD folder is made from Debian's w3c-sgml-lib package, and "
      "${_marbelune_catalogue} does not exist.\n"
      "Install the package:  sudo apt-get install w3c-sgml-lib\n"
      "(or give its catalog with -DMARBELUNE_W3C_CATALOGUE=<path>).")
  endif()
endforeach()

set(_MARBELUNE_SCRIPT_DTD "${CMAKE_CURRENT_LIST_DIR}/DossierDTDConstruire.cmake")

# One rule per output folder: every executable of a folder shares its "http/".
function(_marbelune_regle_dossier_dtd dossier resultat)
  string(MD5 cle "${dossier}")
  string(SUBSTRING "${cle}" 0 8 cle)
  set(cible "marbelune_dossier_dtd_${cle}")
  if(NOT TARGET ${cible})
    set(temoin "${CMAKE_BINARY_DIR}/DossierDTD-${cle}.txt")
    # A file inside the folder is an output too, so deleting the folder rebuilds it.
    set(sentinelle "${dossier}/http/www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd")
    add_custom_command(
      OUTPUT "${temoin}" "${sentinelle}"
      COMMAND "${CMAKE_COMMAND}"
              "-DCATALOGUE=${MARBELUNE_W3C_CATALOGUE}"
              "-DDESTINATION=${dossier}/http"
              "-DTEMOIN=${temoin}"
              "-DSENTINELLE=${sentinelle}"
              -P "${_MARBELUNE_SCRIPT_DTD}"
      DEPENDS "${_MARBELUNE_SCRIPT_DTD}" ${_marbelune_catalogues_dtd}
      COMMENT "Laying out the local DTD folder ${dossier}/http"
      VERBATIM)
    add_custom_target(${cible} ALL DEPENDS "${temoin}" "${sentinelle}")
  endif()
  set(${resultat} ${cible} PARENT_SCOPE)
endfunction()

function(marbelune_dossier_dtd)
  cmake_parse_arguments(PARSE_ARGV 0 ARG "" "" "SI_PRESENTES")
  set(cibles ${ARG_UNPARSED_ARGUMENTS})
  foreach(cible IN LISTS ARG_UNPARSED_ARGUMENTS)
    if(NOT TARGET ${cible})
      message(FATAL_ERROR "marbelune_dossier_dtd: ${cible} is not a target")
    endif()
  endforeach()
  foreach(cible IN LISTS ARG_SI_PRESENTES)
    if(TARGET ${cible})
      list(APPEND cibles ${cible})
    endif()
  endforeach()

  foreach(cible IN LISTS cibles)
    get_target_property(dossier ${cible} RUNTIME_OUTPUT_DIRECTORY)
    if(NOT dossier)
      get_target_property(dossier ${cible} BINARY_DIR)
    endif()
    _marbelune_regle_dossier_dtd("${dossier}" regle)
    add_dependencies(${cible} ${regle})

    # Installed programs go to bin/ (install(TARGETS ... RUNTIME DESTINATION bin)).
    get_property(installe GLOBAL PROPERTY MARBELUNE_DOSSIER_DTD_INSTALLE)
    if(NOT installe)
      set_property(GLOBAL PROPERTY MARBELUNE_DOSSIER_DTD_INSTALLE TRUE)
      install(DIRECTORY "${dossier}/http/" DESTINATION bin/http)
    endif()
  endforeach()
endfunction()
