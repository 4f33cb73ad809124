# The two commands: `make run` and `make test`. Each does the whole set-up first.
SANITIZE ?=
JOBS ?= $(shell nproc)
BUILD ?= $(if $(SANITIZE),build-$(subst $(comma),-,$(SANITIZE)),build)
comma := ,
ARGS ?=
# A short run of every fuzz target (scripts/fuzz: record reader, backup reader, scene loader,
# request heads, query options) goes with every sanitizer test run, FUZZ_SECONDS each.
FUZZ_SECONDS ?= 20

.PHONY: all configure build run test bench levels-doc clean

all: build

configure:
	@scripts/bootstrap $(BUILD) "$(SANITIZE)"

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# Running needs the application only, not the tests and benchmarks that `build` adds.
run: configure
	@cmake --build $(BUILD) -j $(JOBS) --target kelvara
	@scripts/run $(BUILD) $(ARGS)

test: build
	@$(if $(SANITIZE),FUZZ_QUIET=1 scripts/fuzz $(FUZZ_SECONDS))
	@cd $(BUILD) && LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp ctest --output-on-failure -j $(JOBS) --timeout 600

bench: build
	@scripts/bench $(BUILD)

# Rewrites docs/levels.md (the ladder's design and table of levels) from content/Trainings.
levels-doc: configure
	@cmake --build $(BUILD) -j $(JOBS) --target levels-doc

clean:
	rm -rf build build-*
