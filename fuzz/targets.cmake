# The fuzz targets, each fuzz/<name>_fuzz.cpp with its seeds in fuzz/corpus/<name>.
set(TAVRIN_FUZZ_TARGETS m3u_parser stream_lists category_details portal_reply)
