# Two commands set up a fresh Debian 12 machine and do the work:
#   make play   installs what is missing, builds, starts the game
#   make test   installs what is missing, builds, runs the whole suite under the
#               sanitizers, then builds and checks the optimised program
.PHONY: play test bench screenshot deps dev release check-data clean kill-test

JOBS ?= $(shell nproc)

deps:
	@scripts/install-deps

dev: deps
	cmake --preset dev >/dev/null
	cmake --build --preset dev -j $(JOBS)

release: deps
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)

play: release
	build/release/hive-isles $(ARGS)

test: dev
	ctest --preset dev -j $(JOBS)
	$(MAKE) release
	build/release/hive-isles check-data
	build/release/hive-isles --headless --frames 120 --save "$$(mktemp -d)/save.db"
	scripts/kill-test 20

# The save against SIGKILL at random moments of an autoplayed game (make test runs 20 rounds).
kill-test: release
	scripts/kill-test 200

bench: release
	@for b in build/release/bench_*; do echo "== $$b"; $$b $(BENCH_ARGS) || exit 1; done

screenshot: release
	scripts/make-screenshots build/release/hive-isles

clean:
	rm -rf build
