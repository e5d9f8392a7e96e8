# korvane_protobuf(<target> ROOT <import folder> PROTOS <file.proto>...)
# Generates the C++ code of the schemas into the build tree (generated code is
# never committed), compiles it into the target and gives the target and its
# users the generated headers ("<folder below ROOT>/<name>.pb.h") and the
# protobuf library. Schemas import each other relative to ROOT.
find_package(Protobuf 3.21 REQUIRED)

set(KORVANE_PROTO_OUT ${CMAKE_BINARY_DIR}/proto CACHE INTERNAL "Folder of the generated protobuf code")

function(korvane_protobuf target)
  cmake_parse_arguments(K "" "ROOT" "PROTOS" ${ARGN})
  file(MAKE_DIRECTORY ${KORVANE_PROTO_OUT})
  protobuf_generate(TARGET ${target} LANGUAGE cpp PROTOS ${K_PROTOS}
                    IMPORT_DIRS ${K_ROOT} PROTOC_OUT_DIR ${KORVANE_PROTO_OUT})
  target_include_directories(${target} PUBLIC ${KORVANE_PROTO_OUT})
  target_link_libraries(${target} PUBLIC protobuf::libprotobuf)
endfunction()
