# Set-up commands: `make run` builds and starts the program, `make test` builds
# and runs every suite. Both install what they need first.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: deps web build run test test-native test-web test-page test-desktop test-sanitize fuzz bench clean

deps:
	bash scripts/install-deps

web: deps
	@if [ -f web/package.json ]; then cd web && npm run build; fi

build: web
	cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS)
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	./$(BUILD_DIR)/zelvora

test-native: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

test-web: web
	@if [ -f web/package.json ]; then cd web && npm test; fi

test-page: web
	@if [ -f web/tests/page/run.mjs ]; then cd web && npm run test:page; fi

test-desktop: build
	@if [ -f tests/desktop/run.sh ]; then bash tests/desktop/run.sh $(BUILD_DIR); fi

test: test-native test-web test-page test-desktop

# The native suites (zelvora-ipc included) built with the address and
# undefined-behaviour sanitisers.
test-sanitize: web
	cmake -S . -B build-sanitize -DZELVORA_SANITIZE=ON -DZELVORA_BUILD_DESKTOP=OFF $(CMAKE_FLAGS)
	cmake --build build-sanitize -j $(JOBS)
	cd build-sanitize && ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS)

# Each fuzz target for FUZZ_SECONDS, starting from its corpus in fuzz/corpus.
FUZZ_SECONDS ?= 60
fuzz: web
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -DZELVORA_FUZZ=ON -DZELVORA_BUILD_DESKTOP=OFF \
	  -DZELVORA_BUILD_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build build-fuzz -j $(JOBS) --target request_fuzz import_fuzz page_sql_fuzz
	for target in request import page_sql; do \
	  mkdir -p build-fuzz/corpus/$$target && \
	  ASAN_OPTIONS=detect_leaks=0 ./build-fuzz/$${target}_fuzz -max_total_time=$(FUZZ_SECONDS) -max_len=65536 \
	    build-fuzz/corpus/$$target fuzz/corpus/$$target || exit 1; \
	done

bench: build
	bash bench/run-all.sh $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR) build-sanitize build-fuzz dist
