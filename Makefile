# The front door: `make run` and `make test` install what is missing,
# configure, build, and then start the program or run every test.

BUILD       ?= build
TEST_BUILD  ?= build-test
BENCH_BUILD ?= build-bench-rel
PREFIX      ?= /usr/local
JOBS        ?= $(shell nproc 2>/dev/null || echo 2)
# How long `make fuzz` runs its fuzzers, side by side.
FUZZ_SECONDS ?= 600
# ON: the release tree's warnings stop its build too, as in CI (.ci/run).
# Left empty, a tree keeps what it was configured with, and a new one is
# built without -Werror, so that a user's newer compiler, which may warn of
# something new, still builds `make run`.
RELEASE_WERROR ?=
CMAKE_GEN   := -G Ninja

.PHONY: all deps build run test test-build bench bench-record install uninstall package screens \
        fuzz format clean

all: build

# The package groups of tools/install-deps.sh each target needs. All the
# targets asked for are worked out before anything is done, so one call of
# the installer covers them: root's apt-get runs (and updates its lists)
# once, and any other user is given one line for root that names them all.
needs_all     := build
needs_deps    := build
needs_build   := build
needs_run     := build
needs_install := build
needs_uninstall := build
needs_screens := build
needs_test-build := build test
needs_test    := build test
needs_fuzz    := build test
needs_package := build package
needs_bench   := build test bench
needs_format  := format
needs := $(sort $(foreach goal,$(or $(MAKECMDGOALS),all),$(needs_$(goal))))

deps:
	@sh tools/install-deps.sh $(needs)

$(BUILD)/build.ninja: Makefile | deps
	cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DOV5_TESTS=OFF \
	  -DCMAKE_INSTALL_PREFIX=$(PREFIX) $(if $(RELEASE_WERROR),-DOV5_WERROR=$(RELEASE_WERROR))

build: deps $(BUILD)/build.ninja
ifneq ($(RELEASE_WERROR),)
	@grep -qx 'OV5_WERROR:BOOL=$(RELEASE_WERROR)' $(BUILD)/CMakeCache.txt || \
	  cmake -S . -B $(BUILD) -DOV5_WERROR=$(RELEASE_WERROR)
endif
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/ov5setup $(ARGS)

$(TEST_BUILD)/build.ninja: Makefile | deps
	cmake -S . -B $(TEST_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DOV5_SANITIZE=ON -DOV5_WERROR=ON \
	  -DOV5_RELEASE_TREE=$(abspath $(BUILD))

test-build: deps $(TEST_BUILD)/build.ninja
	cmake --build $(TEST_BUILD) -j $(JOBS)

# After ctest's summary, the tests that skipped and why, so that a green run
# cannot hide one.
test: build test-build
	@rm -f $(TEST_BUILD)/Testing/results.xml; status=0; ctest --test-dir $(TEST_BUILD) --output-on-failure -j $(JOBS) \
	  --output-junit $(abspath $(TEST_BUILD))/Testing/results.xml || status=$$?; \
	  sh tools/skipped-tests.sh $(TEST_BUILD)/Testing/results.xml; exit $$status

# The benchmark drives the programs through the end-to-end tests'
# pseudo-terminal, so it has a release tree of its own with the tests in;
# its peers, valgrind and perf are installed only for it. `make
# bench-record` then writes the last run's report into bench/RESULTS.md.
bench: deps
	cmake -S . -B $(BENCH_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DOV5_TESTS=ON \
	  -DOV5_SANITIZE=OFF
	cmake --build $(BENCH_BUILD) --target bench -j $(JOBS)

bench-record:
	sh bench/record.sh $(BENCH_BUILD)/bench/bench-results.md bench/RESULTS.md

install: build
	DESTDIR=$(DESTDIR) cmake --install $(BUILD) --prefix $(PREFIX)

# What `make install` with the same PREFIX and DESTDIR put there, listed
# afresh from the release tree rather than from a manifest that a later
# (staged) install has written over.
uninstall: build
	DESTDIR=$(DESTDIR) sh tools/uninstall.sh $(BUILD) $(PREFIX)

# The Debian package of both programs, from the release tree; dpkg-shlibdeps
# (dpkg-dev) works out its library dependencies, and lintian, which the
# tests then run on the package, checks it.
package: build
	cd $(BUILD) && cpack -G DEB

# The pictures of the six screens in docs/, made again after a screen changes.
screens: build
	cmake --build $(BUILD) --target render-screens -j $(JOBS)
	./$(BUILD)/tools/render-screens docs

# The fuzzers side by side for FUZZ_SECONDS, beyond the short run of `make
# test`: one line of progress each, their output in logs.
fuzz: test-build
	cmake --build $(TEST_BUILD) --target fuzz-programs -j $(JOBS)
	sh tools/fuzz.sh $(TEST_BUILD)/tests/fuzz/long $(FUZZ_SECONDS)

format: deps
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD) $(TEST_BUILD) $(BENCH_BUILD)
