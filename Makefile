# The two commands: `make run` and `make test`. Each does the whole set-up first.
SANITIZE ?=
JOBS ?= $(shell nproc)
BUILD ?= $(if $(SANITIZE),build-$(subst $(comma),-,$(SANITIZE)),build)
comma := ,
ARGS ?=
# A short run of every fuzz target (scripts/fuzz: record reader, scene loader, request heads, query
# options) goes with every sanitizer test run, FUZZ_SECONDS each.
FUZZ_SECONDS ?= 20

.PHONY: all build run test bench clean

all: build

build:
	@scripts/bootstrap $(BUILD) "$(SANITIZE)"
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@scripts/run $(BUILD) $(ARGS)

test: build
	@$(if $(SANITIZE),FUZZ_QUIET=1 scripts/fuzz $(FUZZ_SECONDS))
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

bench: build
	@scripts/bench $(BUILD)

clean:
	rm -rf build build-*
