# Tarvel — the front door. `make run` starts the program, `make test` runs every test.
SHELL := /bin/bash
MAKEFLAGS += --no-print-directory
.DEFAULT_GOAL := help

JOBS ?= $(shell nproc)

.PHONY: help deps wasm web native build run test bench fuzz clean

help:
	@echo "make run    build everything and start Tarvel (local service + desktop window)"
	@echo "make test   build everything and run every test suite"
	@echo "make bench  print the benchmark figures"
	@echo "make fuzz   run the engine's fuzz targets for a bounded time each (FUZZ_SECONDS)"

deps:
	@scripts/deps.sh

# The engine compiled to WebAssembly, written to web/generated/ for the interface.
wasm: deps
	@scripts/build-wasm.sh

web: wasm
	@scripts/build-web.sh

# Engine, local service and host. The host embeds web/dist, so the interface is built first.
native: web
	@JOBS=$(JOBS) scripts/build-native.sh

build: native

run: build
	@scripts/run.sh

test: build
	@scripts/test.sh

# The benchmark programs are built only here.
bench: web
	@JOBS=$(JOBS) scripts/build-native.sh --bench
	@scripts/bench.sh

# The libFuzzer targets (clang), each for FUZZ_SECONDS; not part of `make test`.
fuzz:
	@JOBS=$(JOBS) scripts/fuzz.sh

clean:
	rm -rf build web/dist web/dist-desktop web/generated
