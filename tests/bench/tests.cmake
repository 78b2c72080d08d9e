# Each benchmark runs once on small data. The generated catalogue is a fixture
# so that ctest -j never runs a reader before the generator.
add_test(NAME bench_gen_catalogue COMMAND gen_catalogue ${CMAKE_BINARY_DIR}/bench-data/catalogue --live 200 --movies 100 --series 50 --m3u 300 --live-categories 10 --vod-categories 6 --series-categories 4)
set_tests_properties(bench_gen_catalogue PROPERTIES FIXTURES_SETUP bench_catalogue)
add_test(NAME bench_m3u_parse COMMAND m3u_parse ${CMAKE_BINARY_DIR}/bench-data/catalogue/playlist.m3u)
set_tests_properties(bench_m3u_parse PROPERTIES FIXTURES_REQUIRED bench_catalogue PASS_REGULAR_EXPRESSION "m3u_parse: 300 entries")
add_test(NAME bench_m3u_parse_dump COMMAND m3u_parse ${CMAKE_BINARY_DIR}/bench-data/catalogue/playlist.m3u --dump)
set_tests_properties(bench_m3u_parse_dump PROPERTIES FIXTURES_REQUIRED bench_catalogue PASS_REGULAR_EXPRESSION "\\{\"name\":\"All\",\"apiId\":\"All\",\"type\":0\\}")
# Start-up of the staged player, exec to first frame, on its own Xvfb display.
tavrin_add_xvfb_test(NAME bench_startup SCREEN 1280x720 TIMEOUT 120
  COMMAND $<TARGET_FILE:startup> --runs 1 --ondrel ${TAVRIN_STAGE_DIR}/ondrel)
set_tests_properties(bench_startup PROPERTIES
  PASS_REGULAR_EXPRESSION "startup: median exec to first frame [0-9.]+ ms over 1 runs")
add_test(NAME bench_db_store COMMAND db_store --count 2000)
set_tests_properties(bench_db_store PROPERTIES
  PASS_REGULAR_EXPRESSION "db_store: 2000 rows, service [0-9]+ rows/s, bare [0-9]+ rows/s, ratio [0-9.]+" TIMEOUT 120)
add_test(NAME bench_grid_open COMMAND grid_open --runs 1)
set_tests_properties(bench_grid_open PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
  PASS_REGULAR_EXPRESSION "grid_open: 50 items [0-9.]+ ms [0-9]+ widgets, 50000 items [0-9.]+ ms [0-9]+ widgets" TIMEOUT 120)
# One synchronisation of the small catalogue served as an Xtream panel by the benchmark itself.
add_test(NAME bench_sync COMMAND sync_bench --serve ${CMAKE_BINARY_DIR}/bench-data/catalogue --data-dir ${CMAKE_BINARY_DIR}/bench-data/sync-db)
set_tests_properties(bench_sync PROPERTIES FIXTURES_REQUIRED bench_catalogue
  PASS_REGULAR_EXPRESSION "sync_bench: 20 categories, 350 channels, [0-9]+ ms; decode [0-9.]+x walk, store [0-9.]+x insert, run [0-9.]+x limits, peak [0-9]+ MB" TIMEOUT 120)
# The same catalogue's playlist as an M3U address playlist: the panel's password stands in its
# address and in every entry, and nothing the run leaves in its data folder may hold it.
add_test(NAME bench_sync_m3u COMMAND bash -c "\"$0\" --serve-m3u \"$1\" --data-dir \"$2\"; grep -rl -a bench_pass \"$2\" | sed 's/^/holds the password: /'"
  $<TARGET_FILE:sync_bench> ${CMAKE_BINARY_DIR}/bench-data/catalogue ${CMAKE_BINARY_DIR}/bench-data/sync-m3u-db)
set_tests_properties(bench_sync_m3u PROPERTIES FIXTURES_REQUIRED bench_catalogue
  FAIL_REGULAR_EXPRESSION "holds the password" PASS_REGULAR_EXPRESSION "sync_bench: [0-9]+ categories, 300 channels, [0-9]+ ms; store [0-9.]+x insert, run [0-9.]+x limits, peak [0-9]+ MB" TIMEOUT 120)
add_test(NAME bench_search_filter COMMAND search_filter --live 200 --movies 100 --series 50 --rounds 1)
set_tests_properties(bench_search_filter PROPERTIES
  PASS_REGULAR_EXPRESSION "search_filter: 350 hits, 44 queries, median [0-9.]+ us per query" TIMEOUT 120)
add_test(NAME bench_browse COMMAND browse --channels 3000 --categories 10 --rounds 1)
set_tests_properties(bench_browse PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
  PASS_REGULAR_EXPRESSION "browse: widgets [0-9]+ before scrolling, [0-9]+ after; resident [0-9]+ kB before, [0-9]+ kB after" TIMEOUT 120)
add_test(NAME bench_search_screen COMMAND search_screen --live 200 --movies 100 --series 50 --rounds 1)
set_tests_properties(bench_search_screen PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
  PASS_REGULAR_EXPRESSION "search_screen: first keystroke to paint [0-9.]+ ms, longest UI stall [0-9]+ ms\nsearch_screen: 350 hits, [0-9]+ keystrokes, median [0-9.]+ ms, worst [0-9.]+ ms" TIMEOUT 120)
add_test(NAME bench_catalogue_memory COMMAND catalogue_memory --serve ${CMAKE_BINARY_DIR}/bench-data/catalogue --data-dir ${CMAKE_BINARY_DIR}/bench-data/memory-db)
set_tests_properties(bench_catalogue_memory PROPERTIES FIXTURES_REQUIRED bench_catalogue ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
  PASS_REGULAR_EXPRESSION "catalogue_memory: 350 items, resident [0-9]+ MB after the sync and a visit of each browser, peak [0-9]+ MB" TIMEOUT 120)
