# make run   — set up, build (Release) and start Quorex
# make test  — set up, build and run every test: core (CTest), interface (Vitest), end to end (Playwright);
#              each phase prints its wall and CPU time as it ends. JOBS (the core count) sets the build
#              and CTest jobs, VITEST_JOBS the Vitest workers and E2E_JOBS the end-to-end files run at once
#              (Node 20's --test-timeout bounds a whole file, so e2e/package.json sizes it on the slowest
#              file when files share the machine, not on one test).
#              The end-to-end phase also runs a development program (build/test/quorex_dev, `make dev-build`)
#              for the content author window's test.
# make test SANITIZE=1 — the same with AddressSanitizer and UBSan
# make bench-ui — interface benchmarks: sort, group and filter times of large listings (Vitest), then
#                 time to first rows and sort time of 10,000 and 100,000 files in the real program, and
#                 main-thread tasks and row-count lag while a folder of 100,000 files changes ten times a second,
#                 and the crumbs at 10,000 favourites and the longest task entering a folder of 10,000 subfolders,
#                 and start-up from the page request to the first row of 10 and 100,000 files (headless
#                 Chromium, then the window under xvfb-run), the cost of performance-trace calls with traces
#                 off against an empty function and of one 16-step trace with traces on (Vitest), and the
#                 Help tab's page times and script bytes
# make fuzz  — libFuzzer (clang 14, ASan), FUZZ_TIME seconds (60) for each target in turn: the capture
#              host's native messages, DDS and BCn textures, EXIF blocks and their values' texts, PNG
#              text chunks, audio tags read and saved, binary appinfo.vdf (and its node parser) and
#              text .vdf files, ignore patterns, plug-in manifests, formula definitions and a formula
#              evaluated for one member, 7z headers and whole 7z archives, ZIP central directories,
#              config.toml loaded and saved, git's texts, search and saved-view filter trees, the
#              thumbnail decoders, archive previews through libarchive and the SQLite preview
#              (FUZZ_TARGETS picks some).
#              Each starts from its seed files in tests/fuzz/corpus/<target>; new inputs stay in
#              build/fuzz/corpus/<target>, a crashing, slow (30 s) or memory-hungry (2 GiB) input is
#              written to build/fuzz/<target>-; every target runs, and the run ends listing each
#              target with a finding and its inputs (exit status 1)

SANITIZE ?= 0
FUZZ_TIME ?= 60
FUZZ_TARGETS ?= native_message dds exif png_text audio_tags appinfo vdf_text ignore_patterns plugin_manifest \
  formula_definition formula_evaluator seven_zip_header seven_zip zip_directory config_toml git_text \
  view_filter image_decoders archive_preview sqlite_preview request_body
JOBS ?= $(shell nproc)
# Two workers more than the cores: the editor's typing files wait on frames most of their time (on
# two busy cores the whole run took 293 s with four workers, 391 s with three and 488 s with two).
VITEST_JOBS ?= $(shell echo $$(($(JOBS) + 2)))
# Three files at once: on two cores two left CPU idle, and four made each file ~45 % slower.
E2E_JOBS ?= 3
# Few cores: larger unity batches, which cost less CPU in all (see CMakeLists.txt).
UNITY_SCALE ?= $(if $(filter 1 2 3 4,$(JOBS)),2,1)
# Few cores: the test tree's library compiles at -O1, which takes a third less CPU than -O2 (the
# benchmarks' own tree keeps -O2; `make bench-ui` times the test tree's program on larger machines).
TEST_OPT ?= $(if $(filter 1 2 3 4,$(JOBS)),-O1,-O2)
# Extra arguments for the runners (scripts/test-cost adds its reporters).
VITEST_FLAGS ?=
E2E_FLAGS ?=
PHASE := scripts/phase
GENERATOR := -G Ninja

ifeq ($(SANITIZE),1)
TEST_BUILD := build/test-asan
TEST_FLAGS := -DQUOREX_SANITIZE=ON
else
TEST_BUILD := build/test
TEST_FLAGS :=
endif

.PHONY: all setup ui ui-dev build run test test-build core-objects dev-build test-core test-ui ui-tests test-e2e bench bench-ui fuzz clean

all: build

setup:
	@$(PHASE) set-up scripts/setup

# `make test` builds the development interface beside the interface, at the same time.
test: WITH_DEVELOPMENT_UI := 1

ui: setup
	@$(PHASE) "interface build" scripts/build-interfaces $(if $(WITH_DEVELOPMENT_UI),--with-development)

ui-dev: setup
	@$(if $(WITH_DEVELOPMENT_UI),,$(PHASE) "development interface build" sh -c 'cd ui && npx svelte-kit sync && QUOREX_DEVELOPMENT=1 npm run --silent build')

build: ui
	@cmake -S . -B build/release $(GENERATOR) -DCMAKE_BUILD_TYPE=Release -DQUOREX_BUILD_TESTS=OFF -DQUOREX_BUILD_BENCH=OFF >/dev/null
	@cmake --build build/release --target quorex -j $(JOBS)

run: build
	./build/release/quorex

# The test tree leaves the benchmarks out: `make bench` builds them in a tree of their own.
$(TEST_BUILD)/build.ninja:
	@cmake -S . -B $(TEST_BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=$(TEST_OPT) -g1" \
	  -DQUOREX_BUILD_BENCH=OFF -DQUOREX_GCC_LARGE_HEAP=ON $(TEST_FLAGS) >/dev/null

# Only the programs embed the interface: every other object compiles beside the interface build,
# whose two builds leave part of a small machine idle.
core-objects: setup $(TEST_BUILD)/build.ninja
	@cmake -S . -B $(TEST_BUILD) -DQUOREX_UNITY_SCALE=$(UNITY_SCALE) "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=$(TEST_OPT) -g1" >/dev/null
	@$(PHASE) "core compile" ninja -C $(TEST_BUILD) -j $(JOBS) $$(ninja -C $(TEST_BUILD) -t targets all | \
	  awk -F': ' '$$2 ~ /^C(XX)?_COMPILER__/ && $$2 !~ /_assets_/ { print $$1 }')

test-build: setup $(TEST_BUILD)/build.ninja
	@$(MAKE) --no-print-directory -j2 -o setup ui core-objects WITH_DEVELOPMENT_UI=$(WITH_DEVELOPMENT_UI)
	@$(PHASE) "core build" cmake --build $(TEST_BUILD) -j $(JOBS)

# The development program (the content author window) for its end-to-end test: the test tree's
# core with the development commands and the interface built to ui/build-dev.
dev-build: ui-dev test-build
	@$(PHASE) "development program build" cmake --build $(TEST_BUILD) --target quorex_dev -j $(JOBS)

test-core: test-build
	@cd $(TEST_BUILD) && $(CURDIR)/$(PHASE) CTest ctest --output-on-failure -j $(JOBS)
	@# CTest skips the tests that need a display; they run here one after another on one Xvfb,
	@# as the clipboard ones share its selections.
	@cd $(TEST_BUILD) && LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:fast_unwind_on_malloc=0 \
	  $(CURDIR)/$(PHASE) "display tests" xvfb-run -a ./quorex_tests --gtest_filter='Gtk*'

test-ui: ui
	@$(MAKE) --no-print-directory ui-tests

# The interface tests on the interface as built (test-build builds it in a make of its own).
ui-tests:
	@cd ui && $(CURDIR)/$(PHASE) Vitest npx vitest run --maxWorkers=$(VITEST_JOBS) $(VITEST_FLAGS)

test-e2e: test-build dev-build
	@cd e2e && QUOREX_BIN=$(CURDIR)/$(TEST_BUILD)/quorex QUOREX_DEV_BIN=$(CURDIR)/$(TEST_BUILD)/quorex_dev ASAN_OPTIONS=detect_leaks=0 E2E_JOBS=$(E2E_JOBS) \
	  E2E_FLAGS="$(E2E_FLAGS)" $(CURDIR)/$(PHASE) "end to end" npm test --silent

test: test-core ui-tests test-e2e

bench: ui
	@cmake -S . -B build/bench $(GENERATOR) -DCMAKE_BUILD_TYPE=Release -DQUOREX_BUILD_TESTS=OFF >/dev/null
	@cmake --build build/bench -j $(JOBS)
	./build/bench/quorex_bench

bench-ui: ui $(TEST_BUILD)/build.ninja
	@cmake --build $(TEST_BUILD) --target quorex -j $(JOBS)
	@cd ui && npm run --silent bench -- explorer-listing
	@QUOREX_BIN=$(CURDIR)/$(TEST_BUILD)/quorex node bench/ui_first_rows.mjs
	@QUOREX_BIN=$(CURDIR)/$(TEST_BUILD)/quorex node bench/ui_folder_changes.mjs
	@cd ui && npm run --silent bench -- navigation
	@QUOREX_BIN=$(CURDIR)/$(TEST_BUILD)/quorex node bench/ui_navigation.mjs
	@QUOREX_BIN=$(CURDIR)/$(TEST_BUILD)/quorex node bench/ui_startup.mjs
	@cd ui && npm run --silent bench -- thumbnail-service
	@QUOREX_BIN=$(CURDIR)/$(TEST_BUILD)/quorex node bench/ui_file_panel.mjs
	@cd ui && npm run --silent bench -- perf-trace
	@QUOREX_BIN=$(CURDIR)/$(TEST_BUILD)/quorex node bench/ui_help.mjs

fuzz: setup
	@cmake -S . -B build/fuzz $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang-14 \
	  -DCMAKE_CXX_COMPILER=clang++-14 -DQUOREX_FUZZ=ON -DQUOREX_BUILD_TESTS=OFF -DQUOREX_BUILD_BENCH=OFF >/dev/null
	@cmake --build build/fuzz --target fuzz_targets -j $(JOBS)
	@found=""; for target in $(FUZZ_TARGETS); do \
	  mkdir -p build/fuzz/corpus/$$target; \
	  echo "fuzz: $$target for $(FUZZ_TIME) s"; \
	  ./build/fuzz/$${target}_fuzz -max_total_time=$(FUZZ_TIME) -rss_limit_mb=2048 -timeout=30 -print_final_stats=1 \
	    -artifact_prefix=build/fuzz/$$target- build/fuzz/corpus/$$target tests/fuzz/corpus/$$target \
	    || found="$$found $$target"; \
	done; \
	if [ -n "$$found" ]; then \
	  echo "fuzz: findings in:$$found"; \
	  for target in $$found; do ls build/fuzz/$$target-* 2>/dev/null | sed 's/^/  /'; done; \
	  exit 1; \
	fi; \
	echo "fuzz: every target ran for $(FUZZ_TIME) s without a finding"

clean:
	rm -rf build
