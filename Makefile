# Set-up commands: `make run` builds and starts the program, `make test` builds
# and runs every suite. Both install what they need first.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: deps web build run test test-native test-web test-page test-desktop bench clean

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

bench: build
	bash bench/run-all.sh $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR) dist
