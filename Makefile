# Two commands set up a fresh Debian 12 machine and do the work:
#   make play   installs what building and playing need (nothing more), builds the program
#               alone (build/release/hive-isles) and starts the game
#   make test   installs what the tests need too, checks the C++ style, builds and runs the whole
#               suite under the sanitizers, then builds and checks the optimised program, its
#               install, its .deb and the browser build, runs 20 rounds of the kill test and each
#               fuzz target for FUZZ_TEST_SECONDS
# Every build uses JOBS parallel jobs (default: the machine's cores): make play JOBS=2.
# The browser build: make web (build/web), make web-serve (on 127.0.0.1, PORT=8080),
# make web-test (the page played as on a phone in Chromium, Firefox ESR and WebKitGTK),
# make web-figures (sizes, transfers, IndexedDB writes, frame rates; WEB_BASE=DIR puts the
# same figures of another build's build/web beside them).
#   make fuzz   runs each fuzz target for FUZZ_SECONDS (default ten minutes)
#   make fuzz-long  runs each fuzz target for an hour (FUZZ_LONG_SECONDS), one after the other
.PHONY: play test bench screenshot deps dev release package install format format-check fuzz-build fuzz fuzz-long clean kill-test balance web web-serve web-test web-figures

JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 600
FUZZ_TEST_SECONDS ?= 30
# An input that runs this long is a hang. make fuzz is strict; make test's short runs allow for a
# machine busy with everything else (an input that replays in half a second took over ten).
FUZZ_TIMEOUT ?= 10
FUZZ_TEST_TIMEOUT ?= 120
FUZZ_LONG_SECONDS ?= 3600
PREFIX ?= /usr/local

deps:
	@scripts/install-deps

dev:
	@scripts/install-deps test
	cmake --preset dev >/dev/null
	cmake --build --preset dev -j $(JOBS)

# The optimised program alone: no tests, no benchmarks (make bench adds them to the same tree).
release: deps
	cmake --preset release -DHIVE_BENCH=OFF >/dev/null
	cmake --build --preset release -j $(JOBS) --target hive-isles

# The fuzz targets and the libraries under them, built by clang with both sanitizers.
fuzz-build: deps
	@scripts/install-deps fuzz
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz -j $(JOBS) --target fuzz_targets

fuzz: fuzz-build
	FUZZ_TIMEOUT=$(FUZZ_TIMEOUT) scripts/run-fuzz $(FUZZ_SECONDS)

# Millions of inputs per target: for a night, not for make test.
fuzz-long: fuzz-build
	FUZZ_TIMEOUT=$(FUZZ_TIMEOUT) scripts/run-fuzz $(FUZZ_LONG_SECONDS)

play: release
	build/release/hive-isles $(ARGS)

test: format-check dev
	ctest --preset dev -j $(JOBS)
	$(MAKE) --no-print-directory release
	build/release/hive-isles check-data
	build/release/hive-isles --headless --frames 120 --save "$$(mktemp -d)/save.db"
	scripts/install-test build/release
	$(MAKE) --no-print-directory package
	scripts/kill-test 20
	$(MAKE) web-test
	$(MAKE) fuzz FUZZ_SECONDS=$(FUZZ_TEST_SECONDS) FUZZ_TIMEOUT=$(FUZZ_TEST_TIMEOUT)

# Levels 1 to 12 with the autoplayer (seed 7) and the simulated player: docs/balance.md and its plots;
# fails when a level is stuck or a later round takes more than 1.5 times the third island.
balance: release
	@scripts/install-deps balance
	scripts/balance-report build/release/hive-isles

# The save against SIGKILL at random moments of an autoplayed game (make test runs 20 rounds).
kill-test: release
	scripts/kill-test 200

# The benchmarks, then the window's frame rate and CPU under a software GL (scripts/window-figures).
bench: release
	@scripts/install-deps bench
	cmake --preset release -DHIVE_BENCH=ON >/dev/null
	cmake --build --preset release -j $(JOBS) --target benchmarks
	@for b in build/release/bench_*; do echo "== $$b"; $$b $(BENCH_ARGS) || exit 1; done
	@echo "== scripts/window-figures"; scripts/window-figures build/release/hive-isles

screenshot: release
	scripts/make-screenshots build/release/hive-isles

# emcc runs its tools under node and wants Debian's node modules.
WEB_ENV := NODE_PATH=/usr/share/nodejs
WEB_NODE := build/web-test/node_modules
PORT ?= 8080

web: deps
	@scripts/install-deps web
	$(WEB_ENV) cmake --preset web >/dev/null
	$(WEB_ENV) cmake --build --preset web -j $(JOBS)

web-serve: web
	scripts/web-serve.cjs build/web $(PORT)

$(WEB_NODE)/playwright-core/package.json: tests/web/package.json tests/web/package-lock.json
	mkdir -p build/web-test
	cp tests/web/package.json tests/web/package-lock.json build/web-test/
	cd build/web-test && npm ci --no-audit --no-fund --loglevel=error
	touch $@

web-test: web $(WEB_NODE)/playwright-core/package.json
	@scripts/install-deps webtest
	rm -rf build/web-test/screenshots
	NODE_PATH=$(CURDIR)/$(WEB_NODE) node tests/web/web_test.cjs build/web build/web-test/screenshots

web-figures: web $(WEB_NODE)/playwright-core/package.json
	@scripts/install-deps webtest
	@total=0; for f in build/web/hive-isles.wasm build/web/hive-isles.js build/web/hive-isles.data; do \
	  gz=$$(gzip -9 -c $$f | wc -c); total=$$((total + gz)); \
	  echo "$$f: $$(stat -c %s $$f) bytes, $$gz gzipped"; done; \
	  echo "a cold start downloads $$total bytes gzipped (wasm, script and data)"
	NODE_PATH=$(CURDIR)/$(WEB_NODE) node tests/web/web_test.cjs build/web build/web-test/figures --figures \
	  $(if $(WEB_BASE),--base=$(WEB_BASE))

# The .deb of the optimised program with its data, man page, metainfo and icons, in build/release
# (sudo apt install ./build/release/hive-isles_*.deb); lintian and appstreamcli check it.
package: release
	@scripts/install-deps package
	cmake --build --preset release -j $(JOBS) --target hive_docs
	cd build/release && cpack -G DEB >/dev/null
	scripts/check-package build/release

# Into PREFIX (default /usr/local): the program in PREFIX/games, its data in PREFIX/share/games.
install: release
	cmake --build --preset release -j $(JOBS) --target hive_docs
	cmake --install build/release --prefix "$(PREFIX)"

# Applies .clang-format to every C++ file; scripts/check-format lists the files it would change.
format:
	@scripts/install-deps format
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

# make test refuses a tree that make format would change.
format-check:
	@scripts/install-deps format
	@scripts/check-format

clean:
	rm -rf build
