# The two commands: `make run` and `make test`. Each does the whole set-up first.
SANITIZE ?=
JOBS ?= $(shell nproc)
BUILD ?= $(if $(SANITIZE),build-$(subst $(comma),-,$(SANITIZE)),build)
comma := ,
ARGS ?=
# A short fuzz run of the record reader and of the backup reader goes with every sanitizer test run.
FUZZ_SECONDS ?= 20

.PHONY: all configure build run test bench clean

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
	@$(if $(SANITIZE),scripts/fuzz-nrbf $(FUZZ_SECONDS) >/dev/null 2>&1 || { echo "fuzzing the record reader found a fault: see build-fuzz/artifacts"; exit 1; })
	@$(if $(SANITIZE),scripts/fuzz-records-import $(FUZZ_SECONDS) >/dev/null 2>&1 || { echo "fuzzing the backup reader found a fault: see build-fuzz/artifacts"; exit 1; })
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

bench: build
	@scripts/bench $(BUILD)

clean:
	rm -rf build build-*
