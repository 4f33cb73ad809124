# The two commands: `make run` and `make test`. Each does the whole set-up first.
SANITIZE ?=
JOBS ?= $(shell nproc)
BUILD ?= $(if $(SANITIZE),build-$(subst $(comma),-,$(SANITIZE)),build)
# Warnings are errors (KELVARA_WERROR). .ci/run asks for it; it is the default here too, because a
# flag that CI alone passed would give CI's objects other ccache keys than the ones every make
# build of the machine has left warm. WERROR=OFF for a tree in the middle of an edit.
WERROR ?= ON
comma := ,
# ccache keys on paths below the tree's root, so that clones and worktrees share one cache; the
# folder a compiler runs in is left out of the key too (with debug information it is in by
# default), so an object built in another clone is taken as it is: its debug information may name
# that clone's folder, with the same lines.
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := true
ARGS ?=
# A short run of every fuzz target (scripts/fuzz: record reader, backup reader, scene loader,
# request heads, request body memory estimate, query options, players table, access rules,
# database name, sign-in tokens, WAV reader, text layout) goes with every AddressSanitizer test run, FUZZ_SECONDS
# each.
FUZZ_SECONDS ?= 20
# A ctest label: only the tests that carry it are built and run (TESTS=threads: the tests that run
# threads, for SANITIZE=thread). Empty: every test.
TESTS ?=
# Reports of the sanitizers that scripts/*.supp explain and leave out, without the list of the
# suppressions used (it would land in the output that tests compare).
SANITIZER_ENV = LSAN_OPTIONS="suppressions=$(CURDIR)/scripts/lsan.supp print_suppressions=0" \
	TSAN_OPTIONS="suppressions=$(CURDIR)/scripts/tsan.supp second_deadlock_stack=1"

.PHONY: all configure build run test bench stress levels-doc steps-doc coverage clean

all: build

configure:
	@scripts/bootstrap $(BUILD) "$(SANITIZE)" $(WERROR)

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# Running needs the application only, not the tests and benchmarks that `build` adds.
run: configure
	@cmake --build $(BUILD) -j $(JOBS) --target kelvara
	@scripts/run $(BUILD) $(ARGS)

test: configure
	@cmake --build $(BUILD) -j $(JOBS) $(if $(TESTS),--target tests_$(TESTS))
	@$(if $(findstring address,$(SANITIZE)),FUZZ_QUIET=1 FUZZ_JOBS=$(JOBS) scripts/fuzz $(FUZZ_SECONDS))
	@cd $(BUILD) && $(SANITIZER_ENV) ctest --output-on-failure -j $(JOBS) --timeout 600 $(if $(TESTS),-L '^$(TESTS)$$')

bench: build
	@scripts/bench $(BUILD)

# Rewrites docs/levels.md (the ladder's design and table of levels) from content/Trainings.
levels-doc: configure
	@cmake --build $(BUILD) -j $(JOBS) --target levels-doc

# Rewrites the step list of docs/automation.md from the script runner's step table.
steps-doc: configure
	@cmake --build $(BUILD) -j $(JOBS) --target steps-doc

# Crash safety under SIGKILL (not part of `test`): the save loop killed STRESS_KILLS times, the
# writer of the own patterns STRESS_PATTERN_KILLS times, the players server STRESS_SERVER_KILLS
# times while four clients write; prints the figures.
STRESS_KILLS ?= 1000
STRESS_SERVER_KILLS ?= 20
STRESS_PATTERN_KILLS ?= 300
stress: configure
	@cmake --build $(BUILD) -j $(JOBS) --target kelvara-stress
	@$(BUILD)/stress/kelvara-stress --kills $(STRESS_KILLS) --pattern-kills $(STRESS_PATTERN_KILLS) --server-kills $(STRESS_SERVER_KILLS)

# Line and branch coverage of every test, per module, from a tree of its own (build-coverage); not
# part of `test`.
coverage:
	@JOBS=$(JOBS) WERROR=$(WERROR) scripts/coverage build-coverage

clean:
	rm -rf build build-*
