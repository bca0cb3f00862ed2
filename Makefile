# Tarvel — the front door. `make run` starts the program, `make test` runs every test.
SHELL := /bin/bash
MAKEFLAGS += --no-print-directory
.DEFAULT_GOAL := help

JOBS ?= $(shell nproc)
NATIVE := build/native
WASM := build/wasm

.PHONY: help deps wasm web native build run test bench clean

help:
	@echo "make run    build everything and start Tarvel (local service + desktop window)"
	@echo "make test   build everything and run every test suite"
	@echo "make bench  print the benchmark figures"

deps:
	@scripts/deps.sh

# The engine compiled to WebAssembly, written to web/generated/ for the interface.
wasm: deps
	@scripts/build-wasm.sh

web: wasm
	@scripts/build-web.sh

# Engine, local service and host. The host embeds web/dist, so the interface is built first.
native: web
	@cmake -S . -B $(NATIVE) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(NATIVE) -j$(JOBS)

build: native

run: build
	@scripts/run.sh

test: build
	@scripts/test.sh

bench: build
	@scripts/bench.sh

clean:
	rm -rf build web/dist web/generated
