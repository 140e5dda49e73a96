# The fuzz targets and the libraries each links. Included by fuzz/CMakeLists.txt, which builds
# them for libFuzzer, and by tests/CMakeLists.txt, which builds each into a replay program.
set(SKILLEDITOR_FUZZ_DIR ${CMAKE_CURRENT_LIST_DIR})
set(SKILLEDITOR_FUZZ_TARGETS
  skillname_table
  skillgrp_table
  skillsoundgrp_table
  text_fields
  codec_decode
  cell_int
  cell_float
  float_roundtrip
  grid_store_save
  sheet_read
  cell_paste
)
set(SKILLEDITOR_FUZZ_LIBS_skillname_table tables celltext)
set(SKILLEDITOR_FUZZ_LIBS_skillgrp_table tables celltext)
set(SKILLEDITOR_FUZZ_LIBS_skillsoundgrp_table tables celltext)
set(SKILLEDITOR_FUZZ_LIBS_text_fields tables)
set(SKILLEDITOR_FUZZ_LIBS_codec_decode l2encdec_core)
set(SKILLEDITOR_FUZZ_LIBS_cell_int celltext)
set(SKILLEDITOR_FUZZ_LIBS_cell_float celltext)
set(SKILLEDITOR_FUZZ_LIBS_float_roundtrip celltext)
set(SKILLEDITOR_FUZZ_LIBS_grid_store_save document)
set(SKILLEDITOR_FUZZ_LIBS_sheet_read sheets)
set(SKILLEDITOR_FUZZ_LIBS_cell_paste gridstore)
