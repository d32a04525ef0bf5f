# Entry points: `make run` and `make test`. Everything else is a step of them.
SHELL := /bin/bash
export NODE_PATH := /usr/share/nodejs
export CCACHE_DIR ?= $(HOME)/.cache/brimlet-ccache
# Relative paths in the cache keys, so that a fresh clone elsewhere hits it.
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1

.PHONY: all setup native web bundle build test test-unit test-e2e test-shell run serve bench install clean

all: build

setup:
	@scripts/setup

native: setup
	@cmake --preset native >/dev/null
	@cmake --build --preset native

web: setup
	@cmake --preset web >/dev/null
	@cmake --build --preset web

# The Vite bundle (dist/) takes the WebAssembly modules from build/web.
bundle: web
	@npm run --silent build

# The shell embeds the bundle, so the native build runs after it.
build: bundle
	@$(MAKE) --no-print-directory native

test: build
	@$(MAKE) --no-print-directory test-unit test-e2e test-shell

test-unit:
	@scripts/check-layering
	@ctest --preset native

test-e2e:
	@node --test --test-concurrency=1 tests/e2e/

test-shell:
	@if [ -x tests/shell/run ]; then tests/shell/run; else echo "no shell tests yet"; fi

run: build
	@scripts/run

bench: build
	@scripts/bench

install: build
	@cmake --install build/native

clean:
	rm -rf build dist
