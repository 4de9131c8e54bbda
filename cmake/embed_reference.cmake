# Writes a C++ source that holds the shipped reference tables as string views.
# Run as: cmake -DSRC_DIR=<data/reference> -DOUT=<file.cpp> -P embed_reference.cmake
set(content "// Generated from data/reference at build time. Do not edit.\n#include \"store/reference_data.h\"\n\nnamespace zim::reference {\n")
foreach(pair "estadoMunicipioTsv;estado_municipio.tsv" "servicoTsv;servico.tsv" "servicoDetalheTsv;servico_detalhe.tsv")
  list(GET pair 0 var)
  list(GET pair 1 file)
  file(READ "${SRC_DIR}/${file}" data)
  string(APPEND content "extern const std::string_view ${var};\nconst std::string_view ${var} = R\"ZIMREF(${data})ZIMREF\";\n")
endforeach()
string(APPEND content "}  // namespace zim::reference\n")
file(WRITE "${OUT}.tmp" "${content}")
execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different "${OUT}.tmp" "${OUT}")
