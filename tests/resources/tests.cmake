# Fuzz targets of the resource readers, replayed over their corpora as ctest cases.
set(resources_fuzz ${CMAKE_CURRENT_SOURCE_DIR}/resources/fuzz)
nx2_fuzz_target(package CORPUS ${resources_fuzz}/corpus/package SOURCES ${resources_fuzz}/PackageFuzz.cc)
nx2_fuzz_target(zip CORPUS ${resources_fuzz}/corpus/zip SOURCES ${resources_fuzz}/ZipFuzz.cc)
nx2_fuzz_target(png CORPUS ${resources_fuzz}/corpus/png SOURCES ${resources_fuzz}/PngFuzz.cc)
nx2_fuzz_target(jpeg CORPUS ${resources_fuzz}/corpus/jpeg SOURCES ${resources_fuzz}/JpegFuzz.cc)
nx2_fuzz_target(pkm CORPUS ${resources_fuzz}/corpus/pkm SOURCES ${resources_fuzz}/PkmFuzz.cc)
nx2_fuzz_target(xml CORPUS ${resources_fuzz}/corpus/xml SOURCES ${resources_fuzz}/XmlFuzz.cc)
nx2_fuzz_target(font CORPUS ${resources_fuzz}/corpus/font SOURCES ${resources_fuzz}/FontFuzz.cc)
